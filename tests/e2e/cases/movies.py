"""Movies through host functions 128 to 130."""

import os
import shutil
import threading
import time

import avi
import harness

from cases.common import (SHUTDOWN_UNREAD, TWO_SECONDS_RED, check, check_clean, check_equal, scenario,
                          status_words, BLUE, RED)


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
    # A clip with sound where no sound device can be opened (no sound server, no ALSA
    # device): the chain is only partly built (a success code other than S_OK), and the
    # player counts that as failure.
    clip = avi.avi_bytes(64, 48, [RED] * 20, with_sound=True)
    script = 'call 128 str "0000,0000,0000,0000,sound.avi"\ncall 130 none expect int {}\nchildren\nquit\n'
    no_device = "pcm.!default { type hw card 99 }\n"
    run = ctx.run(script.format(0), files={"sound.avi": clip, "no-sound.conf": no_device.encode()},
                  env={"KIRELO_SOUND": "none",
                       "ALSA_CONFIG_PATH": os.path.join(ctx.work, ctx.name, "game", "no-sound.conf")})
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
    # puts no window over the game, the second its own. With the sound server and
    # without one (whose null device may end the sound at once: its start shows in the
    # status word 2).
    for sound, env in SOUND:
        run = ctx.run('call 128 str "0000,0000,0000,0000,sound.wav"\nchildren\n'
                      "wait host 130 none is int 0 10000\ncall 129 none\n"
                      'call 128 str "0000,0000,0000,0000,clip.avi"\ncall 130 none expect int 1\nchildren\n'
                      "wait pixel 320 240 FF0000\nquit\n",
                      files={"sound.wav": avi.silent_wave(0.5), "clip.avi": TWO_SECONDS_RED}, env=env)
        check_clean(run)
        check_equal(status_words(run)[:3], ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1",
                                            "call ARU_ChangeDisplayStatus 0x2"], sound + ": display-status words")
        check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"],
                    ["children end", "child visible=1 rect=0,0,640,480 style=0x56000000", "children end"],
                    sound + ": no window for the sound, one for the picture")


@scenario
def movie_with_a_japanese_name_on_a_western_system(ctx):
    run = ctx.run('call 128 str "0000,0000,0000,0000,動画.avi"\ncall 130 none expect int 1\n'
                  "wait pixel 320 240 FF0000\nquit\n", files={"動画.avi": TWO_SECONDS_RED}, lang="en_US.UTF-8")
    check_clean(run)
    check("codepage 1252" in run.texts(), "a Western system")


LONG_BLUE = avi.avi_bytes(32, 32, [BLUE] * 300)  # 30 seconds
CLIPS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "clips")
GREEN_MPG = open(os.path.join(CLIPS, "green.mpg"), "rb").read()
# 320 x 240 Cinepak pictures with 16-bit PCM sound, three seconds (tools/make_clips.sh).
CINEPAK_AVI = open(os.path.join(CLIPS, "cinepak.avi"), "rb").read()
# A player's desktop has a sound server; some players have none.
SOUND = (("with the sound server", {}), ("without a sound server", {"KIRELO_SOUND": "none"}))


def skip_script(file, delays, times):
    """Plays FILE and stops it after each delay in ms (0: at once), TIMES times each."""
    script = ""
    for delay in delays:
        script += (f'label d{delay}\ncall 128 str "0000,0000,0000,0000,{file}"\n' + (f"sleep {delay}\n" if delay else "") +
                   f"call 129 none\nloop {times - 1} d{delay}\n")
    return script + "children\ncall 130 none expect int 0\n"


def settled_sockets(pid):
    """The program's sockets once they no longer change."""
    return harness.settled(lambda: sum(1 for t in harness.descriptors(pid) if t.startswith("socket:")),
                           lambda a, b: a == b)


def measured_at(ctx, mark):
    """The script's lines that stop it at mark until its sockets are counted."""
    go = "Z:" + os.path.join(os.path.abspath(ctx.folder()), mark + ".go")  # Wine takes / too
    return f'log {mark}\nwait file "{go}" 60000\n'


