"""The host's promises, checked after a chaos run against the engine's journals and the
save folder as each program run left it. It shares nothing with the host's code: the
files are read with tests/e2e/savefmt.py, and what the files must hold is modelled from
the journal (which blocks the engine handed out, which saves went through).

Promises:
 1. A save answered 0 (host function 10) or not reported as failed (a menu save) is in
    its slot file: the variables handed out for it, its thumbnail from its snapshot,
    its label through host function 12; a load hands the engine that slot's bytes.
 2. A save answered -1, or reported as failed, changed no file; no file is torn.
 3. What a stop writes, the next host function 0 hands back byte for byte; it answers
    other than 0 only where the engine gave no block or one not starting with 1.
 4. The host calls the engine in order, and its host functions answer the types the
    interface states (the engine checks both and journals violations).
 5. No deadlock, no crash: each run ends by itself, with exit code 0 when it was closed
    (-1 when the engine failed to initialise), nothing left open.
"""
import collections
import os
import re
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import savefmt  # noqa: E402

MANUAL = range(0, 50)
AUTOSAVES = range(1000, 1020)
SNAPSHOT_SIZE = 54 + 640 * 480 * 3


class Event:
    __slots__ = ("seq", "tid", "kind", "words", "text")

    def __init__(self, seq, tid, text):
        self.seq, self.tid, self.text = seq, tid, text
        self.words = text.split(" ")
        self.kind = self.words[0]

    def field(self, name):
        for w in self.words:
            if w.startswith(name + "="):
                return w[len(name) + 1:]
        return None

    def number(self, name):
        value = self.field(name)
        return None if value is None else int(value, 16) if name in ("crc", "ecrc") else int(value)


def read_journal(path):
    events = []
    if not os.path.exists(path):
        return events
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"^(\d+) (\d+) (.*)$", line.rstrip("\n"))
            if m:
                events.append(Event(int(m.group(1)), int(m.group(2)), m.group(3)))
    events.sort(key=lambda e: e.seq)
    return events


def unhex(text):
    """The bytes of a string the engine journaled in hex ("-" for the empty one)."""
    return b"" if text == "-" else bytes.fromhex(text)


def block_of(event):
    """What a 'v' line handed out: None for no block."""
    if event.words[4] == "none":
        return None
    return {"crc": event.number("crc"), "ecrc": event.number("ecrc"), "eff": event.number("eff"),
            "entries": event.number("entries"), "m": event.number("m"), "w": event.number("w"),
            "b0": event.number("b0")}


def expected_thumbnail(tint):
    rows = []
    for t in range(100):
        y = (479 - (83 + 4 * t)) & 255
        rows.append(b"".join(bytes([(4 * c) & 255, y, tint]) for c in range(160)))
    return b"".join(rows)


_thumbnails = {}


def thumbnail(tint):
    if tint not in _thumbnails:
        _thumbnails[tint] = expected_thumbnail(tint)
    return _thumbnails[tint]


def label_head(month, week):
    mark = "*" if month > 100 else " "
    shown = month - 100 if month > 100 else month
    return f"{shown:2d}月{week:2d}週{mark} "


class Model:
    """What the save folder must hold, from the saves and stops the journals show."""

    def __init__(self):
        self.system = None  # the block last written to KIRESYS.SAV
        self.sub = None
        self.slots = {}  # file number -> {"block", "tint", "order"}
        self.order = 0

    def autosave_target(self):
        missing = [n for n in AUTOSAVES if n not in self.slots]
        if missing:
            return missing[0]
        return min(AUTOSAVES, key=lambda n: self.slots[n]["order"])

    def autosave_at(self, position):
        """The file number at a position of the menu's autosave list, oldest first."""
        present = sorted((n for n in AUTOSAVES if n in self.slots), key=lambda n: self.slots[n]["order"])
        return present[position] if position < len(present) else None

    def save(self, number, block, tint):
        self.order += 1
        self.slots[number] = {"block": block, "tint": tint, "order": self.order}

    def newest_manual(self):
        manual = [n for n in MANUAL if n in self.slots]
        return max(manual, key=lambda n: self.slots[n]["order"]) if manual else -1


