#!/usr/bin/env python3
"""Plays the demo on a virtual display and photographs the game's window: the title, the
name dialog, a page with the load menu open, the save thumbnails. Writes PNG files.

    tools/screenshots.py BIN_DIR OUTPUT_DIR
"""
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

DIALOG = "「Kirelo Nasuhe」名前入力"
SHOTS = ["title", "names", "load-menu", "thumbnails"]

TOUR = f"""wait line "text クリック（または Enter）で始まります。"
window
screenshot shot-title.bmp
clickengine
wait window "{DIALOG}"
type "{DIALOG}" 50101 "山田"
type "{DIALOG}" 50102 "花"
type "{DIALOG}" 50103 "はな"
screenshot shot-names.bmp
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
postmsg WM_SYSCOMMAND 0xF100 0x6C
wait menus 1
keyboard 0x27
wait menus 2
sleep 500
screenshot shot-load-menu.bmp
keyboard 0x1B 0x1B
wait menus 0
clickengine
wait line "text セーブデータの一覧（画像はセーブした瞬間の画面です）"
wait line "thumb 1002 none （空き）"
screenshot shot-thumbnails.bmp
post 40001
answer "終了確認" ok
"""


def main():
    bin_dir, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    script = open(os.path.join(ROOT, "standin", "demo", "SYSTEM.ARU"), encoding="utf-8").read()
    clip = open(os.path.join(bin_dir, "clip.avi"), "rb").read()
    subprocess.run([os.path.join(ROOT, "tools", "wine-session"), "start"], stdout=subprocess.DEVNULL, check=True)
    try:
        run = harness.run_program(bin_dir, os.path.join(ROOT, "build", "screenshots", "game"), script, watch=TOUR,
                                  files={"clip.avi": clip}, timeout=120)
    finally:
        subprocess.run([os.path.join(ROOT, "tools", "wine-session"), "stop"], stdout=subprocess.DEVNULL)
    fails = [t for t in run.texts() if t.startswith("FAIL")]
    window = [t for t in run.texts() if t.startswith("window ")]
    if fails or not window:
        raise SystemExit(f"the tour did not go through: {fails}")
    left, top, right, bottom = (int(v) for v in window[0].split("rect=")[1].split()[0].split(","))
    for name in SHOTS:
        source = os.path.join(run.folder, f"shot-{name}.bmp")
        target = os.path.join(out, f"{name}.png")
        subprocess.run(["convert", source, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                        target], check=True)
        print(target)


if __name__ == "__main__":
    main()
