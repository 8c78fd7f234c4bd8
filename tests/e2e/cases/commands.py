"""Menu commands and host functions: the menu, the return to the title, sound, the About
box, the host functions through the engine, and both at once from two threads."""

import os
import struct

import harness
import savefmt

from cases.common import (ARCHIVES, BRINGUP, PLACEHOLDER, SAVE_SYSTEM, SHUTDOWN, check, check_clean,
                          check_equal, check_menu_texts, scenario)


@scenario
def menu_resource(ctx):
    bar = [("0", "文件(&F)"), ("1", "读取(&L)"), ("2", "设置(&M)"), ("3", "帮助(&H)"), ("0 0", "保存(&S)"),
           ("1 0", "&1"), ("1 1", "&2"), ("1 2", "&3"), ("1 3", "&4"), ("1 4", "&5"), ("1 5", "自动存档数据(&A)"),
           ("2 0", "画面")]
    items = [(40300, "返回标题(&T)"), (40001, "退出(&X)"), (40031, "全屏显示"), (40400, "帮助(&H)")]
    items += [(n, PLACEHOLDER) for n in (40100, 40109, 40110, 40149, 40550, 40569, 40200, 40209, 40249)]
    script = "".join(f"menupos {p}\n" for p, _ in bar) + "".join(f"menu {n}\n" for n, _ in items)
    script += "menu 40150\nmenu 40250\nmenu 40010\nquit\n"
    run = ctx.run(script)
    check_clean(run)
    texts = run.texts()
    check_menu_texts(texts, bar, items)
    for n in (40150, 40250, 40010):
        check(f"menu {n} missing" in texts, f"no menu item {n}")


@scenario
def return_to_title_asks_then_restarts(ctx):
    run = ctx.run("ifvar 100 int 2 goto third\nifvar 100 int 1 goto second\n"
                  "setvar 100 int 1\ncall 0 none expect int 3\n"
                  'post 40300 0\nanswer "確認" cancel\nlog kept\n'
                  'post 40300 0\nanswer "確認" ok\n'
                  "wait var 100 int 2\n"  # until the restart stops this script
                  "label second\nsetvar 100 int 2\ncall 7 int 2 expect int 1\n"
                  "log second run\ncall 13 int -1\nwait var 100 int 3\n"
                  "label third\ncall 7 int 2 expect int 0\ncall 7 int 0 expect int 1\nlog third run\nquit\n")
    check_clean(run)
    texts = run.texts()
    check_equal(texts.count("box 確認: タイトルへ戻りますか？"), 2, "questions asked (the script's request asks none)")
    restart = SAVE_SYSTEM + ["ARU_StopScript"] + ARCHIVES + ["ARU_StartScript SYSTEM.ARU"]
    check_equal(run.calls()[len(BRINGUP):], restart + restart + SHUTDOWN, "engine calls after bring-up")
    order = ["log kept", "log second run", "log third run"]
    check_equal([t for t in texts if t in order], order, "the script restarted twice")


@scenario
def sound_commands(ctx):
    run = ctx.run("log A\nsend 40011\nsend 40021\nsend 40010\nsend 40020\nsend 40022\nsend 40011\nlog B\nquit\n")
    check_clean(run)
    told = [t for t in run.between("log A", "log B") if t.startswith("call ")]
    check_equal(told, ["call ARU_ChangeSoundStatus 0x10000006", "call ARU_ChangeSoundStatus 0x10000003",
                       "call ARU_ChangeSoundStatus 0x10000002"], "sound status told to the engine")
    settings = open(os.path.join(harness.save_folder(), "KIRELO.ID"), "rb").read()
    check_equal(list(struct.unpack("<4i", settings)), [40030, 40011, 40022, 16], "settings file")


@scenario
def about_box(ctx):
    run = ctx.run('post 40400\nanswer "バージョン情報" ok\nquit\n')
    check_clean(run)
    check(r"box バージョン情報: Kirelo ～Nasuhe～ TRIVANT PACK\nVersion 1.1.0.719\n\nARU.DLL\n"
          r"Version 2.0.5.1234\nStand-in engine" in run.texts(), f"the About text: {run.texts()}")