def run_measuring_sockets(ctx, script, marks, **kwargs):
    """Runs script, which holds measured_at(ctx, MARK) for each mark; returns the run and
    the program's settled sockets at each mark reached (a mark missing fails the check)."""
    folder = ctx.folder()
    journal = os.path.join(folder, "aru-journal.txt")
    result, sockets = {}, {}
    shutil.rmtree(folder, ignore_errors=True)  # no journal of an earlier run to read

    def play():
        try:
            result["run"] = ctx.run(script, **kwargs)
        except Exception as error:  # noqa: BLE001 (raised again below)
            result["error"] = error

    player = threading.Thread(target=play)
    player.start()
    deadline = time.time() + kwargs.get("timeout", 120)
    for mark in marks:
        pid = harness.program_pid(folder) if harness.wait_for_line(journal, "log " + mark, player,
                                                                    deadline - time.time()) else None
        if pid is None:
            break
        try:
            sockets[mark] = settled_sockets(pid)
        except FileNotFoundError:  # the program ended meanwhile
            break
        open(os.path.join(folder, mark + ".go"), "w").close()
    player.join()
    if "error" in result:
        raise result["error"]
    return result["run"], sockets


@scenario
def movie_skipped_at_once_and_soon_after(ctx):
    # A player who skips a movie the moment it starts: a stop before the graph has
    # finished starting must neither hang nor crash the game, nor leave anything behind
    # (Wine 8 kept a GStreamer pipeline, two sockets, of many such movies). 120 skips in
    # one run, after a first movie that sets up what stays for the program's life.
    delays, times = (0, 1, 3, 10), 30
    script = ('call 128 str "0000,0000,0000,0000,long.avi"\ncall 129 none\n' + measured_at(ctx, "settled") +
              skip_script("long.avi", delays, times) + measured_at(ctx, "skipped") + "quit\n")
    run, sockets = run_measuring_sockets(ctx, script, ("settled", "skipped"), files={"long.avi": LONG_BLUE},
                                         timeout=240)
    check_clean(run)
    words = [t for t in status_words(run) if t.startswith("call ")]
    check_equal(words, ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1"] * (len(delays) * times + 1),
                "each movie told started and stopped")
    check_equal(shown_at_stops(run), ["shown 1"] * (len(delays) * times + 1),
                "the picture at each stop the engine heard (before anything is done out of sight)")
    check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], ["children end"],
                "no video window left")
    # A pipeline or two of noise is let through; Wine 8 without the finishing kept one a skip.
    check(len(sockets) == 2 and sockets["skipped"] <= sockets["settled"] + 4,
          f"the program's sockets after the first movie and after the skips: {sockets}")


def near(colour, expected, tolerance=24):
    """Colours compared channel by channel: a lossy codec does not give the exact one."""
    a, b = int(colour, 16), int(expected, 16)
    return all(abs((a >> s & 0xFF) - (b >> s & 0xFF)) <= tolerance for s in (16, 8, 0))


@scenario
def mpeg_movie_from_another_encoder(ctx):
    # An MPEG-1 program stream with Layer II sound (tools/make_clips.sh), 320 x 240
    # placed at (100, 50): played through the host functions, polled to its end and
    # stopped; then played again and skipped half a second in, eight times, every other
    # time under a name ending in .avi (what is done before a stop goes by the file's
    # header, not its name: the seek that helps Wine 8 with an AVI file hangs it here).
    play = 'call 128 str "0100,0050,0320,0240,{}"\ncall 130 none expect int 1\n'
    skips = [play.format(("green.mpg", "mpeg.avi")[i % 2]) + f"sleep {400 + 50 * i}\ncall 129 none" for i in range(8)]
    run = ctx.run(play.format("green.mpg") + "children\nwait host 130 none is int 0 15000\nlog completed\npixel 260 170\n"
                  "pixel 20 20\ncall 129 none\nchildren\n" + "\n".join(skips) + "\nchildren\ncall 130 none expect int 0\nquit\n",
                  files={"green.mpg": GREEN_MPG, "mpeg.avi": GREEN_MPG}, timeout=120)
    check_clean(run)
    check_equal(status_words(run), ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1", "children 1"] +
                ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1", "children 1"] * 8,
                "display-status words")
    texts = run.texts()
    # Under Wine 8 the last one may still go on to its end, unseen.
    check_equal([t for t in texts if t.startswith("child visible=1") or t == "children end"],
                ["child visible=1 rect=100,50,420,290 style=0x56000000", "children end", "children end", "children end"],
                "the video window placed, none shown after the stops")
    inside = [t.split()[3] for t in texts if t.startswith("pixel 260 170 ")]
    check(len(inside) == 1 and near(inside[0], "00C000"), f"the last picture stays after the end: {inside}")
    outside = [t.split()[3] for t in texts if t.startswith("pixel 20 20 ")]
    check(len(outside) == 1 and not near(outside[0], "00C000"), f"nothing of it outside its place: {outside}")


