#!/usr/bin/env python3
"""The soak's judgement on fixtures: what it must fail on (a save file held open, a
descriptor leaked, a save lost, a damaged file, a movie's cost, memory that rounds
without movies grew) and what it must let pass (what rounds with movies grew)."""
import os
import struct
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import savefmt  # noqa: E402
import soak  # noqa: E402

GOOD = {"round 100": {"rss": 50000, "fds": 32}, "rounds done": {"rss": 53500, "fds": 33},
        "movies alone done": {"rss": 54800, "fds": 33}, "quiet rounds done": {"rss": 54840, "fds": 33}, "held": []}


def figures(**changes):
    """The good figures with some readings changed: name=(rss, fds) or held=[...]."""
    out = {k: dict(v) if isinstance(v, dict) else v for k, v in GOOD.items()}
    for name, value in changes.items():
        key = {"first": "round 100", "end": "rounds done", "alone": "movies alone done",
               "quiet": "quiet rounds done"}.get(name, name)
        out[key] = value if name == "held" else {"rss": value[0], "fds": value[1]}
    return out


class Judgement(unittest.TestCase):
    def failures(self, figs, judge_memory=True, wine="8"):
        return soak.judge(figs, 100, 500, 1000, judge_memory, wine)[1]

    def test_good_figures_pass(self):
        self.assertEqual(self.failures(figures()), [])

    def test_what_fails(self):
        cases = [
            ("a descriptor a round", figures(quiet=(54840, 32 + 2900)), "open descriptors grew from 32 to 2932"),
            ("a save file held open", figures(held=["/x/KIRE0003.SAV"]), "save files left open: ['/x/KIRE0003.SAV']"),
            # 10 kB a movie alone: over the ceiling.
            ("a movie's cost", figures(alone=(53500 + 5000, 33), quiet=(53500 + 5040, 33)),
             "a movie alone cost 10.0 kB, more than 6.0 kB"),
            # 2 kB a round without movies: a host leak in saves, loads or dialogs.
            ("memory of rounds without movies", figures(quiet=(54800 + 2048, 33)),
             "the rounds without movies grew the memory by 2.05 kB a round, more than 0.5 kB"),
        ]
        for what, figs, failure in cases:
            with self.subTest(what):
                self.assertEqual(self.failures(figs), [failure])

    def test_each_wine_has_its_movie_ceiling(self):
        # 10 kB a movie passes under Wine 10, which keeps more of a skipped movie; 13 kB
        # fails there, and 10 kB fails under Wine 8.
        cases = [("8", 5000, ["a movie alone cost 10.0 kB, more than 6.0 kB"]), ("10", 5000, []),
                 ("10", 6500, ["a movie alone cost 13.0 kB, more than 12.0 kB"])]
        for wine, growth, expected in cases:
            with self.subTest(wine=wine, growth=growth):
                figs = figures(alone=(53500 + growth, 33), quiet=(53500 + growth + 40, 33))
                self.assertEqual(self.failures(figs, wine=wine), expected)

    def test_memory_is_judged_only_when_asked(self):
        self.assertEqual(self.failures(figures(alone=(70000, 33), quiet=(80000, 33)), judge_memory=False), [])

    def test_the_rounds_with_movies_are_measured_not_judged(self):
        # What Wine keeps of their movies is in it: 10 MB over 1900 rounds passes.
        self.assertEqual(self.failures(figures(end=(60000, 33), alone=(61300, 33), quiet=(61340, 33))), [])

    def test_a_few_descriptors_more_pass(self):
        self.assertEqual(self.failures(figures(quiet=(54840, 32 + soak.DESCRIPTOR_MARGIN))), [])


class HeldFiles(unittest.TestCase):
    def test_descriptors_of_files_counted_apart_from_pipes(self):
        before = soak.sample(os.getpid())
        r, w = os.pipe()
        with open(__file__):
            after = soak.sample(os.getpid())
        os.close(r)
        os.close(w)
        self.assertEqual((after["fds"] - before["fds"], after["other"] - before["other"]), (1, 2))

    def test_a_file_held_in_a_folder_reached_through_a_link(self):
        with tempfile.TemporaryDirectory() as tmp:
            real = os.path.join(tmp, "real")
            os.makedirs(real)
            link = os.path.join(tmp, "Documents")
            os.symlink(real, link)
            path = os.path.join(link, "KIRE0003.SAV")
            with open(path, "wb") as held:
                held.write(b"x")
                held.flush()
                self.assertEqual(soak.held_save_files([os.getpid()], link), [os.path.realpath(path)])
            self.assertEqual(soak.held_save_files([os.getpid()], link), [])


def slot(round_number):
    return savefmt.slot_file(savefmt.pack([3, 4, round_number] + [0] * 5117))


class SaveFiles(unittest.TestCase):
    """A save folder as 30 rounds leave it: slot 3 holds round 29, the autosaves 10-29."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.folder = self.tmp.name
        picture = bytes(54) + savefmt.thumbnail_pixels()
        files = {"KIRELO.ID": struct.pack("<4i", 40030, 40010, 40020, 16),
                 "KIRESYS.SAV": savefmt.system_file(savefmt.pack([1] * 256)),
                 "KIRESUB.SAV": savefmt.sub_file(savefmt.pack([2] * 4096)),
                 "KIRE0003.SAV": slot(29), "KIRE0003.BMP": picture}
        for k in range(20):
            files[f"KIRE{1000 + k:04d}.SAV"] = slot(10 + k)
            files[f"KIRE{1000 + k:04d}.BMP"] = picture
        for name, data in files.items():
            self.write(name, data)

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(data)

    def test_the_saves_of_the_last_rounds_pass(self):
        names, problems, lost = soak.check_save_files(self.folder, 30)
        self.assertEqual((len(names), problems, lost), (45, [], []))

    def test_a_manual_save_lost(self):
        self.write("KIRE0003.SAV", slot(28))
        self.assertEqual(soak.check_save_files(self.folder, 30)[1:],
                         ([], ["KIRE0003.SAV holds round 28, not the last round 29"]))

    def test_an_autosave_lost(self):
        self.write("KIRE1007.SAV", slot(7))  # round 17's autosave never replaced round 7's
        expected = [7] + [r for r in range(10, 30) if r != 17]
        self.assertEqual(soak.check_save_files(self.folder, 30)[1:],
                         ([], [f"the autosaves hold rounds {expected}, not {list(range(10, 30))}"]))

    def test_damaged_and_left_over_files(self):
        self.write("KIRE1004.BMP", bytes(54) + bytes(48000))
        self.write("KIRE0003.SAV.tmp", b"")
        self.assertEqual(soak.check_save_files(self.folder, 30)[1], ["KIRE0003.SAV.tmp", "KIRE1004.BMP"])

    def test_fewer_rounds_than_autosaves(self):
        for k in range(5, 20):
            os.remove(os.path.join(self.folder, f"KIRE{1000 + k:04d}.SAV"))
        for k in range(5):
            self.write(f"KIRE{1000 + k:04d}.SAV", slot(k))
        self.write("KIRE0003.SAV", slot(4))
        self.assertEqual(soak.check_save_files(self.folder, 5)[1:], ([], []))


if __name__ == "__main__":
    unittest.main()
