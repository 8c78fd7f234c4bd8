#!/usr/bin/env python3
"""End-to-end scenarios: each runs the program with a script of the stand-in engine
and checks the exit code, the journal and the files left behind.

    scenarios.py --list
    scenarios.py --bin DIR --work DIR --case NAME
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import avi  # noqa: E402
import harness  # noqa: E402
import savefmt  # noqa: E402

SCENARIOS = {}


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these scenarios


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def check_clean(run, exit_code=0):
    """The expected exit code, and no script reported a failed check."""
    fails = [t for t in run.texts() if t.startswith("FAIL")]
    check(not fails, "script checks failed: " + "; ".join(fails))
    check_equal(run.exit_code, exit_code, "exit code")


ARCHIVES = [f"ARU_RegisterArchive DATA{i}.ARA" for i in range(9, -1, -1)] + ["ARU_RegisterArchive DATA.ARA"]
FUNCTIONS = [f"ARU_RegisterFunction {i}" for i in (0, 1, 2, 4, 3, 5, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15,
                                                    128, 129, 130)]
BRINGUP = (["ARU_Initialize 48 20480", "ARU_SetCdromDrive 0"] + ARCHIVES + FUNCTIONS +
           ["ARU_ChangeSoundStatus 0x10000007", "ARU_StartScript SYSTEM.ARU"])
SAVE_SYSTEM = ["ARU_GetExternalVariables 0 256 0", "ARU_GetExternalVariables 256 4096 0"]
# A script that never called host function 0 has its system data left alone.
SHUTDOWN_UNREAD = ["ARU_StopScript", "ARU_Finalize"]
SHUTDOWN = SAVE_SYSTEM + SHUTDOWN_UNREAD
EXIT_FAILED = 255  # -1 as the process exit code


# --- start-up and lifecycle ---------------------------------------------------------

@scenario
def bringup_and_shutdown_order(ctx):
    run = ctx.run("log running\ncall 0 none expect int 3\nquit\n")
    check_clean(run)
    calls = run.calls()
    check_equal(calls[:len(BRINGUP)], BRINGUP, "bring-up order")
    check_equal(calls[len(BRINGUP):], SHUTDOWN, "shutdown order")
    check(run.texts().index("log running") < run.texts().index("call ARU_StopScript"),
          "the script ran before the shutdown")


@scenario
def engine_initialise_failure(ctx):
    run = ctx.run("log never\n", env={"ARU_FAIL_INIT": "1"}, watch='answer "エラー" ok\n')
    check_clean(run, EXIT_FAILED)
    check("box エラー: ARU.DLLの初期化に失敗しました" in run.texts(), "the failure message was shown")
    check_equal([c for c in run.calls() if c.startswith(("ARU_RegisterArchive", "ARU_RegisterFunction",
                                                         "ARU_StartScript"))], [],
                "nothing registered or started after the failure")
    check("log never" not in run.texts(), "the script never started")


@scenario
def engine_entry_point_missing(ctx):
    run = ctx.run("log never\n", engine="ARU_partial.DLL", watch='answer "エラー" ok\n')
    check_clean(run, EXIT_FAILED)
    check([t for t in run.texts() if t.startswith("box エラー:") and "ARU_SetSearchPath" in t],
          f"the missing entry point was named: {run.texts()}")
    check_equal(run.calls(), [], "the engine was not used")


@scenario
def engine_failure_keeps_the_system_data(ctx):
    stored = savefmt.system_file(savefmt.pack([7] * 256))
    run = ctx.run("log never\n", env={"ARU_FAIL_INIT": "1"}, watch='answer "エラー" ok\n',
                  save_files={"KIRESYS.SAV": stored})
    check_clean(run, EXIT_FAILED)
    check_equal(run.calls(), ["ARU_Initialize 48 20480", "ARU_StopScript", "ARU_Finalize"], "engine calls")
    check_equal(harness.save_file("KIRESYS.SAV"), stored, "the player's system data")


@scenario
def close_asks_and_cancel_keeps_running(ctx):
    run = ctx.run('postmsg WM_CLOSE 0 0\nanswer "終了確認" cancel\nlog still running\n'
                  'postmsg WM_CLOSE 0 0\nanswer "終了確認" ok\n')
    check_clean(run)
    texts = run.texts()
    check_equal(texts.count("box 終了確認: 終了しますか？"), 2, "the question was asked twice")
    check(texts.index("log still running") < texts.index("call ARU_StopScript"), "Cancel kept the game running")


@scenario
def close_with_lparam_does_not_ask(ctx):
    run = ctx.run("postmsg WM_CLOSE 0 1\n", timeout=60)
    check_clean(run)
    check(not [t for t in run.texts() if t.startswith("box ")], "no question was asked")
    check_equal(run.calls()[len(BRINGUP):], SHUTDOWN_UNREAD, "shutdown order")


@scenario
def messages_forwarded_to_engine_window(ctx):
    # The first sendmsg returns once the window thread runs its message loop, after the
    # window has been shown and activated.
    run = ctx.run("sendmsg 0 0 0\nlog A\n"
                  "sendmsg WM_KILLFOCUS 0 0\nsendmsg WM_SETFOCUS 0 0\n"
                  "sendmsg WM_ENTERMENULOOP 0 0\nsendmsg WM_EXITMENULOOP 0 0\n"
                  "sendmsg WM_MOUSEWHEEL 0xFF880000 0x00100020\n"
                  "sendmsg MSWHEEL_ROLLMSG 120 5\n"
                  "log B\nquit\n")
    check_clean(run)
    forwarded = [t for t in run.between("log A", "log B") if t.startswith("msg ") and t != "msg WM_PAINT"]
    check_equal(forwarded, ["msg WM_KILLFOCUS 0 0", "msg WM_SETFOCUS 0 0",
                            "msg WM_KILLFOCUS 0 0", "msg WM_SETFOCUS 0 0",
                            f"msg WM_MOUSEWHEEL {0xFF880000} {0x00100020}",
                            f"msg WM_MOUSEWHEEL {120 * 65536} 5"], "messages the engine window received")


@scenario
def window_framed_and_minimise_changes_nothing(ctx):
    run = ctx.run("window\nsendmsg WM_SIZE 1 0\nwindow\nlog A\nsendmsg WM_DISPLAYCHANGE 32 0\nlog B\n"
                  "sendmsg WM_SYSCOMMAND 0xF030 0\nmenu 40031\ndisplay\nquit\n", desktop=True)
    check_clean(run)
    check("call ARU_ChangeDisplayStatus 0x1000" in run.between("log A", "log B"),
          "a display change in windowed mode is told to the engine")
    check('menu 40031 "全屏显示" checked=1 grayed=0' in run.texts() and "display 640x480 32 @60" in run.texts(),
          "maximising enters full screen")
    check_equal(harness.save_file("KIRELO.ID"), settings_bytes(40031, 40010, 40020, 16), "settings")
    windows = [t for t in run.texts() if t.startswith("window ")]
    check(len(windows) == 2 and windows[0] == windows[1], f"minimise command left the window alone: {windows}")
    check(" client=640x480 " in windows[0], f"640 x 480 client area: {windows[0]}")
    style = int(windows[0].rsplit("style=", 1)[1], 16)
    check_equal(style & ~0x14000000, 0x00CB0000, "window style")


@scenario
def second_instance_raises_first(ctx):
    run = ctx.run("sendmsg WM_SYSCOMMAND 0xF020 0\nwindow\nrun kirelo.exe\nwindow\nquit\n")
    check_clean(run)
    check("run kirelo.exe exit 0" in run.texts(), "the second copy exited with 0")
    windows = [t for t in run.texts() if t.startswith("window ")]
    check(windows[0].startswith("window iconic=1"), f"first window minimised: {windows[0]}")
    check(windows[1].startswith("window iconic=0 visible=1 foreground=1"), f"first window restored: {windows[1]}")
    first, *others = run.pids()
    check_equal(len(others), 1, "one second process")
    check_equal([t for t in run.texts(others[0]) if not t.startswith("process started")],
                ["attach", "codepage 932", "detach"], "the second copy did not use the engine")


@scenario
def program_folder_on_any_system(ctx):
    # ソ and 表 end in the byte 0x5C in code page 932, and a walk over the program's name
    # must step over the trail byte of ソ; é (0xE9) is a lead byte of 932 but a letter of
    # 1252. In each case the program's folder must become current.
    for folder, program, lang, codepage in (("ソフト表", "aソ.exe", "ja_JP.UTF-8", 932),
                                            ("Café", "kirelo.exe", "en_US.UTF-8", 1252),
                                            ("Über à", "kirelo.exe", "en_US.UTF-8", 1252),
                                            ("游戏", "kirelo.exe", "zh_CN.UTF-8", 936)):
        run = ctx.run("call 0 none expect int 3\nquit\n", folder_name=folder, program_name=program, lang=lang,
                      timeout=60)
        check(f"codepage {codepage}" in run.texts(), f"{folder}: ran with code page {codepage}: {run.texts()[:3]}")
        check_clean(run)
        check("script begin SYSTEM.ARU" in run.texts(), f"{folder} ({lang}): SYSTEM.ARU found: {run.texts()}")
        check(harness.save_file("KIRESYS.SAV") is not None, f"{folder} ({lang}): system data saved")


@scenario
def restart_from_inside_a_sent_command(ctx):
    # The first run asks for the title with a command it sends itself; once the restart
    # is done the stopped run must run no further command, however its thread goes on.
    run = ctx.run("ifvar 100 int 1 goto second\nsetvar 100 int 1\nsend 40300 1\n"
                  "log the stopped run went on\nsetvar 101 int 1\n"
                  "label second\nwait ended 1\ncheckvar 101 int 0\nlog second run\nquit\n")
    check_clean(run)
    texts = run.texts()
    check("log the stopped run went on" not in texts, "the stopped run ran no further command")
    check("script end failures=0 stopped" in texts[:texts.index("log second run")],
          "the first run had ended, stopped, before the second went on")


# --- menu, commands and host functions ------------------------------------------------

PLACEHOLDER = "    ―――未使用―――    "


def check_menu_texts(texts, bar, items):
    """The journal's menupos and menu lines show each entry and item with its text."""
    for p, text in bar:
        check(f'menupos {p} "{text}" grayed=0' in texts, f"menu entry {p} reads {text}")
    for n, text in items:
        check(f'menu {n} "{text}" checked=0 grayed=0' in texts, f"menu item {n} reads {text!r}")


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


