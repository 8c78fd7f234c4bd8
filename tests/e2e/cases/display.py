"""Display modes: full screen and back, a stored full screen, display changes, a display
without a 640 x 480 mode."""

import harness

from cases.common import (BRINGUP, check, check_clean, check_equal, parse_fields, scenario, settings_bytes,
                          windows_of)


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
