"""The demo played through by a player."""

import os

import harness
import savefmt

from cases.common import DIALOG, check, check_clean, check_equal, scenario


DEMO_FOLDER = os.path.join(harness.ROOT, "standin", "demo")

# A player who clicks on, types the names, saves twice from the menu, picks the sea,
# watches the movie, loads the first save, returns to the title and quits.
DEMO_PLAYER = f"""wait line "text クリック（または Enter）で始まります。"
clickengine
wait window "{DIALOG}"
type "{DIALOG}" 50101 "山田"
type "{DIALOG}" 50102 "花"
type "{DIALOG}" 50103 "はな"
answer "{DIALOG}" 50200
wait line "text （いまメニューの 文件 → 保存 で、ここをセーブできます）"
send 40200
clickengine
wait line "text （オートセーブしました。读取 → 自动存档数据 からロードできます）"
clickengine
wait line "text 4月2週。週末、どこへ行こう？"
clickengine 205
wait line "text 潮の香り。はなは波打ち際で貝殻を拾った。"
send 40201
clickengine
wait line "text セーブデータの一覧（画像はセーブした瞬間の画面です）"
clickengine
wait line "text ― おしまい ―" 1 60000
menu 40100
menu 40201
post 40100
wait line "text 4月1週。夕暮れの坂道を、山田 花はゆっくり登っていた。" 2
post 40300
answer "確認" ok
wait line "text キレロ ～ナスヘ～  TRIVANT PACK" 2
post 40001
answer "終了確認" ok
"""


@scenario
def demo_played_through(ctx):
    script = open(os.path.join(DEMO_FOLDER, "SYSTEM.ARU"), encoding="utf-8").read()
    clip = open(os.path.join(ctx.bin_dir, "clip.avi"), "rb").read()
    run = ctx.run(script, watch=DEMO_PLAYER, files={"clip.avi": clip}, timeout=180)
    check_clean(run)
    texts = run.texts()
    check("chose 0 海へ行く" in texts, "the sea was chosen")
    check_equal([t.split(" ", 3)[:3] for t in texts if t.startswith("thumb ")],
                [["thumb", "0", "picture"], ["thumb", "1", "picture"], ["thumb", "2", "none"],
                 ["thumb", "1000", "picture"], ["thumb", "1001", "none"], ["thumb", "1002", "none"]],
                "the thumbnails the script showed")
    check("call ARU_ChangeDisplayStatus 0x2" in texts and "host 130 none -> int 0" in texts, "the movie played")
    labels = [t for t in texts if t.startswith("menu 40100 ") or t.startswith("menu 40201 ")]
    check(labels[0].startswith('menu 40100 " 4月 1週  ') and labels[1].startswith('menu 40201 " 4月 3週* '),
          f"labels in the load and save menus: {labels}")
    check_equal([t for t in texts if t.startswith("call ARU_StartScript")], ["call ARU_StartScript SYSTEM.ARU"] * 3,
                "started, loaded, returned to the title")
    for name in ("KIRE0000.SAV", "KIRE0001.SAV", "KIRE1000.SAV", "KIRE0000.BMP", "KIRE0001.BMP", "KIRE1000.BMP"):
        check(harness.save_file(name) is not None, name)
    check_equal(savefmt.read_slot_file(harness.save_file("KIRE0001.SAV"))[1:3], (104, 3), "month and week of save 1")