# --- save folder and settings -------------------------------------------------------

def settings_bytes(*values):
    return struct.pack("<%di" % len(values), *values)


@scenario
def settings_first_run_in_documents_folder(ctx):
    run = ctx.run("quit\n")
    check_clean(run)
    check_equal(open(os.path.join(harness.save_folder(), "KIRELO.ID"), "rb").read(),
                settings_bytes(40030, 40010, 40020, 16), "settings written on the first run")
    check_equal(sorted(n for n in os.listdir(harness.documents_folder()) if not n.startswith(".")), ["Tessaline"],
                "only our folder in Documents")
    check("ARU_ChangeSoundStatus 0x10000007" in run.calls(), "sound status of the defaults")


@scenario
def stored_settings_apply(ctx):
    stored = settings_bytes(40031, 40011, 40022, 32)
    run = ctx.run("menu 40031\nquit\n", save_files={"KIRELO.ID": stored}, desktop=True)
    check_clean(run)
    check('menu 40031 "全屏显示" checked=1 grayed=0' in run.texts(), "full screen checked")
    check("ARU_ChangeSoundStatus 0x00000002" in run.calls(), "music and voice off")
    check_equal(open(os.path.join(harness.save_folder(), "KIRELO.ID"), "rb").read(), stored, "file kept")


@scenario
def settings_beside_program_on_older_windows(ctx):
    with harness.RegistryValue(r"HKCU\Software\Wine\AppDefaults\kirelo_xp.exe", "Version", "winxp"):
        run = ctx.run("quit\n", program_name="kirelo_xp.exe")
    check_clean(run)
    check_equal(open(os.path.join(run.folder, "KIRELO.ID"), "rb").read(),
                settings_bytes(40030, 40010, 40020, 16), "settings beside the program")
    check(not os.path.exists(os.path.join(harness.documents_folder(), "Tessaline")), "no folder in Documents")


# --- system and sub data -------------------------------------------------------------

ROUND_TRIP_SCRIPT = """ifvar 100 int 1 goto second
setvar 100 int 1
call 0 none expect int 3
setvar 5 int 42
setvar 255 str "末尾"
setvar 256 int 9
setvar 4351 str "名前"
setvar 4352 int 5
call 13 int -1
wait var 100 int 2
label second
setvar 100 int 2
setvar 5 int 0
setvar 255 int 0
setvar 256 int 0
setvar 4351 int 0
call 0 none expect int 0
checkvar 5 int 42
checkvar 100 int 1
checkvar 255 str "末尾"
checkvar 256 int 9
checkvar 4351 str "名前"
checkvar 4352 int 5
quit
"""


