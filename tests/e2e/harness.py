"""Runs kirelo.exe with the stand-in engine in a fresh program folder under Wine and
reads back what happened: exit code, engine journal, files in the save folder."""
import functools
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "tools", "wine-run")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import wine_processes  # noqa: E402


wine_root = wine_processes.wine_root


@functools.lru_cache(maxsize=None)
def wine10_root():
    return subprocess.run([os.path.join(ROOT, "tools", "wine10-exec"), "--root"], capture_output=True, text=True,
                          check=True).stdout.strip()


def unchrooted(path):
    """A path as a tracer outside Wine 10's root names it, as the tests name it."""
    if os.environ.get("KIRELO_WINE") != "10":
        return path
    root = wine10_root()
    return path[len(root):] if path.startswith(root + "/") else path


def documents_folder():
    """The prefix's Documents folder: a link to the HOME the prefix was booted with."""
    return os.path.join(wine_root(), "home")


def save_folder():
    return os.path.join(documents_folder(), "Tessaline", "Kirelo")


def save_file(name):
    """The bytes of a file in the save folder, or None."""
    path = os.path.join(save_folder(), name)
    return open(path, "rb").read() if os.path.exists(path) else None


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Run:
    def __init__(self, exit_code, journal_lines, folder):
        self.exit_code = exit_code
        self.lines = journal_lines  # (pid, text)
        self.folder = folder

    def texts(self, pid=None):
        return [t for p, t in self.lines if pid is None or p == pid]

    def pids(self):
        seen = []
        for p, _ in self.lines:
            if p not in seen:
                seen.append(p)
        return seen

    def calls(self, pid=None):
        """Entry-point calls, without what the stand-in reports after " -> "."""
        return [t[5:].split(" -> ")[0] for t in self.texts(pid) if t.startswith("call ")]

    def between(self, first, last):
        """Journal texts strictly between the lines first and last."""
        texts = self.texts()
        a = texts.index(first)
        b = texts.index(last, a + 1)
        return texts[a + 1:b]


def read_journal(path):
    lines = []
    if not os.path.exists(path):
        return lines
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            m = re.match(r"^\S+ (\d+) (.*)$", raw.rstrip("\n"))
            if m:
                lines.append((int(m.group(1)), m.group(2)))
    return lines


def program_pid(folder):
    """The Linux process of the program run from folder (its whole path: other tests'
    programs may run from folders of the same name)."""
    exe = os.path.join(os.path.abspath(folder), "kirelo.exe")
    paths = {exe.lower().encode(), windows_path(exe).lower().encode()}  # run directly, or by cmd
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().split(b"\0")[0].lower()
        except OSError:
            continue
        if command in paths:
            return int(pid)
    return None


def descriptors(pid):
    """The targets of the process's open descriptors."""
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return targets


