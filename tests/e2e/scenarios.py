#!/usr/bin/env python3
"""End-to-end scenarios: each runs the program with a script of the stand-in engine
and checks the exit code, the journal and the files left behind.

    scenarios.py --list
    scenarios.py --bin DIR --work DIR --case NAME
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SCENARIOS = {}


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


class Failure(Exception):
    pass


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
SHUTDOWN = ["ARU_StopScript", "ARU_Finalize"]
EXIT_FAILED = 255  # -1 as the process exit code


# --- start-up and lifecycle ---------------------------------------------------------

@scenario
def bringup_and_shutdown_order(ctx):
    run = ctx.run("log running\nquit\n")
    check_clean(run)
    calls = run.calls()
    check_equal(calls[:len(BRINGUP)], BRINGUP, "bring-up order")
    check_equal(calls[-len(SHUTDOWN):], SHUTDOWN, "shutdown order")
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
    check_equal(run.calls()[-len(SHUTDOWN):], SHUTDOWN, "shutdown order")


@scenario
def messages_forwarded_to_engine_window(ctx):
    run = ctx.run("log A\n"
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
    run = ctx.run("window\nsendmsg WM_SIZE 1 0\nwindow\nquit\n")
    check_clean(run)
    windows = [t for t in run.texts() if t.startswith("window ")]
    check(len(windows) == 2 and windows[0] == windows[1], f"minimise command left the window alone: {windows}")
    check(" client=640x480 " in windows[0], f"640 x 480 client area: {windows[0]}")
    style = int(windows[0].rsplit("style=", 1)[1], 16)
    check_equal(style & 0x00FF0000, 0x00CB0000, "window style")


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
    check_equal(run.texts(others[0]), ["attach", "detach"], "the second copy did not use the engine")


@scenario
def program_folder_with_double_byte_names(ctx):
    # ソ and 表 end in the byte 0x5C in code page 932; the folder must still be found.
    run = ctx.run("log found\nquit\n", folder_name="ソフト表", program_name="ソ.exe")
    check_clean(run)
    check("script begin SYSTEM.ARU" in run.texts(), "SYSTEM.ARU found in the program's folder")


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
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
