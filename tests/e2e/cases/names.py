"""The name dialog (host function 15)."""

from cases.common import DIALOG, check, check_clean, check_equal, parse_fields, scenario


FORTY = "abcdefghijklmnopqrstuvwxyz0123456789ABCD"

NAME_ENGINE = f"""setvar 200 str "山田"
setvar 201 str "太郎"
setvar 202 int 5
call 15 int 200 expect int 0
checkvar 200 str "佐藤"
checkvar 201 str "花子"
checkvar 202 str "はな"
setvar 300 str "甲"
setvar 301 int 1
setvar 302 int 2
call 15 int 300 expect int 0
checkvar 300 str "甲"
checkvar 301 str "花子"
checkvar 302 str "はな"
call 15 int 400 expect int 0
checkvar 400 str "{FORTY[:31]}"
checkvar 401 str "{"a" * 30}"
checkvar 402 str "一二三四五"
call 15 int 400 expect int 0
checkvar 400 str ""
checkvar 401 str ""
checkvar 402 str ""
call 15 int 500 expect int 0
checkvar 500 str "Jos?"
log names done
quit
"""

# The player's side: what the dialog shows, then typing and pressing.
NAME_PLAYER = f"""wait window "{DIALOG}"
window
rect "{DIALOG}"
readtext "{DIALOG}" 50101
readtext "{DIALOG}" 50102
readtext "{DIALOG}" 50103
postto "{DIALOG}" WM_SYSCOMMAND 0xF060 0
key "{DIALOG}" 50101 0x1B
type "{DIALOG}" 50101 "佐藤"
type "{DIALOG}" 50102 "花子"
type "{DIALOG}" 50103 "はな"
focus "{DIALOG}" 50102
key "{DIALOG}" 50102 0x0D
wait line "host 15 int 200 -> int 0"
wait window "{DIALOG}"
readtext "{DIALOG}" 50101
readtext "{DIALOG}" 50102
readtext "{DIALOG}" 50103
type "{DIALOG}" 50101 "乙"
answer "{DIALOG}" 50201
wait window "{DIALOG}"
type "{DIALOG}" 50101 "{FORTY}"
type "{DIALOG}" 50102 "{"a" * 30}表"
type "{DIALOG}" 50103 "一二三四五"
answer "{DIALOG}" 50200
wait window "{DIALOG}"
type "{DIALOG}" 50101 ""
type "{DIALOG}" 50102 ""
type "{DIALOG}" 50103 ""
answer "{DIALOG}" 50200
wait window "{DIALOG}"
type "{DIALOG}" 50101 "José"
answer "{DIALOG}" 50200
"""


@scenario
def name_entry_dialog(ctx):
    # On a Western system: the dialog reads right, the variables get code page 932.
    run = ctx.run(NAME_ENGINE, watch=NAME_PLAYER, lang="en_US.UTF-8")
    check_clean(run)
    texts = run.texts()
    check("log names done" in texts, "the script went on after each dialog")
    check_equal([t for t in texts if t.startswith("readtext")],
                ['readtext 50101 "山田"', 'readtext 50102 "太郎"', 'readtext 50103 ""',
                 'readtext 50101 "甲"', 'readtext 50102 "花子"', 'readtext 50103 "はな"'],
                "the boxes show the variables, or the text last entered")
    main = parse_fields([t for t in texts if t.startswith("window ")][0])["rect"].split(",")
    rect = [t for t in texts if t.startswith("rect ")][0].rsplit(" ", 1)[1].split(",")
    left, top, right, bottom = map(int, rect)
    w, h = right - left, bottom - top
    check_equal((left, top), (int(main[0]) + int((640 - w) / 2), int(main[1]) + int((480 - h) / 2)),
                "centred on 640 x 480 at the main window's corner")