@scenario
def host_functions_through_the_engine(ctx):
    run = ctx.run("call 7 int 0 expect int 1\ncall 7 int 1 expect int 1\n"
                  "call 7 int 2 expect int 1\ncall 7 int 2 expect int 0\n"
                  "call 3 none expect int -1\ncall 4 int 1 expect none\ncall 5 none expect none\n"
                  "call 12 int 50 expect none\ncall 12 int 999 expect none\ncall 12 int 0 expect none\n"
                  "call 14 int 0 expect int -1\ncall 14 int 1 expect int -1\n"
                  "call 8 int 7 expect int 1\ncall 9 int 24 expect none\n"
                  "call 6 int 1 expect none\nmenupos 1 0\ncall 6 int 0 expect none\nmenupos 1 0\n"
                  "call 2 none expect none\ncall 2 none expect none\n")
    check_clean(run)
    menus = [t for t in run.texts() if t.startswith("menupos")]
    check_equal(menus, ['menupos 1 0 "&1" grayed=1', 'menupos 1 0 "&1" grayed=0'], "host function 6 on the menu")


@scenario
def cdrom_drive_with_marker(ctx):
    # A marker on the fixed drive C: does not count, even when it comes first.
    with harness.DriveFiles(["KIRELO04.ID"], drive="c"):
        run = ctx.run("call 3 none expect int -1\nquit\n")
        check_clean(run)
        with harness.DriveFiles(["KIRELO04.ID"]):
            run = ctx.run("call 3 none expect int 81\nquit\n")
            check_clean(run)


# Each run of the engine script reads the system data and the pending slot first, as a
# game's does; the counters live in the system data, so they carry on across restarts.
# The player starts once the new game has its month and week: a save before that would
# rightly store month and week 0, and every load of it would carry them on.
STRESS_ENGINE = """call 0 none
call 1 none
ifvar 99 int 1 goto loop
setvar 99 int 1
setvar 100 int 0
setvar 101 int 0
setvar 4352 int 3
setvar 4353 int 4
log engine ready
label loop
addvar 100 1
addvar 101 1
call 10 int 3
call 10 int -1
call 11 int 3
call 12 int 1000
call 14 int 0
call 14 int 1
ifatleast 101 15 goto load
goto next
label load
setvar 101 int 0
call 13 int 3
label next
ifatleast 100 150 goto done
goto loop
label done
log engine done
wait line "log watcher done" 1 60000
quit
"""

# Menu commands on the window's thread meanwhile, each sent and so handled before the
# next: save, load, title, music, voice, full screen (which this display refuses, back
# to window mode).
STRESS_PLAYER = """wait line "log engine ready"
label w
send 40203
send 40010
send 40021
send 40103
send 40011
send 40020
send 40300 1
send 40031
loop 40 w
log watcher done
"""


@scenario
def host_functions_and_menu_commands_at_once(ctx):
    run = ctx.run(STRESS_ENGINE, watch=STRESS_PLAYER, timeout=240)
    check_clean(run)
    texts = run.texts()
    check("log engine done" in texts and "log watcher done" in texts, "both loops ran to their end")
    # One save at a time: the engine is suspended and resumed in strict turns.
    turns = [t for t in texts if t in ("call ARU_Suspend", "call ARU_Resume")]
    check(len(turns) > 100, f"saves happened: {len(turns) // 2}")
    check_equal(turns, ["call ARU_Suspend", "call ARU_Resume"] * (len(turns) // 2), "saves never interleaved")
    # Every file decodes, and nothing half-written is left.
    names = sorted(os.listdir(harness.save_folder()))
    check(not [n for n in names if n.endswith(".tmp")], f"no temporary files: {names}")
    settings = struct.unpack("<4i", harness.save_file("KIRELO.ID"))
    check(settings[0] == 40030 and settings[1] in (40010, 40011) and settings[2] in (40020, 40021) and
          settings[3] == 16, f"settings {settings}")
    packed, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
    check(packed[0] == 1 and difference == 0, "system data")
    check(savefmt.read_sub_file(harness.save_file("KIRESUB.SAV"))[0] == 1, "sub data")
    slots = [n for n in names if n.endswith(".SAV") and n.startswith("KIRE") and n[4:8].isdigit()]
    check("KIRE0003.SAV" in slots and "KIRE1000.SAV" in slots, f"slot files {slots}")
    for name in slots:
        seed, month, week, body = savefmt.read_slot_file(harness.save_file(name))
        check_equal((month, week, body[:1]), (3, 4, b"\x01"), name)
        check_equal(harness.save_file(name[:-4] + ".BMP")[54:], savefmt.thumbnail_pixels(), name + ": its picture")