@scenario
def system_data_round_trip(ctx):
    run = ctx.run(ROUND_TRIP_SCRIPT)
    check_clean(run)
    check("host 0 none -> int 0" in run.texts(), "both files loaded")
    packed, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
    check_equal(difference, 0, "trailer is the CRC")
    expected = [0] * 256
    expected[5], expected[100], expected[255] = 42, 1, "末尾"
    check_equal(packed, savefmt.pack(expected), "variables 0-255 in KIRESYS.SAV (last written at the end)")
    sub = savefmt.read_sub_file(harness.save_file("KIRESUB.SAV"))
    check_equal(sub, savefmt.pack([9] + [0] * 4094 + ["名前"]), "variables 256-4351 in KIRESUB.SAV")


@scenario
def system_data_missing_or_short(ctx):
    for stored, label in ((None, "no files"), (bytes(range(256)) * 4 + bytes(255), "1279 bytes")):
        files = {"KIRESYS.SAV": stored} if stored else None
        run = ctx.run("setvar 5 int 8\ncall 0 none expect int 3\ncheckvar 5 int 8\nquit\n", save_files=files)
        check_clean(run)
        check(not [c for c in run.calls() if c.startswith("ARU_SetExternalVariables")], f"{label}: nothing loaded")
        _, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
        check_equal(difference, 0, f"{label}: the next file's trailer is its CRC")


@scenario
def system_data_without_sub_file(ctx):
    system = [0] * 256
    system[5] = 77
    run = ctx.run("call 0 none expect int 2\ncheckvar 5 int 77\nquit\n",
                  save_files={"KIRESYS.SAV": savefmt.system_file(savefmt.pack(system))})
    check_clean(run)
    check_equal([c for c in run.calls() if c.startswith("ARU_SetExternalVariables")],
                ["ARU_SetExternalVariables 0 256 1288 0"], "only the system data handed over")


@scenario
def altered_system_file_difference_carried(ctx):
    system = savefmt.system_file(savefmt.pack([3] * 256), difference=0x1234)
    sub = savefmt.sub_file(savefmt.pack([4] * 4096))
    run = ctx.run("call 0 none expect int 0\ncheckvar 0 int 3\ncheckvar 4351 int 4\nquit\n",
                  save_files={"KIRESYS.SAV": system, "KIRESUB.SAV": sub})
    check_clean(run)
    _, difference = savefmt.read_system_file(harness.save_file("KIRESYS.SAV"))
    check_equal(difference, 0x1234, "difference between trailer and CRC in the next file")


@scenario
def string_in_variable_zero_writes_nothing(ctx):
    run = ctx.run('call 0 none expect int 3\nsetvar 0 str "x"\nquit\n')
    check_clean(run)
    check_equal([harness.save_file("KIRESYS.SAV"), harness.save_file("KIRESUB.SAV")], [None, None], "no files")


@scenario
def early_stop_keeps_the_system_data(ctx):
    # A close, or a return to the title, before the script has read its system data
    # must not write the engine's initial values over the player's files.
    stored = {"KIRESYS.SAV": savefmt.system_file(savefmt.pack([7] * 256)),
              "KIRESUB.SAV": savefmt.sub_file(savefmt.pack([8] * 4096))}
    for script in ("quit\n", "ifvar 100 int 1 goto second\nsetvar 100 int 1\ncall 13 int -1\nwait var 100 int 2\n"
                              "label second\nlog second run\nquit\n"):
        run = ctx.run(script, save_files=stored)
        check_clean(run)
        check(not [c for c in run.calls() if c.startswith("ARU_GetExternalVariables")], "no variables read")
        for name, data in stored.items():
            check_equal(harness.save_file(name), data, name)
    check("log second run" in run.texts(), "the script restarted")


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


# --- save slots, thumbnails and labels -----------------------------------------------

SLOT_VARIABLES = 5120  # variables 4352 .. 9471


def slot_values(**set_values):
    """The stand-in's slot variables: 0 except those given as v<index>=value."""
    values = [0] * SLOT_VARIABLES
    for name, value in set_values.items():
        values[int(name[1:]) - 4352] = value
    return values


def expected_label(name, month, week):
    """The label of a slot file as its write time gives it, in local time."""
    import time
    t = time.localtime(os.path.getmtime(os.path.join(harness.save_folder(), name)))
    mark = "*" if month > 100 else " "
    shown = month - 100 if month > 100 else month
    return f"{shown:2d}月{week:2d}週{mark} {t.tm_year:02d}/{t.tm_mon:02d}/{t.tm_mday:02d} {t.tm_hour:02d}:{t.tm_min:02d}"


@scenario
def save_slot_from_the_menu(ctx):
    # On a Western system: the label reads right in the menu, its bytes stay code page 932.
    run = ctx.run('setvar 4352 int 103\nsetvar 4353 int 2\nsetvar 9471 str "終わり"\nsend 40207\n'
                  "menu 40107\nmenu 40106\nmenu 40108\ncall 12 int 7\ncall 11 int 7\ncall 14 int 0 expect int 7\n"
                  "quit\n", lang="en_US.UTF-8")
    check_clean(run)
    check("codepage 1252" in run.texts(), "a Western system")
    saved = harness.save_file("KIRE0007.SAV")
    seed, month, week, packed = savefmt.read_slot_file(saved)
    check_equal((month, week), (103, 2), "month and week in the header")
    check_equal(packed, savefmt.pack(slot_values(v4352=103, v4353=2, v9471="終わり")), "variables 4352-9471")
    check_equal(len(saved), 16 + len(packed), "slot file size")
    check(seed != 0, "scrambled")
    picture = harness.save_file("KIRE0007.BMP")
    check_equal(len(picture), 48054, "thumbnail size")
    check_equal(struct.unpack("<ii", picture[18:26]), (160, 100), "width and height in the header")
    check_equal(picture[:2], b"BM", "a bitmap file")
    check(picture[54:] == savefmt.thumbnail_pixels(), "every thumbnail pixel is its screen pixel")
    label = expected_label("KIRE0007.SAV", 103, 2)
    texts = run.texts()
    check(f'menu 40107 "{label}" checked=0 grayed=0' in texts, f"the load item shows {label!r}: {texts}")
    for item in (40106, 40108):
        check(f'menu {item} "{PLACEHOLDER}" checked=0 grayed=0' in texts, f"item {item} keeps its text")
    check(f'host 12 int 7 -> str "{label}"' in texts, "host function 12 gives the label")
    path = [t for t in texts if t.startswith("host 11 ")]
    check(len(path) == 1 and path[0].startswith('host 11 int 7 -> str "C:\\users\\') and
          path[0].endswith('\\Documents\\Tessaline\\Kirelo\\KIRE0007.BMP"'), f"host function 11: {path}")
    saves = run.calls()[len(BRINGUP):]
    check_equal(saves[:4], ["ARU_Suspend", "ARU_GetExternalVariables 4352 5120 1", "ARU_GetScreenSnapshot 1",
                            "ARU_Resume"], "the engine suspended for the save")


