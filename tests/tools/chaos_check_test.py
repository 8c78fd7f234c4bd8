#!/usr/bin/env python3
"""The randomized engine's checker on fixtures: a small journal of one program run and
the save folder it left, whole, and then with one fault each, which the checker must
report as a broken promise of its number."""
import os
import shutil
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "chaos"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import check  # noqa: E402
import savefmt  # noqa: E402

WINDOW, SCRIPT, PLAYER, OTHER, ANSWERER = 11, 22, 33, 44, 55
SLOT = savefmt.pack([4, 1] + [0] * 5118)
SYSTEM = savefmt.pack([7] * 256)
SUB = savefmt.pack([9] * 4096)


def handed_out(first, count, packed, month=0, week=0):
    """The engine's journal line of a block it handed out."""
    crc = zlib.crc32(packed)
    return (f"v {first} {count} 0 len={len(packed)} rep={len(packed)} eff={len(packed)} crc={crc:08x} "
            f"ecrc={crc:08x} entries={count} b0=1 m={month} w={week}")


def system_written():
    return [(WINDOW, handed_out(0, 256, SYSTEM)), (WINDOW, handed_out(256, 4096, SUB))]


def start():
    return [(WINDOW, "e StartScript SYSTEM.ARU"), (SCRIPT, "script begin 1"), (WINDOW, "d StartScript")]


def journal(restart_writes=True, end_writes=True, dropped_load=None, more=(), before_close=()):
    """A run: the script reads the system data and saves slot 3; a restart; the close.
    dropped_load: the player's load of slot 3 is not carried out while the script's
    thread waits for that host function (an index), before the restart."""
    lines = [(WINDOW, "attach seed=1"), (WINDOW, "e Initialize 48 20480"), (WINDOW, "init ok threads=1")]
    lines += start()
    lines += [(SCRIPT, "h 0 none"), (SCRIPT, "r 0 int 3"),
              (SCRIPT, "h 10 int 3"), (SCRIPT, "e Suspend"), (SCRIPT, handed_out(4352, 5120, SLOT, 4, 1)),
              (SCRIPT, "snap 0 size=921654 tint=7"), (SCRIPT, "e Resume"), (SCRIPT, "d Resume"),
              (SCRIPT, "r 10 int 0")]
    if dropped_load is not None:
        lines += [(PLAYER, "p 40103 0 marker=1"), (SCRIPT, f"h {dropped_load} int 100"), (WINDOW, "marker 1"),
                  (SCRIPT, f"r {dropped_load} int 0")]
    lines += list(more)
    lines += (system_written() if restart_writes else []) + [(WINDOW, "e StopScript"), (WINDOW, "d StopScript")]
    lines += start() + list(before_close)
    lines += (system_written() if end_writes else []) + [(WINDOW, "e StopScript"), (WINDOW, "d StopScript"),
                                                         (WINDOW, "e Finalize"), (WINDOW, "d Finalize"),
                                                         (WINDOW, "detach")]
    return "".join(f"{seq} {tid} {text}\n" for seq, (tid, text) in enumerate(lines, 1))


def folder_files():
    """The save folder the run above leaves."""
    return {"KIRE0003.SAV": savefmt.slot_file(SLOT), "KIRE0003.BMP": picture(7),
            "KIRESYS.SAV": savefmt.system_file(SYSTEM), "KIRESUB.SAV": savefmt.sub_file(SUB)}


def picture(tint):
    header = bytearray(54)
    header[0:2] = b"BM"
    header[18:26] = (160).to_bytes(4, "little") + (100).to_bytes(4, "little")
    return bytes(header) + check.thumbnail(tint)


