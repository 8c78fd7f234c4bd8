"""Start-up, the window and the engine's lifecycle: bring-up and shutdown order, the close
question, forwarded messages, the frame, a second copy, the program's folder, restarts."""

import harness
import savefmt

from cases.common import (BRINGUP, EXIT_FAILED, SHUTDOWN, SHUTDOWN_UNREAD, check, check_clean, check_equal,
                          scenario, settings_bytes)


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


@scenario
def windows_session_end_keeps_the_system_data(ctx):
    # Windows ends the session with the game open: WM_QUERYENDSESSION, WM_ENDSESSION, and
    # then the process is ended without WM_DESTROY (the watch thread ends it at once).
    # A session end called off (WM_ENDSESSION 0) changes nothing.
    watch = ('wait line "log ready"\nsendmsg WM_QUERYENDSESSION 0 0\nsendmsg WM_ENDSESSION 0 0\nlog called off\n'
             'wait line "log still running"\nsendmsg WM_QUERYENDSESSION 0 0\nsendmsg WM_ENDSESSION 1 0\n'
             'log session ended\nexit 0\n')
    run = ctx.run("call 0 none expect int 3\nsetvar 5 int 1234\nsetvar 300 int 77\nlog ready\n"
                  'wait line "log called off"\nlog still running\nwait var 999 int 1 60000\n', watch=watch)
    check_clean(run)
    texts = run.texts()
    check_equal(run.calls()[len(BRINGUP):], SHUTDOWN, "the window's end, once")
    # The window's end runs within WM_ENDSESSION: the process may end before its sender
    # goes on, as Windows ends it.
    check(texts.index("log still running") < texts.index("call ARU_StopScript"), "ended at the session's end, not before")
    system = [0] * 256
    system[5] = 1234
    sub = [0] * 4096
    sub[300 - 256] = 77
    check_equal(savefmt.read_system_file(harness.save_file("KIRESYS.SAV") or b"\0" * 8)[0], savefmt.pack(system),
                "the system data on disk")
    check_equal(savefmt.read_sub_file(harness.save_file("KIRESUB.SAV") or b"\0" * 4), savefmt.pack(sub),
                "the sub data on disk")