def menu_save_under_way(pending, deferred, dialogs_open):
    """The player's menu save a suspension on the window's thread belongs to. The marked
    command under way once its start marker has come: it runs in the innermost loop, and
    whatever waits beneath goes on only once it has returned. Else (no start marker yet,
    or none journaled) the oldest one still under way after its marker whose dialogs have
    all ended (it goes on as soon as the last has ended, before the loop beneath takes the
    next command); else the marked command under way (the loop of the dialog open runs
    it, above any that waits beneath a dialog), when the journal has no start markers;
    else the oldest one waiting beneath a dialog still open."""
    def unsaved(command):
        return 40200 <= command[0] <= 40249 and "saved" not in command[4]
    if pending and "started" in pending[4]:
        return pending if unsaved(pending) else None
    current = [pending] if pending and "start" not in pending[4] else []
    resumed = [c for c in deferred if not (c[4]["beneath"] & dialogs_open)]
    beneath = [c for c in deferred if c[4]["beneath"] & dialogs_open]
    for command in resumed + current + beneath:
        if unsaved(command):
            return command
    return None


def error_boxes_answered(events, failures_at):
    """When each error box was answered, a box once: the answerer has journaled one box
    (the same window) twice, with no failed save between to show a second one."""
    answered, last = [], {}
    for e in events:
        if e.kind != "b" or e.words[1] != "エラー":
            continue
        window = e.field("window")
        if window is not None and window in last and not any(last[window] < f < e.seq for f in failures_at):
            continue
        last[window] = e.seq
        answered.append(e.seq)
    return answered


