#!/usr/bin/env python3
"""The Windows programs of one Wine lane (the prefix of tools/wine-env.sh: KIRELO_WINE,
KIRELO_WINE_ROOT), found in /proc by the prefix in their environment: which run, a
backtrace of every thread of theirs, and the end of every process of the lane.

    wine_processes.py list                    the lane's programs, Wine's own left out
    wine_processes.py report [JOURNAL ...]    their threads' backtraces, the journals' tails
    wine_processes.py end                     ends every process of the lane's server

Wine's own processes (services, explorer, cmd, ...) run from C:\\windows; a program of
a test runs from the test's folder. Backtraces come from Wine's debugger, attached to
the running processes; the frames in the program's own modules get the name of their
function from the module's symbol table.
"""
import bisect
import functools
import os
import re
import signal
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(TOOLS)


def wine_root():
    """Where the Wine tools keep the lane's prefix and home (as tools/wine-env.sh)."""
    default = "wine10" if os.environ.get("KIRELO_WINE") == "10" else "wine"
    return os.environ.get("KIRELO_WINE_ROOT", os.path.join(ROOT, "build", default))


def prefix():
    return os.path.join(wine_root(), "prefix")


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def servers():
    """Pids of the lane's Wine servers."""
    wanted = b"WINEPREFIX=" + os.path.abspath(prefix()).encode()
    return [int(pid) for pid in filter(str.isdigit, os.listdir("/proc"))
            if (_read(f"/proc/{pid}/comm") or b"").startswith(b"wineserver") and
            wanted in (_read(f"/proc/{pid}/environ") or b"").split(b"\0")]


def programs():
    """(pid, command line) of every process of the lane that is a Windows program and
    not one of Wine's own."""
    wanted = b"WINEPREFIX=" + os.path.abspath(prefix()).encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        environ = _read(f"/proc/{pid}/environ")
        command = _read(f"/proc/{pid}/cmdline")
        if not environ or not command or wanted not in environ.split(b"\0"):
            continue
        words = [w.decode("utf-8", "replace") for w in command.split(b"\0") if w]
        first = words[0].lower() if words else ""
        # Wine's own programs run from C:\windows, its launcher is start.exe.
        if first.endswith(".exe") and not first.startswith("c:\\windows\\") and first != "start.exe":
            found.append((int(pid), " ".join(words)))
    return found


def programs_in(folder):
    """The lane's programs that run from folder or below it."""
    unix = os.path.abspath(folder).lower() + "/"
    windows = "z:" + unix.replace("/", "\\")
    return [(pid, command) for pid, command in programs()
            if command.lower().startswith((unix, windows))]


def _lane_command(*words):
    """A command of the lane's Wine (wine, wineserver), in the lane's environment."""
    return ["bash", "-c", '. "$0/wine-env.sh"; tool=$1; shift; '
            'case $tool in wine) exec "${WINE_CMD[@]}" "$@";; wineserver) exec "${WINESERVER_CMD[@]}" "$@";; esac',
            TOOLS] + list(words)


@functools.lru_cache(maxsize=None)
def _symbols(module_path):
    """(addresses, names) of the module's functions, sorted, and its image base."""
    try:
        header = subprocess.run(["i686-w64-mingw32-objdump", "-p", module_path], capture_output=True, text=True,
                                timeout=30).stdout
        base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", header, re.M).group(1), 16)
        table = subprocess.run(["i686-w64-mingw32-nm", "-C", "--defined-only", module_path], capture_output=True,
                               text=True, timeout=30).stdout
    except (OSError, subprocess.SubprocessError, AttributeError):
        return [], [], 0
    entries = []
    for line in table.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "tT" and not parts[2].startswith("."):
            entries.append((int(parts[0], 16), parts[2]))
    entries.sort()
    return [a for a, _ in entries], [n for _, n in entries], base


def _module_file(program, module):
    """The file of a module winedbg names ("kirelo", "aru") beside the program, or None."""
    folder = os.path.dirname(program)
    try:
        names = os.listdir(folder)
    except OSError:
        return None
    for name in names:
        stem, extension = os.path.splitext(name)
        if stem.lower() == module.lower() and extension.lower() in (".exe", ".dll"):
            return os.path.join(folder, name)
    return None


