"""Other systems' code pages: a documents folder code page 932 cannot spell, and a Chinese
system (code page 936) with its title, menus, boxes, saves and names."""

import os
import shutil

import harness
import savefmt

from cases.common import (DIALOG, EXIT_FAILED, PLACEHOLDER, TWO_SECONDS_RED, check, check_clean, check_equal,
                          check_menu_texts, scenario, settings_bytes)


JOSE = "José"


@scenario
def documents_folder_outside_the_code_page(ctx):
    # A documents folder whose name code page 932 cannot spell, as a Western user name.
    root = os.path.join(harness.wine_root(), "users-" + ctx.name)
    documents = os.path.join(root, JOSE, "Documents")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(documents)
    key = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
    with harness.RegistryValue(key, "Personal", harness.windows_path(documents)):
        run = ctx.run("call 0 none expect int 3\nquit\n")
    check_clean(run)
    folder = os.path.join(documents, "Tessaline", "Kirelo")
    check(os.path.isdir(folder), f"the save folder {folder} was made")
    check_equal(sorted(os.listdir(folder)), ["KIRELO.ID", "KIRESUB.SAV", "KIRESYS.SAV"], "files in " + folder)
    check_equal(open(os.path.join(folder, "KIRELO.ID"), "rb").read(), settings_bytes(40030, 40010, 40020, 16),
                "settings")
    shutil.rmtree(root, ignore_errors=True)


CHINESE = "zh_CN.UTF-8"
TITLE = "Kirelo ～Nasuhe～ TRIVANT PACK"


def on_chinese_system(run):
    check("codepage 936" in run.texts(), f"ran with code page 936: {run.texts()[:3]}")


@scenario
def texts_on_a_chinese_system(ctx):
    # The title (found by it), the menu and the message boxes read as written, though
    # the host's texts are code page 932 and the system's is 936.
    bar = [("0", "文件(&F)"), ("1", "读取(&L)"), ("2", "设置(&M)"), ("3", "帮助(&H)"), ("1 5", "自动存档数据(&A)")]
    items = [(40300, "返回标题(&T)"), (40001, "退出(&X)"), (40031, "全屏显示"), (40100, PLACEHOLDER)]
    script = (f'wait window "{TITLE}"\n' + "".join(f"menupos {p}\n" for p, _ in bar) +
              "".join(f"menu {n}\n" for n, _ in items) + "post 40300\nwait line \"log title asked\"\npost 40001\n")
    watch = 'answer "確認" cancel\nlog title asked\nanswer "終了確認" ok\n'
    run = ctx.run(script, watch=watch, lang=CHINESE)
    on_chinese_system(run)
    check_clean(run)
    texts = run.texts()
    check_menu_texts(texts, bar, items)
    check_equal([t for t in texts if t.startswith("box ")],
                ["box 確認: タイトルへ戻りますか？", "box 終了確認: 終了しますか？"], "the questions")
    # The engine that fails to start, and a save that writes nothing.
    run = ctx.run("log never\n", env={"ARU_FAIL_INIT": "1"}, watch='answer "エラー" ok\n', lang=CHINESE)
    on_chinese_system(run)
    check_clean(run, EXIT_FAILED)
    check("box エラー: ARU.DLLの初期化に失敗しました" in run.texts(), "the engine's failure")
    run = ctx.run("send 40203\nquit\n", env={"ARU_NO_VARS": "1"}, watch='answer "エラー" ok\n', lang=CHINESE)
    check_clean(run)
    check("box エラー: セーブデータを保存できませんでした" in run.texts(), "the failed save")


@scenario
def saves_on_a_chinese_system(ctx):
    # A documents folder named in Chinese (张伟: code page 932 has no 张): the save from the
    # menu, its label, the picture's path for the engine, the load; a movie named in
    # Japanese.
    root = os.path.join(harness.wine_root(), "users-" + ctx.name)
    documents = os.path.join(root, "张伟", "我的文档")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(documents)
    key = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
    with harness.RegistryValue(key, "Personal", harness.windows_path(documents)):
        run = ctx.run("ifvar 100 int 1 goto second\nsetvar 100 int 1\n"
                      'setvar 4352 int 104\nsetvar 4353 int 3\nsetvar 5000 str "保存"\nsend 40207\n'
                      "menu 40107\ncall 12 int 7\ncall 11 int 7\nsetvar 4352 int 0\npost 40107\nwait var 100 int 2\n"
                      "label second\nsetvar 100 int 2\ncall 1 none expect int 0\n"
                      'checkvar 4352 int 104\ncheckvar 5000 str "保存"\n'
                      'call 128 str "0000,0000,0000,0000,動画.avi"\ncall 130 none expect int 1\n'
                      "wait pixel 320 240 FF0000\nquit\n", files={"動画.avi": TWO_SECONDS_RED}, lang=CHINESE)
    on_chinese_system(run)
    check_clean(run)
    folder = os.path.join(documents, "Tessaline", "Kirelo")
    check_equal(sorted(os.listdir(folder)), ["KIRE0007.BMP", "KIRE0007.SAV", "KIRELO.ID"], "files in " + folder)
    _, month, week, _ = savefmt.read_slot_file(open(os.path.join(folder, "KIRE0007.SAV"), "rb").read())
    check_equal((month, week), (104, 3), "month and week saved")
    import time
    t = time.localtime(os.path.getmtime(os.path.join(folder, "KIRE0007.SAV")))
    label = f" 4月 3週* {t.tm_year:02d}/{t.tm_mon:02d}/{t.tm_mday:02d} {t.tm_hour:02d}:{t.tm_min:02d}"
    texts = run.texts()
    check(f'menu 40107 "{label}" checked=0 grayed=0' in texts, f"the label reads {label!r}")
    check(f'host 12 int 7 -> str "{label}"' in texts, "host function 12 gives the label")
    # No code page 932 spelling of the folder: the engine gets its short form.
    path = [t for t in texts if t.startswith("host 11 ")][0]
    check("张" not in path and path.endswith('KIRE0007.BMP"') and "~" in path, f"host function 11: {path}")
    check("call ARU_ChangeDisplayStatus 0x2" in texts, "the movie with a Japanese name played")
    shutil.rmtree(root, ignore_errors=True)


NAMES_ZH_ENGINE = """call 15 int 200 expect int 0
checkvar 200 str "張"
checkvar 201 str "偉・約翰"
checkvar 202 str "广?"
call 15 int 200 expect int 0
quit
"""

# Typed in simplified Chinese: 张, 伟 and 约 reach the engine in their code page 932 forms,
# and so does the middle dot of a foreign name (·, 81 45 as ・); 广 as it is (code page
# 932 has it), 嬷 has no form at all. The second opening shows
# the player what the engine got.
NAMES_ZH_PLAYER = f"""wait window "{DIALOG}"
type "{DIALOG}" 50101 "张"
type "{DIALOG}" 50102 "伟·约翰"
type "{DIALOG}" 50103 "广嬷"
answer "{DIALOG}" 50200
wait window "{DIALOG}"
readtext "{DIALOG}" 50101
readtext "{DIALOG}" 50102
readtext "{DIALOG}" 50103
answer "{DIALOG}" 50201
"""


@scenario
def names_on_a_chinese_system(ctx):
    run = ctx.run(NAMES_ZH_ENGINE, watch=NAMES_ZH_PLAYER, lang=CHINESE)
    on_chinese_system(run)
    check_clean(run)
    check_equal([t for t in run.texts() if t.startswith("readtext")],
                ['readtext 50101 "張"', 'readtext 50102 "偉・約翰"', 'readtext 50103 "广?"'],
                "the next opening shows what the engine got")