def wait_for_line(journal, text, run_thread, timeout):
    """Whether the journal holds the line text within timeout seconds, while run_thread
    (the program's run) goes on."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if any(t == text for _, t in read_journal(journal)):
            return True
        if not run_thread.is_alive():
            return False
        time.sleep(0.2)
    return False


def settled(read, same):
    """read() once two readings a second apart are the same by same(a, b), at most 30
    seconds: what a program holds right after a movie's stop changes while threads of
    its own take the graph down. The last reading when they never agree."""
    last = None
    for _ in range(30):
        now = read()
        if last is not None and same(now, last):
            return now
        last = now
        time.sleep(1)
    return last


def run_program(bin_dir, folder, script, watch=None, env=None, save_files=None,
                timeout=120, program_name="kirelo.exe", engine="ARU.DLL", lang=None,
                save_times=None, save_dirs=None, desktop=False, tools=(), files=None, exe="kirelo.exe",
                before_run=None, wrap=()):
    """Lays out a fresh program folder, clears the save folder, runs the program.
    save_files: name -> bytes; save_times: name -> write time (seconds since 1970);
    save_dirs: folders made in the save folder. lang: the system's locale (default
    ja_JP.UTF-8, code page 932). desktop: run in a 1024 x 768 virtual desktop of Wine's,
    whose display modes the program can change. tools: programs of bin_dir copied beside
    the game, for the script to run. files: name -> bytes, more files of the game's folder.
    exe: the program of bin_dir to run (as program_name). before_run: called once the
    folders are laid out, just before the program starts. wrap: a command that runs
    the Wine runner (strace ...)."""
    folder, bin_dir = os.path.abspath(folder), os.path.abspath(bin_dir)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(bin_dir, exe), os.path.join(folder, program_name))
    shutil.copy(os.path.join(bin_dir, engine), os.path.join(folder, "ARU.DLL"))
    for tool in tools:
        shutil.copy(os.path.join(bin_dir, tool), folder)
    for name, data in (files or {}).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "SYSTEM.ARU"), "w", encoding="utf-8") as f:
        f.write(script)
    shutil.rmtree(os.path.join(documents_folder(), "Tessaline"), ignore_errors=True)
    if save_files or save_dirs:
        os.makedirs(save_folder(), exist_ok=True)
    for name, data in (save_files or {}).items():
        with open(os.path.join(save_folder(), name), "wb") as f:
            f.write(data)
    for name, when in (save_times or {}).items():
        os.utime(os.path.join(save_folder(), name), (when, when))
    for name in save_dirs or []:
        os.makedirs(os.path.join(save_folder(), name))

    if before_run:
        before_run()
    run_env = {}
    if watch is not None:
        watch_path = os.path.join(folder, "WATCH.ARU")
        with open(watch_path, "w", encoding="utf-8") as f:
            f.write(watch)
        run_env["ARU_WATCH"] = windows_path(watch_path)
    if lang:
        run_env["KIRELO_LANG"] = lang
    run_env.update(env or {})
    exit_code = start_program(folder, program_name, run_env, timeout, desktop=desktop, wrap=wrap)
    return Run(exit_code, read_journal(os.path.join(folder, "aru-journal.txt")), folder)


class ProgramHung(Exception):
    """A run that did not end in time, or a program an earlier run left running; the
    text says what was running, with the backtraces of its threads."""


def check_no_programs_left():
    """Fails at once, naming them, when programs of an earlier run still run in this
    lane (a second instance would only measure the single-instance check); they are
    ended first, so the next test starts clean."""
    left = wine_processes.programs()
    if left:
        text = wine_processes.report()
        wine_processes.end_all()
        raise ProgramHung("programs of an earlier run were still running in this Wine lane (ended now):\n" + text)


def wait_until_programs_end(folder, deadline):
    """Whether the programs run from folder ended by deadline (a program started in a
    virtual desktop is not the runner's child, and may outlive it for a moment)."""
    while wine_processes.programs_in(folder):
        if time.time() > deadline:
            return False
        time.sleep(0.1)
    return True


def start_program(folder, program_name, env, timeout, desktop=False, wrap=(), journal=None):
    """Runs the program of folder under Wine and returns its exit code (None when a run
    in the virtual desktop left none). env: variables added to this process's, without
    the engine's switches of an earlier run. Wine's output goes to wine-output.txt.
    A program not ended within timeout seconds raises ProgramHung with the backtraces
    of its threads and the tail of journal (default: the stand-in's in folder), after
    every process of the lane has been ended."""
    check_no_programs_left()
    run_env = dict(os.environ)
    # The runner's own bound is only a backstop: the backtraces are taken here first.
    run_env["KIRELO_WINE_TIMEOUT"] = str(timeout + 120)
    for key in ("ARU_FAIL_INIT", "ARU_NO_VARS", "ARU_NO_SNAPSHOT", "ARU_STOP_WAITS", "ARU_WATCH", "ARU_JOURNAL",
                "KIRELO_FAULT", "KIRELO_SOUND", "ALSA_CONFIG_PATH"):
        run_env.pop(key, None)
    run_env.update(env)

    # Started from another directory: the program must find its files by itself.
    command = [WINE_RUN, os.path.join(folder, program_name)]
    exit_file = os.path.join(folder, "exit-code.txt")
    if desktop:
        # The desktop's explorer answers 0 whatever the program does: a batch file keeps
        # the program's exit code.
        if os.path.exists(exit_file):
            os.remove(exit_file)
        batch = os.path.join(folder, "run.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f'@echo off\n"{windows_path(os.path.join(folder, program_name))}"\n'
                    f'echo %ERRORLEVEL% > "{windows_path(exit_file)}"\n')
        command = [WINE_RUN, "explorer", "/desktop=kirelo,1024x768", "cmd", "/c", windows_path(batch)]
    # Wine's output goes to a file, not a pipe: the desktop process Wine starts for the
    # program inherits it and lives on for a second or more after the program ends, and
    # a pipe would keep the run waiting for it.
    deadline = time.time() + timeout
    with open(os.path.join(folder, "wine-output.txt"), "wb") as output:
        proc = subprocess.Popen(list(wrap) + command, cwd=os.path.dirname(folder), env=run_env, stdout=output,
                                stderr=subprocess.STDOUT)
        try:
            proc.wait(timeout=max(deadline - time.time(), 1))
            ended = wait_until_programs_end(folder, deadline)
        except subprocess.TimeoutExpired:
            ended = False
        if not ended:
            text = wine_processes.report([journal or os.path.join(folder, "aru-journal.txt")])
            wine_processes.end_all()
            proc.kill()
            proc.wait()
            raise ProgramHung(f"{program_name} did not end within {timeout} s (every process of the lane ended "
                              f"since):\n{text}")
    if not desktop:
        return proc.returncode
    return int(open(exit_file).read().strip()) % 256 if os.path.exists(exit_file) else None


class DriveFiles:
    """Empty files at the root of a drive of the prefix for the duration of a run:
    the CD-ROM drive Q: by default, or the fixed drive C:."""

    def __init__(self, files, drive="q"):
        self.folder = os.path.join(wine_root(), "cdrom") if drive == "q" else \
            os.path.join(wine_root(), "prefix", "drive_c")
        self.files = files

    def __enter__(self):
        for name in self.files:
            open(os.path.join(self.folder, name), "wb").close()
        return self

    def __exit__(self, *exc):
        for name in self.files:
            os.remove(os.path.join(self.folder, name))


class RegistryValue:
    """A registry value of the prefix, set for the duration of a run; afterwards it is
    set back to what it was, or deleted when there was none."""

    def __init__(self, key, name, data):
        self.key, self.name, self.data, self.previous = key, name, data, None

    def _reg(self, *args):
        return subprocess.run([WINE_RUN, "reg"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def _query(self):
        """(type, data) of the value, or None."""
        out = self._reg("query", self.key, "/v", self.name).stdout.decode("utf-8", "replace")
        for line in out.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == self.name and parts[1].startswith("REG_"):
                return parts[1], parts[2]
        return None

    def __enter__(self):
        self.previous = self._query()
        self._reg("add", self.key, "/v", self.name, "/d", self.data, "/f")
        return self

    def __exit__(self, *exc):
        if self.previous:
            kind, data = self.previous
            self._reg("add", self.key, "/v", self.name, "/t", kind, "/d", data, "/f")
        else:
            self._reg("delete", self.key, "/v", self.name, "/f")



class FlushTrace:
    """The files a run flushes to disk. Under Wine, FlushFileBuffers of a file is one
    fsync in the program's own process, which strace names by the file's path. Pass
    wrap() to run_program."""

    def __init__(self):
        import tempfile
        self.log = tempfile.NamedTemporaryFile(prefix="kirelo-fsync-", suffix=".txt", delete=False).name

    def wrap(self):
        return ["strace", "-f", "-y", "-qq", "-e", "trace=fsync,fdatasync", "-o", self.log]

    def flushed(self):
        """Paths of the flushed files, in order."""
        names = []
        with open(self.log) as f:
            for line in f:
                m = re.match(r"^(?:\d+ +)?f(?:data)?sync\(\d+<([^>]*)>", line)  # also "<unfinished ...>"
                if m:
                    names.append(unchrooted(m.group(1)))
        os.remove(self.log)
        return names