def menu_saves_around_a_dialog():
    """The player's save of slot 5 waits for a script's save; meanwhile a script's thread
    asks for names and the dialog opens within the wait, and its loop runs the save's
    marker and the player's next save, of slot 6. Both saves come after the dialog, the
    first one first. Returns the journal's lines and the files they add."""
    five, six = savefmt.pack([5, 5] + [0] * 5118), savefmt.pack([6, 6] + [0] * 5118)
    lines = [(PLAYER, "p 40205 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (WINDOW, "marker 1"), (PLAYER, "p 40206 0 marker=2"), (SCRIPT, "r 15 int 0")]
    for tint, block in ((5, five), (6, six)):
        lines += [(WINDOW, "e Suspend"), (WINDOW, handed_out(4352, 5120, block, tint, tint).replace(" 0 len", " 1 len")),
                  (WINDOW, f"snap 1 size=921654 tint={tint}"), (WINDOW, "e Resume"), (WINDOW, "d Resume")]
    lines.append((WINDOW, "marker 2"))
    files = {"KIRE0005.SAV": savefmt.slot_file(five), "KIRE0005.BMP": picture(5),
             "KIRE0006.SAV": savefmt.slot_file(six), "KIRE0006.BMP": picture(6)}
    return lines, files


def menu_block(n):
    """The variables of the player's save of slot n in the dialog fixtures."""
    return savefmt.pack([n, n] + [0] * 5118)


def menu_saved(n):
    """The window's thread saving the player's save of slot n."""
    block = handed_out(4352, 5120, menu_block(n), n, n).replace(" 0 len", " 1 len")
    return [(WINDOW, "e Suspend"), (WINDOW, block), (WINDOW, f"snap 1 size=921654 tint={n}"), (WINDOW, "e Resume"),
            (WINDOW, "d Resume")]


def menu_files(*slots):
    """The files the player's saves of those slots leave."""
    files = {}
    for n in slots:
        files[f"KIRE{n:04d}.SAV"], files[f"KIRE{n:04d}.BMP"] = savefmt.slot_file(menu_block(n)), picture(n)
    return files


def a_menu_save_beneath_a_nested_dialog():
    """Another thread's name dialog is open throughout. The player's save of slot 5 waits
    for a script's save; a second dialog opens within the wait, its loop runs the save's
    marker and the player's save of slot 6. Once that dialog has ended, the save of slot
    5 goes on before the outer dialog's loop takes the player's save of slot 7."""
    lines = [(OTHER, "h 15 int 200"), (WINDOW, handed_out(200, 1, b"y")),
             (PLAYER, "p 40205 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (WINDOW, "marker 1"), (PLAYER, "p 40206 0 marker=2")] + menu_saved(6) + [
             (WINDOW, "marker 2"), (SCRIPT, "r 15 int 0"), (PLAYER, "p 40207 0 marker=3")] + menu_saved(5) + menu_saved(7) + [
             (WINDOW, "marker 3"), (OTHER, "r 15 int 0")]
    return lines, menu_files(5, 6, 7)


def a_menu_save_beneath_two_dialogs_in_turn():
    """The player's save of slot 5 waits for a script's save; a name dialog opens within
    the wait and runs its marker. Once it has ended, another thread's dialog opens within
    the same wait, and its loop runs the player's save of slot 6. Slot 5 is saved last."""
    lines = [(PLAYER, "p 40205 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (WINDOW, "marker 1"), (SCRIPT, "r 15 int 0"),
             (OTHER, "h 15 int 200"), (WINDOW, handed_out(200, 1, b"y")), (PLAYER, "p 40206 0 marker=2")] + menu_saved(6) + [
             (WINDOW, "marker 2")] + menu_saved(5) + [(OTHER, "r 15 int 0")]
    return lines, menu_files(5, 6)


def a_menu_save_beneath_nested_dialogs():
    """The player's save of slot 5 waits for a script's save; a name dialog opens within
    the wait and another one within that one's loop, which runs the save's marker. The
    inner dialog ends; the outer one's loop runs the player's save of slot 6. Slot 5 is
    saved once the outer one has ended too."""
    lines = [(PLAYER, "p 40205 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (OTHER, "h 15 int 200"), (WINDOW, handed_out(200, 1, b"y")), (WINDOW, "marker 1"),
             (OTHER, "r 15 int 0"), (PLAYER, "p 40206 0 marker=2")] + menu_saved(6) + [
             (WINDOW, "marker 2"), (SCRIPT, "r 15 int 0")] + menu_saved(5)
    return lines, menu_files(5, 6)


def a_menu_save_within_a_dialog_asked_before_it():
    """Another thread asks for names just before the player's save of slot 5 is posted:
    the window answers that request first, and the dialog's loop runs the save, which
    waits for a script's save; a second dialog opens within the wait and runs its marker.
    Once the second has ended, the save of slot 5 goes on before the first dialog's loop
    takes the player's save of slot 6."""
    lines = [(OTHER, "h 15 int 200"), (PLAYER, "p 40205 0 marker=1"), (WINDOW, handed_out(200, 1, b"y")),
             (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")), (WINDOW, "marker 1"),
             (SCRIPT, "r 15 int 0"), (PLAYER, "p 40206 0 marker=2")] + menu_saved(5) + menu_saved(6) + [
             (WINDOW, "marker 2"), (OTHER, "r 15 int 0")]
    return lines, menu_files(5, 6)


def a_menu_save_beneath_a_dialog_answered():
    """The player's save of slot 5 waits beneath a name dialog. The player answers the
    dialog and asks for a save of slot 6; the dialog ends at the press, the save of slot 5
    goes on at once, before the asking thread hears back, and then slot 6 is saved."""
    lines = [(PLAYER, "p 40205 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (WINDOW, "marker 1"), (ANSWERER, "b name ok"), (PLAYER, "p 40206 0 marker=2")] + menu_saved(5) + [
             (SCRIPT, "r 15 int 0")] + menu_saved(6) + [(WINDOW, "marker 2")]
    return lines, menu_files(5, 6)


def a_menu_save_started_within_a_dialog():
    """The player's save of slot 5 waits in the queue while another thread's name dialog
    opens; that dialog's loop starts it (its start marker), and it waits for a script's
    save. A second dialog opens within the wait and runs its marker. The player answers
    the second dialog and asks for a save of slot 6: the save of slot 5 goes on at the
    press, in the first dialog's loop, and that loop then runs the save of slot 6."""
    lines = [(PLAYER, "p 40205 0 marker=2 start=1"), (OTHER, "h 15 int 200"), (WINDOW, handed_out(200, 1, b"y")),
             (WINDOW, "marker 1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")), (WINDOW, "marker 2"),
             (ANSWERER, "b name ok"), (PLAYER, "p 40206 0 marker=4 start=3")] + menu_saved(5) + [
             (SCRIPT, "r 15 int 0"), (WINDOW, "marker 3")] + menu_saved(6) + [(WINDOW, "marker 4"), (OTHER, "r 15 int 0")]
    return lines, menu_files(5, 6)


def a_menu_save_within_a_dialog_answered_after_it_started():
    """The player's save of slot 5 waits beneath a name dialog. The answerer journals its
    press of the dialog, but the player's save of slot 6 reaches the window first: the
    dialog's loop starts it (its start marker) and it is saved there. Then the press ends
    the dialog, and the save of slot 5 goes on."""
    lines = [(PLAYER, "p 40205 0 marker=2 start=1"), (WINDOW, "marker 1"), (SCRIPT, "h 15 int 100"),
             (WINDOW, handed_out(100, 1, b"x")), (WINDOW, "marker 2"), (ANSWERER, "b name cancel"),
             (PLAYER, "p 40206 0 marker=4 start=3"), (WINDOW, "marker 3")] + menu_saved(6) + [
             (WINDOW, "marker 4")] + menu_saved(5) + [(SCRIPT, "r 15 int 0")]
    return lines, menu_files(5, 6)


def a_failed_menu_save_beneath_a_dialog_and_the_close():
    """The player's save of slot 5 wrote nothing; before its box is answered a name
    dialog opens above it, and the player closes the game: the box ends with the window."""
    lines = [(PLAYER, "p 40205 0 marker=1"), (WINDOW, "e Suspend"), (WINDOW, "v 4352 5120 1 none"),
             (WINDOW, "e Resume"), (WINDOW, "d Resume"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
             (WINDOW, "marker 1"), (PLAYER, "p close 0")]
    return lines


class Checker(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="chaos-check-")

    def tearDown(self):
        shutil.rmtree(self.work)

    def broken(self, text, files):
        """The promises the checker finds broken, by number, for that journal and folder."""
        path = os.path.join(self.work, "journal.txt")
        with open(path, "w") as f:
            f.write(text)
        folder = os.path.join(self.work, "saves")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        checker = check.Checker()
        checker.run(0, path, 0, folder, True)
        return [int(f.split("promise ")[1].split(":")[0]) for f in checker.failures], checker.failures

    def check_two_saves(self, fixture, a, b):
        """The fixture's run keeps every promise; with the files of slots a and b swapped,
        each breaks promise 1."""
        lines, files = fixture()
        self.assertEqual(self.broken(journal(more=lines), dict(folder_files(), **files)), ([], []))
        swapped = dict(folder_files(), **files)
        swapped[f"KIRE{a:04d}.SAV"], swapped[f"KIRE{b:04d}.SAV"] = files[f"KIRE{b:04d}.SAV"], files[f"KIRE{a:04d}.SAV"]
        numbers, failures = self.broken(journal(more=lines), swapped)
        self.assertEqual(numbers, [1, 1], failures)

    def test_a_whole_run_keeps_every_promise(self):
        self.assertEqual(self.broken(journal(), folder_files()), ([], []))

    def test_a_load_is_refused_only_from_within_the_name_dialog(self):
        # Stopping the script then would wait for the thread that waits for the dialog;
        # a movie's request under way is waited for instead.
        self.assertEqual(self.broken(journal(dropped_load=15), folder_files()), ([], []))
        numbers, failures = self.broken(journal(dropped_load=130), folder_files())
        self.assertEqual(numbers, [1], failures)

    def test_a_load_refused_in_a_name_dialog_left_open_until_the_close(self):
        # Its marker came back within the dialog and none came after it: the command is
        # settled at the close, whose stop of the script is no restart for it.
        refused = [(PLAYER, "p 40104 0 marker=1"), (SCRIPT, "h 15 int 100"), (WINDOW, handed_out(100, 1, b"x")),
                   (WINDOW, "marker 1"), (SCRIPT, "r 15 int 0")]
        self.assertEqual(self.broken(journal(before_close=refused), folder_files()), ([], []))
        restarted = refused + [(WINDOW, "e StopScript"), (WINDOW, "d StopScript")] + start()
        numbers, failures = self.broken(journal(before_close=restarted), folder_files())
        self.assertEqual(numbers, [1], failures)

    def test_a_restart_asked_earlier_carried_out_within_a_load(self):
        # The script asked for the title again and again; the restarts come one after
        # the other, the last while the player's load of a slot with no save is under
        # way. The run's own restart has no request before it: with one request fewer,
        # a restart is left that only the load can have made.
        def asked(times):
            return [(SCRIPT, "h 13 int -1"), (SCRIPT, "r 13 int 0")] * times + [
                (WINDOW, "e StopScript"), (WINDOW, "d StopScript")] + start() + [
                (PLAYER, "p 40104 0 marker=1"), (WINDOW, "e StopScript"), (WINDOW, "d StopScript")] + start() + [
                (WINDOW, "marker 1")]
        self.assertEqual(self.broken(journal(before_close=asked(3)), folder_files()), ([], []))
        numbers, failures = self.broken(journal(before_close=asked(2)), folder_files())
        self.assertEqual(numbers, [1], failures)

    def test_a_script_save_ignored_before_a_restart(self):
        # The restart takes the script once the last save before it has ended, a moment
        # the journal does not show: a script's save ignored after that is excused, one
        # ignored before a later save went through is not.
        dropped = [(SCRIPT, "h 10 int 7"), (SCRIPT, "r 10 int -1")]
        self.assertEqual(self.broken(journal(more=dropped), folder_files()), ([], []))
        eight = savefmt.pack([8, 8] + [0] * 5118)
        then_saved = dropped + [(SCRIPT, "h 10 int 8"), (SCRIPT, "e Suspend"), (SCRIPT, handed_out(4352, 5120, eight, 8, 8)),
                                (SCRIPT, "snap 0 size=921654 tint=8"), (SCRIPT, "e Resume"), (SCRIPT, "d Resume"),
                                (SCRIPT, "r 10 int 0")]
        files = dict(folder_files(), **{"KIRE0008.SAV": savefmt.slot_file(eight), "KIRE0008.BMP": picture(8)})
        numbers, failures = self.broken(journal(more=then_saved), files)
        self.assertEqual(numbers, [1], failures)

    def test_menu_saves_that_waited_beneath_a_name_dialog(self):
        lines, files = menu_saves_around_a_dialog()
        self.assertEqual(self.broken(journal(more=lines), dict(folder_files(), **files)), ([], []))
        # Slot 5 holding the second save's variables: the host wrote one over the other.
        swapped = dict(folder_files(), **files)
        swapped["KIRE0005.SAV"] = files["KIRE0006.SAV"]
        numbers, failures = self.broken(journal(more=lines), swapped)
        self.assertEqual(numbers, [1], failures)

    def test_a_menu_save_that_waited_beneath_a_nested_dialog(self):
        self.check_two_saves(a_menu_save_beneath_a_nested_dialog, 5, 7)

    def test_a_menu_save_beneath_two_dialogs_in_turn(self):
        self.check_two_saves(a_menu_save_beneath_two_dialogs_in_turn, 5, 6)

    def test_a_menu_save_beneath_nested_dialogs(self):
        lines, files = a_menu_save_beneath_nested_dialogs()
        self.assertEqual(self.broken(journal(more=lines), dict(folder_files(), **files)), ([], []))

    def test_a_menu_save_within_a_dialog_asked_before_it(self):
        self.check_two_saves(a_menu_save_within_a_dialog_asked_before_it, 5, 6)

    def test_a_menu_save_beneath_a_dialog_answered(self):
        self.check_two_saves(a_menu_save_beneath_a_dialog_answered, 5, 6)

    def test_a_menu_save_started_within_a_dialog(self):
        self.check_two_saves(a_menu_save_started_within_a_dialog, 5, 6)

    def test_a_menu_save_within_a_dialog_answered_after_it_started(self):
        self.check_two_saves(a_menu_save_within_a_dialog_answered_after_it_started, 5, 6)

    def test_a_failed_menu_save_must_be_told(self):
        # Its box unanswered: excused only when a dialog and then the close came above it.
        buried = a_failed_menu_save_beneath_a_dialog_and_the_close()
        self.assertEqual(self.broken(journal(before_close=buried), folder_files()), ([], []))
        numbers, failures = self.broken(journal(before_close=buried[:-1]), folder_files())
        self.assertEqual(numbers, [2], failures)
        told = buried[:5] + [(ANSWERER, "b エラー セーブデータを保存できませんでした -> ok")]
        self.assertEqual(self.broken(journal(before_close=told), folder_files()), ([], []))
        # One box journaled twice by the answerer (its window both times) is one box; two
        # windows are a box with no failed save of its own.
        def box(window):
            return (ANSWERER, f"b エラー セーブデータを保存できませんでした -> ok window={window}")
        twice = buried[:5] + [box("00db0098"), box("00db0098")]
        self.assertEqual(self.broken(journal(before_close=twice), folder_files()), ([], []))
        numbers, failures = self.broken(journal(before_close=buried[:5] + [box("00db0098"), box("00dc0098")]),
                                        folder_files())
        self.assertEqual(numbers, [2], failures)

    def test_each_fault_breaks_its_promise(self):
        whole = folder_files()
        cases = [
            ("a temporary file left over", journal(), dict(whole, **{"KIRE0003.SAV.tmp": b"x"}), 2),
            ("a slot file cut short", journal(), dict(whole, **{"KIRE0003.SAV": whole["KIRE0003.SAV"][:-100]}), 2),
            ("a save answered 0 with no file", journal(), {k: v for k, v in whole.items() if k != "KIRE0003.SAV"},
             1),
            ("a slot file of other variables", journal(),
             dict(whole, **{"KIRE0003.SAV": savefmt.slot_file(savefmt.pack([4, 1] + [5] * 5118))}), 1),
            ("a file no save wrote", journal(), dict(whole, **{"KIRE0004.SAV": whole["KIRE0003.SAV"]}), 2),
            ("the close writes no system data, the restart does", journal(end_writes=False), whole, 3),
        ]
        for what, text, files, promise in cases:
            with self.subTest(what):
                numbers, failures = self.broken(text, files)
                self.assertEqual(numbers, [promise], failures)


if __name__ == "__main__":
    unittest.main()