def movie_windows(run):
    """Top-level windows of the program other than its own (the main window, the input
    method's): what the movies left, after each toplevels command."""
    lists, current = [], []
    for t in run.texts():
        if t == "toplevels end":
            lists.append(current)
            current = []
        elif t.startswith("toplevel "):
            visible, name = t.split(" ", 2)[1:]
            if name != "KIRELO" and not name.endswith("IME"):
                current.append(visible)
    return lists


@scenario
def movies_on_the_windows_path_and_under_wine(ctx):
    # The switch of the tests (KIRELO_MOVIES=windows) builds the graph as on Windows; by
    # default, under Wine, the player keeps its renderer, whose window stays hidden
    # after each stop. Each way: a clip to its end, sound alone (which a null sound
    # device may end at once), the long clip skipped (under Wine at once); under Wine the MPEG
    # movie skipped while it plays (Wine 10 crashes on it with the renderer RenderFile
    # picks, even played to its end: the reason every Wine keeps the classic one).
    clip = ('call 128 str "0100,0050,0320,0240,clip.avi"\ncall 130 none expect int 1\nchildren\n'
            "wait pixel 260 170 FF0000\nwait host 130 none is int 0 10000\ncall 129 none\ntoplevels\n"
            'call 128 str "0000,0000,0000,0000,sound.wav"\nwait host 130 none is int 0 10000\ncall 129 none\n')
    mpeg = ('call 128 str "0000,0000,0000,0000,green.mpg"\ncall 130 none expect int 1\n'
            "sleep 1200\npixel 320 240\ncall 129 none\n")
    # Stopped at once on the Windows path, Wine 8 can hang (without the kept clock).
    skip = 'call 128 str "0000,0000,0000,0000,long.avi"\n{wait}call 129 none\nchildren\ntoplevels\nquit\n'
    files = {"clip.avi": TWO_SECONDS_RED, "sound.wav": avi.silent_wave(0.5), "green.mpg": GREEN_MPG, "long.avi": LONG_BLUE}
    started, stopped = "call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1"
    for path, env, movies, left in (("windows", {"KIRELO_MOVIES": "windows"},
                                     clip + skip.format(wait="wait pixel 320 240 0000FF\n"), []),
                                    ("wine", {}, clip + mpeg + skip.format(wait=""), ["visible=0"])):
        run = ctx.run(movies, env=env, files=files, timeout=120)
        check_clean(run)
        check_equal(status_words(run), [started, stopped, "children 1", started, stopped] +
                    [started, stopped, "children 1"] * (2 if mpeg in movies else 1), path + ": status words")
        check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"],
                    ["child visible=1 rect=100,50,420,290 style=0x56000000", "children end", "children end"],
                    path + ": the video window")
        shown = [t.split()[3] for t in run.texts() if t.startswith("pixel 320 240 ")]
        check(shown == [] if mpeg not in movies else len(shown) == 1 and near(shown[0], "00C000"),
              f"{path}: the MPEG movie shown: {shown}")
        check_equal(movie_windows(run), [left, left], path + ": windows the movies left")