def _unix_path(path):
    if path.startswith("/"):
        return path
    return path[2:].replace("\\", "/") if path[:2].upper() == "Z:" else None


def _symbolized(block):
    """A backtrace of winedbg's with the functions of the program's own modules named."""
    header = re.search(r"in process [0-9a-f]+ \((.*)\)", block)
    program = _unix_path(header.group(1)) if header else None
    lines = []
    for line in block.splitlines():
        frame = re.search(r" in (\w+) \(\+0x([0-9a-f]+)\)", line)
        path = _module_file(program, frame.group(1)) if frame and program else None
        if path:
            addresses, names, base = _symbols(path)
            at = base + int(frame.group(2), 16)
            i = bisect.bisect_right(addresses, at) - 1
            if i >= 0:
                line += f"  {names[i]}+0x{at - addresses[i]:x}"
        lines.append(line)
    return "\n".join(lines)


def _winedbg(commands, timeout):
    """What Wine's debugger prints for those commands, run as a script of its own."""
    script = os.path.join(wine_root(), "winedbg-commands.txt")
    with open(script, "w") as f:
        f.write("\n".join(commands + ["quit"]) + "\n")
    return subprocess.run(_lane_command("wine", "winedbg", "--file", script), capture_output=True, timeout=timeout,
                          env=dict(os.environ, WINEDEBUG="-all")).stdout.decode("utf-8", "replace")


def backtraces(timeout=60):
    """The backtraces of the threads of the lane's programs, as text. The debugger is
    attached to those programs alone (attaching to Wine's own takes seconds each)."""
    names = {re.split(r"[\\/]", command.split(" ")[0])[-1].lower(): command.split(" ")[0] for _, command in programs()}
    try:
        listing = _winedbg(["info proc", "info thread"], timeout)
        ours = [(wpid, name) for wpid, name in re.findall(r"^\s*=?([0-9a-f]{8}) +\d+ +[\\_ ]*'([^']+)'", listing, re.M)
                if name.lower() in names]
        threads = {}
        current = None
        for line in listing.splitlines():
            process = re.match(r"^([0-9a-f]{8}) \S", line)
            thread = re.match(r"^\t([0-9a-f]{8}) ", line)
            if process:
                current = process.group(1)
            elif thread and current:
                threads.setdefault(current, []).append(thread.group(1))
        blocks = []
        for wpid, name in ours:
            tids = threads.get(wpid, [])
            out = _winedbg([f"attach 0x{wpid}"] + [f"bt 0x{t}" for t in tids] + ["detach"], timeout)
            traces = re.split(r"^Backtrace:$", out, flags=re.M)[1:]
            path = names[name.lower()]
            for tid, trace in zip(tids, traces):
                blocks.append(_symbolized(f"Backtracing for thread {tid} in process {wpid} ({path}):\nBacktrace:" +
                                          trace.rstrip()))
    except subprocess.TimeoutExpired:
        return "(Wine's debugger did not answer within %d s)" % timeout
    return "\n\n".join(blocks) if blocks else "(no thread of a program to backtrace)"


def journal_tail(path, lines=40):
    data = _read(path)
    if data is None:
        return f"(no journal at {path})"
    tail = data.decode("utf-8", "replace").splitlines()[-lines:]
    return f"last {len(tail)} lines of {path}:\n" + "\n".join("  " + t for t in tail)


def report(journals=()):
    """What a hung lane shows: its programs, their threads, the journals' last lines."""
    running = programs()
    parts = ["programs still running: " + ("; ".join(f"{pid} {command}" for pid, command in running) or "none")]
    if running:
        parts.append("backtraces of their threads:\n" + backtraces())
    parts += [journal_tail(j) for j in journals]
    return "\n".join(parts)


def end_all():
    """Ends every process of the lane's Wine server; a test session's server comes back
    at once, its helpers started as tools/wine-session start does."""
    subprocess.run([os.path.join(TOOLS, "wine-session"), "reset"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    for pid, _ in programs():  # no longer the server's (its connection lost), but alive
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "list":
        for pid, command in programs():
            print(pid, command)
    elif what == "report":
        print(report(sys.argv[2:]))
    elif what == "end":
        end_all()
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
