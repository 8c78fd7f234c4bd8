"""The runner itself: a program that does not end in time is reported with what its
threads were doing and ended with everything it started; a program an earlier run left
running fails the next run at once instead of letting it measure a second copy."""

import os
import shutil
import threading

import harness
import wine_processes

from cases.common import Failure, check, check_equal, scenario

HANGS = "log waiting\nsleep 600000\nquit\n"


def hung_report(run):
    """The text of the ProgramHung that run() must raise."""
    try:
        run()
    except harness.ProgramHung as hung:
        return str(hung)
    raise Failure("the run ended without a report of a hang")


@scenario
def hung_program_is_reported_and_ended(ctx):
    for desktop in (False, True):
        where = "in a virtual desktop" if desktop else "alone"
        report = hung_report(lambda: ctx.run(HANGS, timeout=5, desktop=desktop))
        # Each thread's backtrace, the frames of the program and of the engine named.
        for frame in ("WinMain", "RunScriptFile"):
            check(frame in report, f"{where}: a frame in {frame}:\n{report}")
        check(" waiting" in report.split("last ")[-1], f"{where}: the journal's last lines:\n{report}")
        check_equal(wine_processes.programs(), [], f"{where}: programs left running")


@scenario
def program_left_running_fails_the_next_run(ctx):
    left = ctx.folder("left")
    journal = os.path.join(left, "aru-journal.txt")
    shutil.rmtree(left, ignore_errors=True)  # no journal of an earlier run to read

    def run_left():  # ended by the next run's check, whatever it answers
        try:
            ctx.run(HANGS, "left", timeout=120)
        except harness.ProgramHung:
            pass

    first = threading.Thread(target=run_left)
    first.start()
    try:
        check(harness.wait_for_line(journal, "log waiting", first, 60), "the first program runs")
        report = hung_report(lambda: ctx.run("quit\n"))
        check("of an earlier run" in report and os.path.join(os.path.abspath(left), "kirelo.exe") in report,
              f"the program left is named:\n{report}")
        check_equal(wine_processes.programs(), [], "programs left running after the report")
    finally:
        first.join()
    run = ctx.run("quit\n")
    check_equal(run.exit_code, 0, "the next run's exit code")