class Checker:
    def __init__(self):
        self.model = Model()
        self.failures = []
        self.checked = collections.Counter()  # promise -> checks made
        self.ops = collections.Counter()      # what the engine and the player did
        self.outcomes = collections.Counter()  # what came of it
        self.loads = {}                       # thread -> the blocks its last host 1 handed over

    def fail(self, run, promise, text):
        self.failures.append(f"run {run}: promise {promise}: {text}")

    def check(self, run, promise, condition, text):
        self.checked[promise] += 1
        if not condition:
            self.fail(run, promise, text)

    # --- one program run --------------------------------------------------------------

    def run(self, number, journal, exit_code, folder_after, closed):
        events = read_journal(journal)
        if not events:
            self.fail(number, 5, f"no journal (exit code {exit_code})")
            return
        R = number
        init = [e for e in events if e.kind == "init"]
        window = next((e.tid for e in events if e.kind == "init" and e.words[1] == "ok"), None)
        init_failed = bool(init) and init[0].words[1] == "fail"
        script_tids = {e.tid for e in events if e.text.startswith("script begin")}
        for e in events:
            if e.kind == "violation":
                self.fail(R, 4, e.text)
        self.checked[4] += sum(1 for e in events if e.kind in ("e", "r"))

        # Promise 5: the run ended by itself.
        detached = any(e.kind == "detach" for e in events)
        expected_exit = 255 if init_failed else 0
        self.check(R, 5, exit_code == expected_exit and detached,
                   f"exit code {exit_code}, expected {expected_exit}" + ("" if detached else ", no detach: the "
                                                                        "process did not end by itself"))
        if init_failed:
            self.compare_folder(R, folder_after)
            return

        # Intervals when a save may rightly be ignored: another save's suspension, and
        # the restarts (the first start included) until ARU_StartScript has returned.
        # A restart takes the script at a moment the engine cannot see, once it has the
        # save lock: after every save before it has ended (its last ARU_Resume), and
        # not before the restart before it ended.
        suspensions, restarts = [], []
        open_suspension = {}
        last_resume = 0      # the end of the last suspension of any save
        restart_start = 0
        in_restart = True    # the first start
        for e in events:
            if e.text == "e Suspend":
                open_suspension[e.tid] = e.seq
            elif e.text == "d Resume":
                last_resume = e.seq
                if e.tid in open_suspension:
                    suspensions.append((e.tid, open_suspension.pop(e.tid), e.seq))
            elif e.tid == window and not in_restart and (e.text == "e StopScript" or e.words[:3] == ["v", "0", "256"]):
                restart_start = max(last_resume, restarts[-1][1] if restarts else 0)
                in_restart = True
            elif e.text == "d StartScript" and in_restart:
                restarts.append((restart_start, e.seq))
                in_restart = False
        for tid, start in open_suspension.items():
            if detached:
                self.fail(R, 4, f"ARU_Suspend at {start} on thread {tid} without its ARU_Resume")
            suspensions.append((tid, start, events[-1].seq))
        # A script's save takes the script before its ARU_Suspend, and holds SaveLock until
        # its call returns (its labels are made new after ARU_Resume): from its call to its
        # answer, other saves and the player's loads may rightly be ignored.
        open_save, lengthened = {}, []
        for e in events:
            if e.kind == "h" and e.words[1] == "10":
                open_save[e.tid] = e.seq
            elif e.kind == "r" and e.words[1] == "10" and e.tid in open_save:
                start = open_save.pop(e.tid)
                lengthened += [(t, start, e.seq) for t, a, b in suspensions if t == e.tid and start <= a <= e.seq]
        # The player's save takes the script once its command is handled, before its
        # ARU_Suspend: from the command's post on.
        save_posts = [e.seq for e in events if e.kind == "p" and e.words[1] != "marker" and e.words[1] != "close"
                      and 40200 <= int(e.words[1]) <= 40249]
        for t, a, b in suspensions:
            if t == window:
                posted = [p for p in save_posts if p < a]
                if posted:
                    lengthened.append((t, posted[-1], b))
        suspensions += lengthened
        if in_restart:
            restarts.append((restart_start, events[-1].seq))

        # The name dialog a script asked for (host function 15): a restart the player asks
        # for from within its loop is refused, since stopping the script would wait for the
        # thread that waits for the dialog. Nothing else refuses one: a restart waits for
        # the script's save under way and for its requests of the window.
        names_open, open_request = [], {}
        for e in events:
            if e.kind == "h" and e.words[1] == "15":
                open_request[e.tid] = e.seq
            elif e.kind == "r" and e.tid in open_request:
                names_open.append((open_request.pop(e.tid), e.seq))
        names_open += [(start, events[-1].seq) for start in open_request.values()]

        # From a close on (the question answered OK, or the script's exit request) the game
        # is ending: saves and loads are ignored.
        closing = [e.seq for e in events if (e.kind == "h" and e.words[1] == "2") or
                   (e.kind == "b" and e.words[1] == "終了確認" and "-> ok" in e.text)]
        end_start = min(closing) if closing else events[-1].seq + 1

        def busy(first, last, tid):
            """Whether a script's save during [first, last] may rightly be ignored."""
            return last >= end_start or \
                any(t != tid and a <= last and b >= first for t, a, b in suspensions) or \
                any(a <= last and b >= first for a, b in restarts)

        def refusal(first, last):
            """Why the player's command during [first, last] may rightly be refused (a load
            or a return to the title, or a save: only the game's end), or None."""
            if last >= end_start:
                return "the game closing"
            if any(a <= last and b >= first for a, b in names_open):
                return "the name dialog open"
            return None

        m = self.model
        calls = {}          # tid -> the host call under way: [index, argument, seq, facts]
        save = {}           # tid -> the save under way (between Suspend and Resume)
        saves_done = []     # (tid, suspension seq, end of its refresh seq or None)
        pending = None      # the player's marked command under way: [command, lparam, seq, marker, facts]
        # Marked commands whose marker came back in a name dialog opened after the command
        # was posted: they may still be under way (a save or a restart that waits for a
        # save of the script's answers the dialog's request, and the dialog's loop runs the
        # marker). They are settled at the next marker that comes with no dialog open.
        deferred = []
        names_asked = set()  # threads whose host function 15 is under way
        # Threads whose dialog the player has answered, and when: the dialog ends at the
        # press, before the asking thread hears back, and a save waiting beneath it goes
        # on at once; a command posted before the press is run by the dialog's loop first.
        answered_at = {}
        dialog_opened = 0    # when the window's thread last read names for a dialog
        dialog_open_at = {}   # asking thread -> when the window read names for its dialog
        first_name = {}       # asking thread -> the first variable of its names
        asked_at = {}         # asking thread -> when its host function 15 came
        failures_at = []      # when each menu save that wrote nothing failed

        def dialogs_open(pending):
            """The dialogs still open for the window's next step: those answered before
            the posted command under way was posted have ended."""
            posted = pending[2] if pending else float("inf")
            return names_asked - {t for t, at in answered_at.items() if at < posted}

        for e in events:
            k = e.kind
            if k in ("h", "r") and e.words[1] == "15":
                (names_asked.add if k == "h" else names_asked.discard)(e.tid)
                answered_at.pop(e.tid, None)
                if k == "h" and e.words[2] == "int":
                    first_name[e.tid] = e.words[3]
                if k == "h":
                    asked_at[e.tid] = e.seq
                dialog_open_at.pop(e.tid, None)
            elif k == "v" and e.tid == window and e.words[2] == "1" and names_asked:
                dialog_opened = e.seq
                opened = next((t for t in names_asked if first_name.get(t) == e.words[1]), None)
                if opened is not None and opened not in dialog_open_at:
                    dialog_open_at[opened] = e.seq
                    # A dialog opens in the innermost loop, above every save still waiting.
                    for command in deferred:
                        if "saved" not in command[4]:
                            command[4]["beneath"].add(opened)
            if k == "h":
                index = int(e.words[1])
                self.ops[f"host {index}"] += 1
                arg = " ".join(e.words[2:])
                calls[e.tid] = [index, arg, e.seq, {"sets": [], "saved": None}]
            elif k == "r":
                index = int(e.words[1])
                call = calls.pop(e.tid, None)
                if call is None or call[0] != index:
                    continue
                self.host_result(R, e, call, busy, saves_done, calls)
            elif k == "s" and calls.get(e.tid):
                calls[e.tid][3]["sets"].append(e)
            elif e.text == "e Suspend":
                save[e.tid] = {"seq": e.seq, "block": "none-asked", "tint": None}
            elif k == "v" and e.words[1:3] == ["4352", "5120"] and e.tid in save:
                save[e.tid]["block"] = block_of(e)
            elif k == "snap" and e.tid in save:
                size = e.number("size")
                save[e.tid]["tint"] = e.number("tint") if size is not None and size >= SNAPSHOT_SIZE else None
            elif e.text == "e Resume" and e.tid in save:
                s = save.pop(e.tid)
                block = s["block"] if isinstance(s["block"], dict) else None
                target = None
                call = calls.get(e.tid)
                if call and call[0] == 10:
                    n = int(call[1].split()[1])
                    target = n if n in MANUAL else m.autosave_target() if n == -1 else None
                    call[3]["saved"] = block is not None
                    call[3]["target"] = target
                elif e.tid == window and (menu := menu_save_under_way(pending, deferred, dialogs_open(pending))):
                    target = menu[0] - 40200
                    menu[4]["saved"] = block is not None
                    if block is None:
                        failures_at.append(e.seq)
                    self.outcomes["menu save " + ("written" if block else "failed")] += 1
                else:
                    self.fail(R, 1, f"a suspension at {e.seq} on thread {e.tid} belongs to no save")
                if target is not None and block is not None:
                    m.save(target, block, s["tint"])
                    self.outcomes["save written"] += 1
                saves_done.append((e.tid, s["seq"], None))  # over at its answer, or its marker
            elif k == "v" and e.words[1:3] == ["0", "256"]:
                block = block_of(e)
                if block is not None and block["b0"] == 1:
                    m.system = block
                    self.outcomes["system data written"] += 1
            elif k == "v" and e.words[1:3] == ["256", "4096"]:
                block = block_of(e)
                if block is not None and block["b0"] == 1:
                    m.sub = block
            elif k == "p" and e.words[1] != "marker":
                self.ops["player " + self.command_kind(e.words[1])] += 1
                marker = e.field("marker")
                if marker is not None:
                    pending = [int(e.words[1]), int(e.words[2]), e.seq, int(marker), {}]
                    if e.field("start") is not None:
                        pending[4]["start"] = int(e.field("start"))
            elif k == "marker":
                settled = []
                if pending and int(e.words[1]) == pending[4].get("start"):
                    pending[4]["started"] = e.seq
                elif pending and int(e.words[1]) == pending[3]:
                    started = pending[4].get("started")
                    if started is not None and names_asked and dialog_opened > started:
                        # Beneath the dialogs opened since it started: the loop of one opened
                        # before ran it.
                        pending[4]["beneath"] = {t for t in names_asked if dialog_open_at.get(t, 0) > started}
                        deferred.append(pending)
                    elif started is None and names_asked and dialog_opened > pending[2]:
                        # No start marker: beneath the dialogs asked and opened since it was
                        # posted; one asked before is answered first (a sent request), and
                        # runs the command.
                        pending[4]["beneath"] = {t for t in names_asked if dialog_open_at.get(t, 0) > pending[2] and
                                                 asked_at.get(t, 0) > pending[2]}
                        deferred.append(pending)
                    else:
                        settled.append(pending)
                    pending = None
                if not names_asked:
                    settled, deferred = deferred + settled, []
                for command in settled:
                    self.marked_command(R, command, e.seq, events, window, refusal)
                if settled:
                    for i, (tid, suspended, done) in enumerate(saves_done):
                        if tid == window and done is None:
                            saves_done[i] = (tid, suspended, e.seq)
            elif k == "b":
                self.ops["box answered"] += 1
                if e.words[1] == "name":
                    # Only the innermost dialog can be pressed: the last one opened.
                    shown = [t for t in names_asked - answered_at.keys() if t in dialog_open_at]
                    if shown:
                        answered_at[max(shown, key=dialog_open_at.get)] = e.seq
                if e.words[1] == "エラー":
                    self.check(R, 2, "セーブデータを保存できませんでした" in e.text, f"error box: {e.text}")
        for command in deferred:
            self.marked_command(R, command, events[-1].seq, events, window, refusal)
        # Each failed menu save is told by the next error box. A box never answered is
        # excused only when a name dialog asked after the failure opened above it and the
        # game then ended (the player's close, or the script's request to end) before the
        # player reached the box: the window's end destroys it.
        boxes = error_boxes_answered(events, failures_at)
        error_boxes = len(boxes)
        ends = [e.seq for e in events if (e.kind == "p" and e.words[1] == "close") or
                (e.kind == "h" and e.words[1] == "2")]
        cancels = [e.seq for e in events if e.kind == "b" and e.words[1] == "終了確認" and "-> cancel" in e.text]
        buried = 0
        for f in failures_at:
            later = [b for b in boxes if b > f]
            if later:
                boxes.remove(later[0])
            elif any(f < a < c for c in ends for a, _ in names_open) and not any(x > f for x in cancels):
                buried += 1
        self.outcomes["menu save failed, its box ended with the window"] += buried
        error_boxes += buried
        self.check(R, 2, error_boxes == len(failures_at),
                   f"{len(failures_at)} menu saves wrote nothing, {error_boxes} error boxes told the player "
                   f"(failed at {failures_at}, boxes answered at "
                   f"{[(e.seq, e.field('window')) for e in events if e.kind == 'b' and e.words[1] == 'エラー']})")
        if closed and exit_code == 0:
            # Once a script has read the system data, the window's end writes it: after the
            # last start of the script, before the engine's finalisation (a restart's write
            # does not stand for it).
            first_read = next((e.seq for e in events if e.kind == "r" and e.words[1] == "0"), None)
            if first_read is not None:
                last_start = max((e.seq for e in events if e.text.startswith("e StartScript")), default=0)
                final = next((e.seq for e in events if e.text == "e Finalize"), events[-1].seq + 1)
                self.check(R, 3, any(e.kind == "v" and e.words[1:3] == ["0", "256"] and e.tid == window and
                                     max(first_read, last_start) < e.seq < final for e in events),
                           f"the script read the system data at {first_read}; the window's end wrote none")
        if closed:
            self.compare_folder(R, folder_after)

    @staticmethod
    def command_kind(command):
        if command == "close":
            return "close"
        c = int(command)
        for first, last, kind in ((40200, 40249, "save"), (40100, 40149, "load"), (40500, 40519, "load autosave"),
                                  (40550, 40569, "load autosave by position"), (40300, 40300, "title"),
                                  (40031, 40031, "full screen"), (40010, 40022, "sound"), (40400, 40400, "about")):
            if first <= c <= last:
                return kind
        return str(c)

    def marked_command(self, R, pending, end, events, window, refusal):
        command, lparam, start, _, facts = pending
        m = self.model
        why = refusal(start, end)
        if 40200 <= command <= 40249:
            if "saved" not in facts:
                self.check(R, 1, why == "the game closing",
                           f"menu save {command} posted at {start} was ignored with nothing to excuse it")
            return
        # A stop of the script followed by a start: the close's stop is none.
        last_start = max((e.seq for e in events if e.text.startswith("e StartScript")), default=0)
        restarted = any(e.text == "e StopScript" and e.tid == window and start < e.seq < min(end, last_start)
                        for e in events)
        if 40100 <= command <= 40149 or 40500 <= command <= 40519 or 40550 <= command <= 40569:
            if 40100 <= command <= 40149:
                exists = (command - 40100) in m.slots
            elif command <= 40519:
                exists = (command - 39500) in m.slots
            else:
                exists = m.autosave_at(command - 40550) is not None
            self.outcomes["load " + ("carried out" if restarted else "of no save, none done" if not exists else
                                     f"refused ({why})" if why else "dropped")] += 1
            # Another request may be the cause: a script's (host function 13) or the
            # player's (a return to the title asked with a question restarts once it is
            # answered, which may be after its marker), made since the last restart or
            # earlier and carried out only now, after restarts of their own. So a restart
            # is this load's only when the restarts so far outnumber the other requests.
            others = sum(1 for e in events if e.seq != start and e.seq < end and
                         ((e.kind == "h" and e.words[1] == "13") or
                          (e.kind == "p" and e.words[1] not in ("marker", "close") and
                           (40100 <= int(e.words[1]) <= 40149 or 40500 <= int(e.words[1]) <= 40569 or
                            int(e.words[1]) == 40300))))
            stops = sum(1 for e in events if e.text == "e StopScript" and e.tid == window and
                        e.seq < min(end, last_start))
            requested = stops <= others
            self.check(R, 1, not restarted or exists or requested,
                       f"load {command} at {start} restarted for a slot with no save")
            self.check(R, 1, restarted or not exists or why is not None,
                       f"load {command} at {start} of a saved slot was dropped with nothing to excuse it")
        elif command == 40300 and lparam != 0:  # asked without a question
            self.outcomes["title " + ("carried out" if restarted else f"refused ({why})" if why else "dropped")] += 1
            self.check(R, 1, restarted or why is not None,
                       f"return to the title at {start} was dropped with nothing to excuse it")

    def host_result(self, R, e, call, busy, saves_done, calls):
        m = self.model
        index, arg, start, facts = call
        words = e.words[2:]
        value = int(words[1]) if words[0] == "int" else None
        if index == 10:
            n = int(arg.split()[1])
            saved = facts.get("saved")
            if saved is None:
                self.check(R, 1, value == -1, f"host 10 {n} answered {value} without a save")
                if n in MANUAL or n == -1:
                    self.check(R, 1, busy(start, e.seq, e.tid),
                               f"host 10 {n} at {start} was dropped (-1) with nothing else under way")
                    self.outcomes["script save ignored"] += 1
            else:
                self.check(R, 1 if saved else 2, value == (0 if saved else -1),
                           f"host 10 {n} at {start} answered {value}, the save {'wrote' if saved else 'wrote nothing'}")
                # The save is over (its labels new) when its call returns.
                for i, (tid, s, done) in enumerate(saves_done):
                    if tid == e.tid and done is None:
                        saves_done[i] = (tid, s, e.seq)
        elif index == 0:
            sets = facts["sets"]
            if m.system is None:
                self.check(R, 3, value == 3 and not sets, f"host 0 answered {value} with no system file written")
            else:
                got = {s.words[1]: s for s in sets}
                system = got.get("0")
                self.check(R, 3, system is not None and system.number("ecrc") == m.system["ecrc"] and
                           system.number("entries") == m.system["entries"],
                           f"host 0 at {start} handed back other system data than the last stop wrote")
                expected = 2 if m.sub is None else 0
                self.check(R, 3, value == expected, f"host 0 at {start} answered {value}, expected {expected}")
                if m.sub is not None:
                    sub = got.get("256")
                    self.check(R, 3, sub is not None and sub.number("ecrc") == m.sub["ecrc"] and
                               sub.number("entries") == m.sub["entries"],
                               f"host 0 at {start} handed back other sub data than the last stop wrote")
        elif index == 1 and value == 0:
            # The engine asks host 14 with 1 next, on this thread: which slot it was.
            self.loads[e.tid] = [s for s in facts["sets"] if s.words[1] == "4352"]
        elif index == 14 and arg == "int 1" and e.tid in self.loads:
            sets = self.loads.pop(e.tid)
            slot = m.slots.get(value)
            self.outcomes["slot loaded"] += 1
            self.check(R, 1, slot is not None and len(sets) == 1 and
                       sets[0].number("ecrc") == slot["block"]["ecrc"],
                       f"the load of slot {value} at {start} handed the engine other bytes than its save")
        elif index in (11, 12, 14) and not self.saving(start, e.seq, saves_done):
            n = int(arg.split()[1])
            if index == 12:
                number = n if n in MANUAL else m.autosave_at(n - 1000) if n in AUTOSAVES else None
                slot = m.slots.get(number) if number is not None else None
                if slot is None:
                    self.check(R, 1, words == ["none"], f"host 12 {n} gave a label for no save: {words}")
                else:
                    label = unhex(words[1]).decode("cp932", "replace") if words[0] == "str" else None
                    head = label_head(slot["block"]["m"], slot["block"]["w"])
                    self.check(R, 1, label is not None and label.startswith(head) and
                               re.match(r"^\d{4}/\d\d/\d\d \d\d:\d\d$", label[len(head):]) is not None,
                               f"host 12 {n} gave {label!r}, the save reads {head!r}")
            elif index == 11:
                if n in MANUAL:
                    number = n if n in m.slots else None
                elif n in AUTOSAVES:
                    number = m.autosave_at(n - 1000)
                else:
                    number = n
                slot = m.slots.get(number) if number is not None else None
                if slot is None or slot["tint"] is None:
                    self.check(R, 1, words == ["none"], f"host 11 {n} gave a picture for none: {words}")
                else:
                    path = unhex(words[1]).decode("cp932", "replace") if words[0] == "str" else ""
                    self.check(R, 1, path.endswith(f"\\KIRE{number:04d}.BMP"),
                               f"host 11 {n} gave {path!r}, not the picture of file {number}")
            elif index == 14 and n == 0:
                self.check(R, 1, value == m.newest_manual(), f"host 14 0 answered {value}, not {m.newest_manual()}")

    def saving(self, first, last, saves_done):
        """A save was under way (from its suspension to its labels) during [first, last]."""
        return any(s <= last and (done is None or done >= first) for _, s, done in saves_done)

    # --- the files ------------------------------------------------------------------------

    def compare_folder(self, R, folder):
        m = self.model
        names = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        self.check(R, 2, not [n for n in names if n.endswith(".tmp")], f"left over: {sorted(names)}")
        for number in list(MANUAL) + list(AUTOSAVES):
            name = f"KIRE{number:04d}"
            slot = m.slots.get(number)
            present = name + ".SAV" in names
            # A save that went through is in its file; a file no save wrote is a failed save's.
            self.check(R, 1 if slot is not None else 2, present == (slot is not None),
                       f"{name}.SAV {'exists' if present else 'is missing'}, the saves say otherwise")
            if slot is None or not present:
                continue
            data = open(os.path.join(folder, name + ".SAV"), "rb").read()
            block = slot["block"]
            try:
                seed, month, week, body = savefmt.read_slot_file(data)
                whole = len(body) == block["eff"]
            except (AssertionError, struct.error):
                whole = False
            self.check(R, 2, whole, f"{name}.SAV is torn: {len(data)} bytes")
            if whole:
                self.check(R, 1, (month, week, zlib.crc32(body)) == (block["m"], block["w"], block["crc"]),
                           f"{name}.SAV does not hold the save's variables")
            picture = os.path.join(folder, name + ".BMP")
            self.check(R, 1, os.path.exists(picture) == (slot["tint"] is not None),
                       f"{name}.BMP {'exists' if os.path.exists(picture) else 'is missing'} "
                       f"for a save {'with' if slot['tint'] is not None else 'without'} a snapshot")
            if slot["tint"] is not None and os.path.exists(picture):
                data = open(picture, "rb").read()
                self.check(R, 1, len(data) == 48054 and struct.unpack("<ii", data[18:26]) == (160, 100) and
                           data[54:] == thumbnail(slot["tint"]), f"{name}.BMP is not the save's snapshot")
        for name, block in (("KIRESYS.SAV", m.system), ("KIRESUB.SAV", m.sub)):
            path = os.path.join(folder, name)
            self.check(R, 3, os.path.exists(path) == (block is not None), f"{name}: the stops say otherwise")
            if block is None or not os.path.exists(path):
                continue
            data = open(path, "rb").read()
            if name == "KIRESYS.SAV":
                packed, difference = savefmt.read_system_file(data)
                self.check(R, 3, difference == 0, f"{name}: the trailer is not the CRC")
            else:
                packed = savefmt.read_sub_file(data)
            self.check(R, 3, (len(packed), zlib.crc32(packed)) == (block["eff"], block["crc"]),
                       f"{name} does not hold what the last stop handed out")