@scenario
def a_script_reads_the_label_of_its_own_save(ctx):
    # Slot 4 and autosave 1000 hold older saves, slot 3 the newest of them. A script's
    # save returns once the labels are new: the label it asks for next (host function
    # 12), the newest slot (host function 14) and the menu are those of the file just
    # written.
    old = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1)))
    run = ctx.run("setvar 4352 int 6\nsetvar 4353 int 2\n"
                  "call 10 int 4 expect int 0\ncall 12 int 4\ncall 14 int 0 expect int 4\nmenu 40104\n"
                  "setvar 4352 int 107\ncall 10 int -1 expect int 0\ncall 12 int 1001\nquit\n",
                  save_files={"KIRE0004.SAV": old, "KIRE0003.SAV": old, "KIRE1000.SAV": old},
                  save_times={"KIRE0004.SAV": 1_600_000_000, "KIRE0003.SAV": 1_600_000_100,
                              "KIRE1000.SAV": 1_600_000_000})
    check_clean(run)
    texts = run.texts()
    label = expected_label("KIRE0004.SAV", 6, 2)
    check(f'host 12 int 4 -> str "{label}"' in texts, f"host function 12 gives the new label {label!r}: {texts}")
    check(f'menu 40104 "{label}" checked=0 grayed=0' in texts, "the menu shows the new label")
    # The autosave goes to 1001, the lowest number without a file: position 1, after 1000.
    autosave = expected_label("KIRE1001.SAV", 107, 2)
    check(f'host 12 int 1001 -> str "{autosave}"' in texts, f"the autosave's new label {autosave!r}: {texts}")
    saves = [t for t in texts if t in ("call ARU_Suspend", "call ARU_Resume") or t.startswith("host 10 ")]
    check_equal(saves, ["call ARU_Suspend", "call ARU_Resume", "host 10 int 4 -> int 0",
                        "call ARU_Suspend", "call ARU_Resume", "host 10 int -1 -> int 0"], "the saves' order")


RESTART = ["ARU_StopScript"] + ARCHIVES + ["ARU_StartScript SYSTEM.ARU"]


@scenario
def load_slot_round_trip(ctx):
    # The first run saves slot 3, changes its variables and loads the slot from the menu;
    # the restarted script pulls the slot in with host function 1.
    run = ctx.run("ifvar 100 int 1 goto second\nsetvar 100 int 1\n"
                  'setvar 4352 int 4\nsetvar 4353 int 1\nsetvar 5000 str "保存"\nsetvar 9471 int -9\n'
                  "call 10 int 3 expect int 0\n"
                  "setvar 4352 int 0\nsetvar 5000 int 0\nsetvar 9471 int 0\n"
                  "send 40104\nlog slot 4 never saved\ncall 1 none expect int -1\n"
                  "log A\npost 40103\nwait var 100 int 2\n"
                  "label second\nsetvar 100 int 2\nlog B\ncall 1 none expect int 0\n"
                  'checkvar 4352 int 4\ncheckvar 5000 str "保存"\ncheckvar 9471 int -9\n'
                  "call 14 int 1 expect int 3\ncall 1 none expect int -1\nquit\n")
    check_clean(run)
    texts = run.texts()
    check("log slot 4 never saved" in texts, "a never-saved slot changed nothing")
    check_equal([t for t in run.between("log A", "log B") if t.startswith("call ")],
                ["call " + c for c in RESTART], "the load restarts the script")
    after = texts[texts.index("log B"):]
    check_equal([t for t in after if t.startswith("call ARU_SetExternalVariables")][:1],
                [f"call ARU_SetExternalVariables 4352 5120 {len(harness.save_file('KIRE0003.SAV')) - 16} 0"],
                "the slot's variables handed to the engine")


@scenario
def autosaves_rotate_and_load_by_position(ctx):
    # 1005 is older than 1002. The script's two autosaves go to 1000 and 1001 (the lowest
    # numbers without a file); then menu position 0 (command 40550) loads the oldest,
    # 1005, and the script's request for position 1 (host function 13) loads 1002.
    older = savefmt.pack(slot_values(v4352=5, v4353=5, v4400=1005))
    newer = savefmt.pack(slot_values(v4352=2, v4353=2, v4400=1002))
    files = {"KIRE1005.SAV": savefmt.slot_file(older), "KIRE1002.SAV": savefmt.slot_file(newer, seed=0)}
    script = ("ifvar 100 int 2 goto third\nifvar 100 int 1 goto second\nsetvar 100 int 1\n"
              "call 10 int -1 expect int 0\ncall 10 int -1 expect int 0\n"
              "post 40550\nwait var 100 int 2\n"
              "label second\nsetvar 100 int 2\ncall 1 none expect int 0\ncheckvar 4400 int 1005\n"
              "call 14 int 1 expect int 1005\ncall 13 int 1001\nwait var 100 int 3\n"
              "label third\nsetvar 100 int 3\ncall 1 none expect int 0\ncheckvar 4400 int 1002\nquit\n")
    run = ctx.run(script, save_files=files, save_times={"KIRE1005.SAV": 1_600_000_000, "KIRE1002.SAV": 1_700_000_000})
    check_clean(run)
    for name in ("KIRE1000.SAV", "KIRE1001.SAV"):
        check(harness.save_file(name) is not None, f"an autosave went to {name}")
    check_equal(sorted(n for n in os.listdir(harness.save_folder()) if n.endswith(".SAV") and n.startswith("KIRE1")),
                ["KIRE1000.SAV", "KIRE1001.SAV", "KIRE1002.SAV", "KIRE1005.SAV"], "autosave files")
    check_equal([t for t in run.texts() if t.startswith("call ARU_StartScript")], ["call ARU_StartScript SYSTEM.ARU"] * 3,
                "two loads")


@scenario
def menu_save_that_cannot_be_written(ctx):
    # A folder where KIRE0007.SAV cannot be replaced: the player is told, the old files stay.
    old_save, old_picture = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1))), b"BM old"
    run = ctx.run('post 40207\nanswer "エラー" ok\nlog told\ncall 12 int 7\nquit\n',
                  save_files={"KIRE0007.SAV": old_save, "KIRE0007.BMP": old_picture},
                  save_dirs=["KIRE0007.SAV.tmp"])
    check_clean(run)
    check("box エラー: セーブデータを保存できませんでした" in run.texts(), "the player was told")
    check_equal(harness.save_file("KIRE0007.SAV"), old_save, "the old save")
    check_equal(harness.save_file("KIRE0007.BMP"), old_picture, "the old picture")
    label = expected_label("KIRE0007.SAV", 1, 1)
    check(f'host 12 int 7 -> str "{label}"' in run.texts(), "the old save's label stays")
    texts = run.texts()
    check(texts.index("call ARU_Resume") < texts.index("box エラー: セーブデータを保存できませんでした"),
          "the engine runs again before the box")


