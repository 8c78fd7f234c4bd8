"""What every scenario shares: the registry, the checks, the engine calls of the
bring-up, restarts and shutdown, and the helpers that more than one area uses."""

import os
import struct

import avi
import harness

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

RESTART = ["ARU_StopScript"] + ARCHIVES + ["ARU_StartScript SYSTEM.ARU"]


PLACEHOLDER = "    ―――未使用―――    "


def check_menu_texts(texts, bar, items):
    """The journal's menupos and menu lines show each entry and item with its text."""
    for p, text in bar:
        check(f'menupos {p} "{text}" grayed=0' in texts, f"menu entry {p} reads {text}")
    for n, text in items:
        check(f'menu {n} "{text}" checked=0 grayed=0' in texts, f"menu item {n} reads {text!r}")


def settings_bytes(*values):
    return struct.pack("<%di" % len(values), *values)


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


def parse_fields(text):
    """The name=value fields of a journal line."""
    return dict(f.split("=", 1) for f in text.split() if "=" in f)


def windows_of(run):
    return [parse_fields(t) for t in run.texts() if t.startswith("window ")]


RED, BLUE = (0, 0, 255), (255, 0, 0)  # frame colours, blue-green-red
TWO_SECONDS_RED = avi.avi_bytes(64, 48, [RED] * 20)  # 20 frames at 10 per second


def status_words(run):
    """The display-status words the engine heard, each with the video windows there were."""
    return [t for t in run.texts() if t.startswith("call ARU_ChangeDisplayStatus") or
            (t.startswith("children ") and t != "children end")]


DIALOG = "「Kirelo Nasuhe」名前入力"


class Context:
    def __init__(self, bin_dir, work, name):
        self.bin_dir, self.work, self.name = bin_dir, work, name

    def folder(self, folder_name=None):
        return os.path.join(self.work, self.name, folder_name or "game")

    def run(self, script, folder_name=None, **kwargs):
        return harness.run_program(self.bin_dir, self.folder(folder_name), script, **kwargs)
