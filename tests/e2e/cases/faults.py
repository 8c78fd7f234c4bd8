"""Crashes, failed writes and full disks: every file is the old or the new one."""

import os
import struct
import subprocess

import harness
import savefmt
import wine_processes

from cases.common import (Failure, Skipped, check, check_clean, check_equal, scenario, settings_bytes,
                          slot_values)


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

    def server_view():
        """Whether the lane's Wine server, which opens the program's files in its own
        mount namespace, sees the small file system (its filler file)."""
        views = []
        for pid in wine_processes.servers():
            inside = f"/proc/{pid}/root{folder}/filler"
            mounts = [line.split()[4] + " " + " ".join(line.split()[6:line.split().index("-")])
                      for line in (open(f"/proc/{pid}/mountinfo").read().splitlines()
                                   if os.path.exists(f"/proc/{pid}/mountinfo") else [])
                      if harness.ROOT in line.split()[4]]
            views.append(f"server {pid} sees the filler: {os.path.exists(inside)}, its mounts of the project: {mounts}")
        return views

    def seen(run):
        """What the run showed and wrote, on the small file system and beneath it."""
        on_disk = sorted(os.listdir(folder)) if os.path.ismount(folder) else "(not mounted)"
        unmount()
        beneath = sorted(os.listdir(folder))
        session = "the lane's session runs" if os.path.exists(os.path.join(harness.wine_root(), "session")) \
            else "no session of the lane"
        return (f"{view}; {session}; boxes: {[t for t in run.texts() if t.startswith('box ')]}; host 10 and commands: "
                f"{[t for t in run.texts() if t.startswith(('host ', 'send '))]}; files on the full disk: {on_disk}; "
                f"files beneath it, written where the program's Wine server does not see the mount: {beneath}")

    view = "the Wine server's view not read"

    def fill_and_look():
        nonlocal view
        fill_the_disk()
        view = "; ".join(server_view())

    try:
        run = ctx.run("setvar 4352 int 5\nsend 40207\nlog after\nquit\n", watch='answer "エラー" ok\n',
                      before_run=fill_and_look)
        check_clean(run)
        told = "box エラー: セーブデータを保存できませんでした" in run.texts()
        left = sorted(os.listdir(folder)) == ["KIRE0007.BMP", "KIRE0007.SAV", "KIRELO.ID", "filler"]
        if not told or not left:
            raise Failure(f"the player was told ({told}), nothing left over ({left}): {seen(run)}")
        check_equal(harness.save_file("KIRE0007.SAV"), old_slot, "the old save")
        check_equal(harness.save_file("KIRE0007.BMP"), old_picture, "the old picture")
    finally:
        unmount()