# --- display modes -------------------------------------------------------------------

def parse_fields(text):
    """The name=value fields of a journal line."""
    return dict(f.split("=", 1) for f in text.split() if "=" in f)


def windows_of(run):
    return [parse_fields(t) for t in run.texts() if t.startswith("window ")]


def framed_rect(metrics):
    """The rectangle of the framed 640 x 480 window, centred as the metrics say."""
    m = {k: int(v) for k, v in metrics.items()}
    width = 640 + 2 * (m["cxedge"] + m["cxborder"])
    height = 480 + m["cymenusize"] + m["cysize"] + 2 * (m["cyedge"] + 2 * m["cyborder"])
    x, y = int((m["cxfullscreen"] - width) / 2), int((m["cyfullscreen"] - height) / 2)
    return f"{x},{y},{x + width},{y + height}"


def check_window_mode(window, metrics, what):
    check_equal((window["topmost"], window["menu"], window["rect"], window["client"]),
                ("0", "1", framed_rect(metrics), "640x480"), what + ": top-most, menu, rectangle, client")
    check_equal(int(window["style"], 16) & ~0x14000000, 0x00CB0000, what + ": windowed style")


def check_full_screen(window, bar, metrics, what):
    top = int(metrics["cymenu"]) - int(metrics["cycaption"]) if bar else 0
    check_equal((window["topmost"], window["menu"], window["rect"]),
                ("1", "1" if bar else "0", f"0,{top},640,{top + 480}"), what + ": top-most, menu, rectangle")
    check_equal(int(window["style"], 16) & ~0x14000000, 0x80000000, what + ": pop-up style")


@scenario
def full_screen_from_the_menu_and_back(ctx):
    # In window mode the Alt key and the pointer leave the window alone. (The pointer's
    # rules in full screen are tested with a pointer of the test's own: a real one moved
    # under Wine's virtual desktop reports its rows late.)
    run = ctx.run("metrics\ndisplay\nwindow\nsendmsg WM_SYSKEYDOWN 0x12 0\nsendmsg WM_MOUSEMOVE 0 0\nwindow\n"
                  "send 40031\ndisplay\nwindow\nmenu 40031\n"
                  "log A\nsendmsg WM_DISPLAYCHANGE 32 0\nwindow\nlog B\n"
                  "sendmsg WM_SYSKEYDOWN 0x12 0\nwindow\nsendmsg WM_SYSKEYDOWN 0x12 0\nwindow\n"
                  "log C\nsend 40031\nwait line \"call ARU_ChangeDisplayStatus 0x1000\"\n"
                  "display\nwindow\nmenu 40031\nmetrics\nquit\n", desktop=True)
    check_clean(run)
    texts = run.texts()
    displays = [t for t in texts if t.startswith("display ")]
    check_equal(displays[:3], ["display 1024x768 32 @60", "display 640x480 32 @60", "display 1024x768 32 @60"],
                "the display mode before, in and after full screen")
    metrics = [parse_fields(t) for t in texts if t.startswith("metrics ")]
    w = windows_of(run)
    check_window_mode(w[0], metrics[0], "before")
    check_equal(w[1], w[0], "Alt and the pointer in window mode")
    check_full_screen(w[2], False, metrics[0], "entered")
    check_equal(w[3], w[2], "a display change in full screen changes nothing")
    check_full_screen(w[4], True, metrics[0], "Alt")
    check_full_screen(w[5], False, metrics[0], "Alt again")
    check_window_mode(w[6], metrics[1], "left")
    check_equal([t for t in texts if t.startswith("menu 40031")],
                ['menu 40031 "全屏显示" checked=1 grayed=0', 'menu 40031 "全屏显示" checked=0 grayed=0'], "check mark")
    # Wine may report the restore as more than one display change: each is told.
    told = [t for t in texts if t.startswith("call ARU_ChangeDisplayStatus")]
    check_equal(told[:2], ["call ARU_ChangeDisplayStatus 0x2000", "call ARU_ChangeDisplayStatus 0x1000"],
                "the engine told")
    check_equal(set(told[1:]), {"call ARU_ChangeDisplayStatus 0x1000"}, "only display changes after leaving")
    check(texts.index("call ARU_ChangeDisplayStatus 0x2000") < texts.index("log A") < 
          texts.index("log C") < texts.index("call ARU_ChangeDisplayStatus 0x1000"), "when the engine was told")
    check_equal(harness.save_file("KIRELO.ID"), settings_bytes(40030, 40010, 40020, 16), "settings at the end")


@scenario
def stored_full_screen_and_close(ctx):
    # Entered during creation; closing restores the display after the engine is finalised.
    run = ctx.run("display\nwindow\nmetrics\nmenu 40031\nquit\n", desktop=True,
                  save_files={"KIRELO.ID": settings_bytes(40031, 40010, 40020, 16)})
    check_clean(run)
    texts = run.texts()
    calls = run.calls()
    check_equal(calls[len(BRINGUP) - 1:len(BRINGUP) + 1],
                ["ARU_ChangeDisplayStatus 0x2000", "ARU_StartScript SYSTEM.ARU"], "full screen before the script")
    check_equal([t for t in texts if t.startswith("display ")],
                ["display 640x480 32 @60", "display 640x480 32 @60", "display 1024x768 32 @60"],
                "in full screen, at ARU_Finalize, once the window is destroyed")
    order = ["call ARU_Finalize", "display 640x480 32 @60", "msg WM_DESTROY", "display 1024x768 32 @60"]
    check_equal(texts[texts.index("call ARU_Finalize"):][:4], order, "the desktop mode restored after ARU_Finalize")
    check_full_screen(windows_of(run)[0], False, parse_fields(texts[[t.startswith("metrics") for t in texts].index(True)]),
                      "started")
    check('menu 40031 "全屏显示" checked=1 grayed=0' in texts, "check mark")
    check_equal(harness.save_file("KIRELO.ID"), settings_bytes(40031, 40010, 40020, 16), "settings")