@scenario
def return_to_title_while_the_script_polls_its_movie(ctx):
    # The player returns to the title while the script and a second thread of it poll the
    # movie it plays (host function 130, a request the window answers): each time the
    # title comes, the movie stops with the old script (the engine told 1 first) and the
    # new one finds none. Also with an engine whose stop waits for its threads without
    # answering messages (ARU_STOP_WAITS): no request may wait for the window then.
    runs = 5
    script = (f"ifatleast 101 {runs} goto done\naddvar 101 1\ncall 130 none expect int 0\n"
              'call 128 str "0000,0000,0000,0000,long.avi"\nlog playing\npost 40300 1\n'
              # Polls during the stop answer 0 at once: the stop ends the wait that follows.
              "label poll\ncall 130 none\nloop 3000 poll\nwait var 999 int 1 30000\nlog the title never came\nquit\n"
              "label done\ncall 130 none expect int 0\nchildren\nquit\n")
    watch = 'wait line "log playing"\nlabel w\ncall 130 none\nloop 20000 w\n'
    movie = ["ARU_ChangeDisplayStatus 0x2", "ARU_ChangeDisplayStatus 0x1", "ARU_StopScript"]
    for env in ({}, {"ARU_STOP_WAITS": "1"}):
        run = ctx.run(script, watch=watch, env=env, files={"long.avi": LONG_BLUE}, timeout=180)
        check_clean(run)
        check("log the title never came" not in run.texts(), f"{env}: a return to the title was dropped")
        lifecycle = [c for c in run.calls() if c.startswith(("ARU_ChangeDisplayStatus", "ARU_StopScript",
                                                              "ARU_StartScript"))]
        check_equal(lifecycle, ["ARU_StartScript SYSTEM.ARU"] + (movie + ["ARU_StartScript SYSTEM.ARU"]) * runs +
                    ["ARU_StopScript"], f"{env}: the movie stopped with each script")
        check_equal([t for t in run.texts() if t.startswith("child ") or t == "children end"], ["children end"],
                    f"{env}: no video window left")


def shown_at_stops(run):
    """How many video windows showed when the engine heard each stop."""
    texts = run.texts()
    stops = [i for i, t in enumerate(texts) if t == "call ARU_ChangeDisplayStatus 0x1"]
    return [next((t for t in texts[i + 1:i + 4] if t.startswith("shown ")), None) for i in stops]


def shipped_script(file, skips):
    """FILE played to its end (seen by polling), then skipped at once and 1, 3, 10 and
    500 ms after its start, SKIPS times each, then played again and the game closed."""
    play = f'call 128 str "0000,0000,0000,0000,{file}"\n'
    script = play + "call 130 none expect int 1\nwait host 130 none is int 0 20000\nlog completed\ncall 129 none\n"
    for delay in (0, 1, 3, 10, 500):
        script += (f"label d{delay}\n" + play + (f"sleep {delay}\n" if delay else "") +
                   f"call 129 none\nloop {skips - 1} d{delay}\n")
    return script + "children\n" + play + "log closing\nquit\n"


@scenario
def movies_as_games_ship_them(ctx):
    # AVI with Cinepak pictures and PCM sound, MPEG-1 with Layer II sound: each played to
    # its end, skipped at once and soon after many times, and the game closed while it
    # plays; with the sound server and without one. No hang, no crash, a clean exit; the
    # engine hears each stop while the picture still shows (before anything is done out
    # of sight), and nothing is left on the game.
    skips = 2
    for sound, env in SOUND:
        for file, data in (("cinepak.avi", CINEPAK_AVI), ("green.mpg", GREEN_MPG)):
            what = f"{file} {sound}"
            run = ctx.run(shipped_script(file, skips), env=env, files={file: data}, timeout=180)
            check_clean(run)
            texts = run.texts()
            check("log completed" in texts and "log closing" in texts, f"{what}: played to its end, then on")
            plays = 1 + 5 * skips
            words = [t for t in status_words(run) if t.startswith("call ")]
            check_equal(words, ["call ARU_ChangeDisplayStatus 0x2", "call ARU_ChangeDisplayStatus 0x1"] * plays +
                        ["call ARU_ChangeDisplayStatus 0x2"], f"{what}: each movie told started and stopped")
            check_equal(shown_at_stops(run), ["shown 1"] * plays, f"{what}: the picture at each stop the engine heard")
            # Under Wine 8 the last one may still go on to its end, unseen.
            check_equal([t for t in texts if t.startswith("child visible=1") or t == "children end"], ["children end"],
                        f"{what}: no video window shown after the skips")
            check_equal(run.calls()[-2:], ["ARU_StopScript", "ARU_Finalize"], f"{what}: closed during the movie")
            check(texts[-1] == "detach", f"{what}: the process ended by itself: {texts[-3:]}")