@scenario
def display_change_in_window_mode(ctx):
    # The change comes from another process, as when the user changes the desktop.
    run = ctx.run("metrics\nwindow\nrun setdisplay.exe 800 600\nwait line \"call ARU_ChangeDisplayStatus 0x1000\"\n"
                  "metrics\nwindow\nrun setdisplay.exe 0 0\nwait line \"call ARU_ChangeDisplayStatus 0x1000\" 2\n"
                  "metrics\nwindow\nquit\n", desktop=True, tools=["setdisplay.exe"])
    check_clean(run)
    check_equal([t for t in run.texts() if t.startswith("run ")],
                ["run setdisplay.exe exit 0", "run setdisplay.exe exit 0"], "the display changed")
    metrics = [parse_fields(t) for t in run.texts() if t.startswith("metrics ")]
    check_equal([m["cxfullscreen"] != metrics[0]["cxfullscreen"] for m in metrics], [False, True, False],
                "the screen changed size and back")
    for k, (window, m) in enumerate(zip(windows_of(run), metrics)):
        check_window_mode(window, m, f"window {k}")


@scenario
def full_screen_unavailable_keeps_window_mode(ctx):
    # Outside a virtual desktop the test display (Xvfb, 1024 x 768) has no 640 x 480
    # mode: the game stays in a clean window mode, from a stored setting and from the
    # menu alike. A stored full screen stays stored, for a display that has the mode
    # again; the player's own choice from the menu that failed is stored as window mode.
    for stored, script, kept in ((settings_bytes(40031, 40010, 40020, 16), "", 40031), (None, "send 40031\n", 40030)):
        run = ctx.run(script + "metrics\nwindow\nmenu 40031\nquit\n",
                      save_files={"KIRELO.ID": stored} if stored else None)
        check_clean(run)
        texts = run.texts()
        metrics = parse_fields([t for t in texts if t.startswith("metrics ")][0])
        check_window_mode(windows_of(run)[0], metrics, "after the failed entry")
        check('menu 40031 "全屏显示" checked=0 grayed=0' in texts, "no check mark")
        check(not [t for t in texts if t.startswith("call ARU_ChangeDisplayStatus")], "the engine told nothing")
        check_equal(harness.save_file("KIRELO.ID"), settings_bytes(kept, 40010, 40020, 16), "settings file")


# --- movies ----------------------------------------------------------------------------

RED, BLUE = (0, 0, 255), (255, 0, 0)  # frame colours, blue-green-red
TWO_SECONDS_RED = avi.avi_bytes(64, 48, [RED] * 20)  # 20 frames at 10 per second


def status_words(run):
    """The display-status words the engine heard, each with the video windows there were."""
    return [t for t in run.texts() if t.startswith("call ARU_ChangeDisplayStatus") or
            (t.startswith("children ") and t != "children end")]


@scenario
def movie_plays_completes_and_stops(ctx):
    run = ctx.run('call 128 str "0100,0050,0320,0240,clip.avi"\ncall 130 none expect int 1\nchildren\n'
                  "wait pixel 260 170 FF0000\npixel 20 20\n"
                  "wait host 130 none is int 0 10000\nlog completed\nchildren\npixel 260 170\n"
                  "call 129 none\nchildren\nlog stopped\ncall 129 none\ncall 130 none expect int 0\nquit\n",
                  files={"clip.avi": TWO_SECONDS_RED})
    check_clean(run)
    texts = run.texts()
    # The engine heard 2 before the video window was there, 1 while it still was.
    check_equal(status_words(run), ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1", "children 1"],
                "display-status words")
    children = [t for t in texts if t.startswith("child ") or t == "children end"]
    playing = "child visible=1 rect=100,50,420,290 style=0x56000000"
    check_equal(children, [playing, "children end", playing, "children end", "children end"],
                "the video window: placed, kept after completion, gone after the stop")
    check(not [t for t in texts if t.startswith("pixel 20 20 FF0000")], "red only inside the video")
    check("pixel 260 170 FF0000" in texts[texts.index("log completed"):], "the last picture stays after completion")
    check("host 130 none -> int 0" in texts, "the poll reads the completion")


@scenario
def movie_second_play_whole_client_and_close(ctx):
    run = ctx.run('call 128 str "0300,0300,0000,0240,clip.avi"\nchildren\n'
                  'call 128 str "0001,0002,0003,0000,blue.avi"\ncall 130 none expect int 1\nchildren\n'
                  "wait pixel 600 400 0000FF\nquit\n",
                  files={"clip.avi": TWO_SECONDS_RED, "blue.avi": avi.avi_bytes(32, 32, [BLUE] * 300)})
    check_clean(run)
    check_equal(status_words(run), ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1", "children 1",
                                    "call ARU_ChangeDisplayStatus 0x2"], "the first stopped before the second")
    whole = "child visible=1 rect=0,0,640,480 style=0x56000000"
    check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], [whole, "children end", whole, "children end"],
                "width or height 0 fills the client area")
    # Closing while it plays: the graph is released before the script is stopped.
    check_equal(run.calls()[-len(SHUTDOWN_UNREAD):], SHUTDOWN_UNREAD, "shutdown")
    after = run.texts()[run.texts().index("call ARU_StopScript"):]
    check_equal([t for t in after if t.startswith("children ")], [], "no video window left at the stop")


@scenario
def movie_that_cannot_start_leaves_the_player_idle(ctx):
    for request in ("0000,0000,0000,0000,nofile.avi", "0000,0000,0000", "0000,0000,0000,0000," + "n" * 300):
        run = ctx.run(f'call 128 str "{request}"\nchildren\ncall 130 none expect int 0\ncall 129 none\nquit\n',
                      files={"clip.avi": TWO_SECONDS_RED})
        check_clean(run)
        check_equal(status_words(run), [], f"{request[:30]}: nothing told")
        check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], ["children end"], "no video window")


@scenario
def movie_that_renders_only_in_part_is_not_played(ctx):
    # A clip with sound where no sound device can be opened: the chain is only partly
    # built (a success code other than S_OK), and the player counts that as failure.
    clip = avi.avi_bytes(64, 48, [RED] * 20, with_sound=True)
    script = 'call 128 str "0000,0000,0000,0000,sound.avi"\ncall 130 none expect int {}\nchildren\nquit\n'
    no_device = "pcm.!default { type hw card 99 }\n"
    run = ctx.run(script.format(0), files={"sound.avi": clip, "no-sound.conf": no_device.encode()},
                  env={"ALSA_CONFIG_PATH": os.path.join(ctx.work, ctx.name, "game", "no-sound.conf")})
    check_clean(run)
    check_equal(status_words(run), [], "nothing told")
    check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], ["children end"],
                "no video window")
    run = ctx.run(script.format(1), files={"sound.avi": clip})  # with a (silent) sound device
    check_clean(run)
    check_equal(status_words(run)[:1], ["call ARU_ChangeDisplayStatus 0x2"], "it plays where sound works")


@scenario
def movie_ended_early(ctx):
    # A long clip ended while it plays: stopped, or replaced by a request that cannot be
    # parsed or names a missing file. Each time the engine hears 2, then 1 while the
    # video window is still there; then no window is left and the poll answers 0 (an
    # events interface kept past the stop would still answer 1).
    long_clip = avi.avi_bytes(32, 32, [BLUE] * 300)  # 30 seconds
    for what, ending in (("stopped", "call 129 none"), ("a request that cannot be parsed", 'call 128 str "0000,0000,0000"'),
                         ("a missing file", 'call 128 str "0000,0000,0000,0000,nofile.avi"')):
        run = ctx.run('call 128 str "0000,0000,0000,0000,long.avi"\ncall 130 none expect int 1\n'
                      f"wait pixel 320 240 0000FF\n{ending}\nchildren\ncall 130 none expect int 0\nquit\n",
                      files={"long.avi": long_clip})
        check_clean(run)
        check_equal(status_words(run), ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1", "children 1"],
                    what + ": display-status words")
        check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], ["children end"],
                    what + ": no video window")


@scenario
def movie_without_a_picture_shows_no_window(ctx):
    # Sound only, played to its end and stopped, then a clip with a picture: the first
    # puts no window over the game, the second its own.
    run = ctx.run('call 128 str "0000,0000,0000,0000,sound.wav"\ncall 130 none expect int 1\nchildren\n'
                  "wait host 130 none is int 0 10000\ncall 129 none\n"
                  'call 128 str "0000,0000,0000,0000,clip.avi"\ncall 130 none expect int 1\nchildren\n'
                  "wait pixel 320 240 FF0000\nquit\n",
                  files={"sound.wav": avi.silent_wave(0.5), "clip.avi": TWO_SECONDS_RED})
    check_clean(run)
    check_equal(status_words(run)[:3], ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1",
                                        "call ARU_ChangeDisplayStatus 0x2"], "display-status words")
    check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"],
                ["children end", "child visible=1 rect=0,0,640,480 style=0x56000000", "children end"],
                "no window for the sound, one for the picture")


@scenario
def movie_with_a_japanese_name_on_a_western_system(ctx):
    run = ctx.run('call 128 str "0000,0000,0000,0000,動画.avi"\ncall 130 none expect int 1\n'
                  "wait pixel 320 240 FF0000\nquit\n", files={"動画.avi": TWO_SECONDS_RED}, lang="en_US.UTF-8")
    check_clean(run)
    check("codepage 1252" in run.texts(), "a Western system")


# --- name entry ------------------------------------------------------------------------

DIALOG = "「Kirelo Nasuhe」名前入力"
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


# --- a Chinese system (code page 936) ---------------------------------------------------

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


# --- crashes, failed writes and full disks --------------------------------------------

CRASHED = 3  # the exit code of a process ended at an injected fault
ONE_PART_STEPS = ["create", "write0", "flush", "rename", "replaced"]
TWO_PART_STEPS = ["create", "write0", "write1", "flush", "rename", "replaced"]


def fault_cases(steps):
    """(step, action) pairs: each step fails, and the process ends at each step (after
    the rename too, where a failure means nothing)."""
    return [(step, action) for step in steps for action in ("fail", "exit")
            if not (step == "replaced" and action == "fail")]


def state_of(data, old, new, what):
    """'old' or 'new' for a file that is exactly one of them, else a failure."""
    if data == old:
        return "old"
    if data == new:
        return "new"
    raise Failure(f"{what} is neither the old nor the new file ({None if data is None else len(data)} bytes)")


@scenario
def faults_in_the_settings_file(ctx):
    old, new = settings_bytes(40030, 40011, 40021, 32), settings_bytes(40030, 40010, 40021, 32)
    for step, action in fault_cases(ONE_PART_STEPS):
        label = f"KIRELO.ID {step} {action}"
        # The first replacement: the start leaves a file that holds its values alone.
        run = ctx.run("send 40010\nquit\n", exe="kirelo_faults.exe", save_files={"KIRELO.ID": old},
                      env={"KIRELO_FAULT": f"KIRELO.ID:1:{step}:{action}"})
        check_equal(run.exit_code, CRASHED if action == "exit" else 0, label + ": exit code")
        expected = "new" if step == "replaced" else "old"
        check_equal(state_of(harness.save_file("KIRELO.ID"), old, new, label), expected, label)
        # The next start reads it, whatever the crash left beside it.
        kept = harness.save_file("KIRELO.ID")
        leftovers = {n: harness.save_file(n) for n in os.listdir(harness.save_folder())}
        run = ctx.run("quit\n", save_files=leftovers)
        check_clean(run)
        check_equal(harness.save_file("KIRELO.ID"), kept, label + ": read by the next start")
        check_equal(sorted(os.listdir(harness.save_folder())), ["KIRELO.ID"], label + ": nothing left over")


@scenario
def faults_in_the_system_data(ctx):
    old_sys, old_sub = savefmt.pack([7] * 256), savefmt.pack([8] * 4096)
    new_sys_values = [7] * 256
    new_sys_values[5] = 99
    new_sub_values = [8] * 4096
    new_sub_values[300 - 256] = 98
    new_sys, new_sub = savefmt.pack(new_sys_values), savefmt.pack(new_sub_values)
    stored = {"KIRESYS.SAV": savefmt.system_file(old_sys), "KIRESUB.SAV": savefmt.sub_file(old_sub)}
    for target in ("KIRESYS.SAV", "KIRESUB.SAV"):
        for step, action in fault_cases(ONE_PART_STEPS):
            label = f"{target} {step} {action}"
            run = ctx.run("call 0 none expect int 0\nsetvar 5 int 99\nsetvar 300 int 98\nquit\n",
                          exe="kirelo_faults.exe", save_files=stored, env={"KIRELO_FAULT": f"{target}:1:{step}:{action}"})
            check_equal(run.exit_code, CRASHED if action == "exit" else 0, label + ": exit code")
            sys_data = harness.save_file("KIRESYS.SAV")
            sub_data = harness.save_file("KIRESUB.SAV")
            packed, difference = savefmt.read_system_file(sys_data)
            check_equal(difference, 0, label + ": the trailer is the CRC")
            sys_state = state_of(packed, old_sys, new_sys, label + ": system data")
            sub_state = state_of(savefmt.read_sub_file(sub_data), old_sub, new_sub, label + ": sub data")
            # The system file is written first; a failed write does not stop the other.
            crashed_before = action == "exit" and step != "replaced"
            expected = {("KIRESYS.SAV", True): ("old", "old"), ("KIRESYS.SAV", False): ("new", "old"),
                        ("KIRESUB.SAV", True): ("new", "old"), ("KIRESUB.SAV", False): ("new", "new")}
            if action == "fail":
                expected_states = ("old", "new") if target == "KIRESYS.SAV" else ("new", "old")
            else:
                expected_states = expected[(target, crashed_before)]
            check_equal((sys_state, sub_state), expected_states, label)
            leftovers = {n: harness.save_file(n) for n in os.listdir(harness.save_folder())}
            run = ctx.run("call 0 none expect int 0\nifvar 5 int 99 goto a\ncheckvar 5 int 7\nlabel a\n"
                          "ifvar 300 int 98 goto b\ncheckvar 300 int 8\nlabel b\n"
                          f"checkvar 5 int {99 if sys_state == 'new' else 7}\n"
                          f"checkvar 300 int {98 if sub_state == 'new' else 8}\nquit\n", save_files=leftovers)
            check_clean(run)


@scenario
def faults_in_a_slot_and_its_picture(ctx):
    old_slot = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1)))
    old_picture = b"BM" + bytes(48052)
    new_values = savefmt.pack(slot_values(v4352=5, v4353=6))
    for target in ("KIRE0007.SAV", "KIRE0007.BMP"):
        for step, action in fault_cases(TWO_PART_STEPS):
            label = f"{target} {step} {action}"
            told = target.endswith(".SAV") and action == "fail"
            run = ctx.run("setvar 4352 int 5\nsetvar 4353 int 6\nsend 40207\nlog saved\nquit\n",
                          exe="kirelo_faults.exe", save_files={"KIRE0007.SAV": old_slot, "KIRE0007.BMP": old_picture},
                          env={"KIRELO_FAULT": f"{target}:1:{step}:{action}"},
                          watch='answer "エラー" ok\n' if told else None)
            check_equal(run.exit_code, CRASHED if action == "exit" else 0, label + ": exit code")
            if told:
                check("box エラー: セーブデータを保存できませんでした" in run.texts(), label + ": the player was told")
            slot, picture = harness.save_file("KIRE0007.SAV"), harness.save_file("KIRE0007.BMP")
            slot_state = "old" if slot == old_slot else "new"
            if slot_state == "new":
                check_equal(savefmt.read_slot_file(slot)[1:], (5, 6, new_values), label + ": the new slot")
            if picture is None:
                picture_state = "none"
            elif picture == old_picture:
                picture_state = "old"
            else:
                check_equal((len(picture), picture[:2], struct.unpack("<ii", picture[18:26]), picture[54:]),
                            (48054, b"BM", (160, 100), savefmt.thumbnail_pixels()), label + ": the new picture")
                picture_state = "new"
            crashed_before = action == "exit" and step != "replaced"
            if target.endswith(".SAV"):
                expected = ("old", "old") if (action == "fail" or crashed_before) else ("new", "old")
            else:
                expected = ("new", "none") if action == "fail" else ("new", "old") if crashed_before else ("new", "new")
            check_equal((slot_state, picture_state), expected, label)
            # The next start lists the folder, loads the slot and finds its picture (if any).
            leftovers = {n: harness.save_file(n) for n in os.listdir(harness.save_folder())}
            month = 5 if slot_state == "new" else 1
            run = ctx.run("ifvar 100 int 1 goto second\nsetvar 100 int 1\npost 40107\nwait var 100 int 2\n"
                          f"label second\nsetvar 100 int 2\ncall 1 none expect int 0\ncheckvar 4352 int {month}\n"
                          "call 11 int 7\nquit\n", save_files=leftovers)
            check_clean(run)
            thumbnail = [t for t in run.texts() if t.startswith("host 11 ")]
            check_equal(thumbnail[0].endswith("-> none"), picture_state == "none", label + ": host function 11")


@scenario
def every_replacement_is_flushed(ctx):
    # A save reported written survives a power cut: each replaced file reaches the disk
    # before it is renamed into place. The start rewrites the settings; the menu save
    # writes the slot and its picture.
    trace = harness.FlushTrace()
    run = ctx.run("setvar 4352 int 5\nsend 40207\nlog saved\nquit\n", wrap=trace.wrap())
    check_clean(run)
    folder = os.path.realpath(harness.save_folder()) + os.sep
    flushed = [p[len(folder):] if p.startswith(folder) else p for p in trace.flushed()]
    check_equal(flushed, ["KIRELO.ID.tmp", "KIRE0007.SAV.tmp", "KIRE0007.BMP.tmp"], "the files flushed")


@scenario
def save_onto_a_full_disk(ctx):
    # The save folder on a small file system of its own, almost full.
    old_slot = savefmt.slot_file(savefmt.pack(slot_values(v4352=1, v4353=1)))
    old_picture = b"BM" + bytes(48052)
    folder = harness.save_folder()

    def unmount():
        """Every file system mounted on the folder, a run cut short's among them."""
        while os.path.ismount(folder):
            if subprocess.run(["umount", folder], stderr=subprocess.DEVNULL).returncode != 0:
                raise Failure(f"cannot unmount {folder}")

    def fill_the_disk():
        os.makedirs(folder, exist_ok=True)
        unmount()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", folder],
                          stderr=subprocess.DEVNULL).returncode != 0:
            raise Skipped("no tmpfs can be mounted here")
        for name, data in (("KIRE0007.SAV", old_slot), ("KIRE0007.BMP", old_picture)):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        free = os.statvfs(folder).f_bavail * os.statvfs(folder).f_frsize
        with open(os.path.join(folder, "filler"), "wb") as f:
            f.write(bytes(free - 8192))  # room for the settings file, not for a save

    try:
        run = ctx.run("setvar 4352 int 5\nsend 40207\nlog after\nquit\n", watch='answer "エラー" ok\n',
                      before_run=fill_the_disk)
        check_clean(run)
        check("box エラー: セーブデータを保存できませんでした" in run.texts(), "the player was told")
        check_equal(harness.save_file("KIRE0007.SAV"), old_slot, "the old save")
        check_equal(harness.save_file("KIRE0007.BMP"), old_picture, "the old picture")
        check_equal(sorted(os.listdir(folder)), ["KIRE0007.BMP", "KIRE0007.SAV", "KIRELO.ID", "filler"],
                    "nothing left over")
    finally:
        unmount()


# --- concurrency ------------------------------------------------------------------------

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


# --- the demo ------------------------------------------------------------------------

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


class Context:
    def __init__(self, bin_dir, work, name):
        self.bin_dir, self.work, self.name = bin_dir, work, name

    def run(self, script, folder_name=None, **kwargs):
        folder = os.path.join(self.work, self.name, folder_name or "game")
        return harness.run_program(self.bin_dir, folder, script, **kwargs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--bin")
    parser.add_argument("--work")
    parser.add_argument("--case")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    try:
        SCENARIOS[args.case](Context(args.bin, args.work, args.case))
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        return 1
    except Skipped as skipped:
        print(f"skipped {args.case}: {skipped}")
        return SKIPPED
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
