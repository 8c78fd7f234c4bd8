#!/usr/bin/env python3
"""Packs the player's download, OUT_DIR/kirelo-VERSION.zip: the program as it was built,
the player's guide, the licence and SHA256SUMS. The same commit gives the same bytes:
entries in a fixed order, with the commit's time (or SOURCE_DATE_EPOCH), fixed
permissions and no compression. Then the import table of the program inside the zip is
checked (tests/tools/check_imports.py with LIBRARY and NAME...); a failure fails.

    dist.py PROGRAM OUT_DIR OBJDUMP LIBRARY NAME...
"""
import hashlib
import os
import re
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    """FILEVERSION of the program's version resource, as 1.2.3.4."""
    text = open(os.path.join(ROOT, "res", "kirelo.rc"), encoding="utf-8").read()
    m = re.search(r"^\s*FILEVERSION\s+(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*$", text, re.MULTILINE)
    if not m:
        sys.exit("dist: no FILEVERSION in res/kirelo.rc")
    return ".".join(m.groups())


def git(*args):
    return subprocess.run(["git", "-C", ROOT] + list(args), stdout=subprocess.PIPE, check=True,
                          text=True).stdout.strip()


def source_time():
    """Seconds since 1970 that every entry carries: SOURCE_DATE_EPOCH, else the commit's time."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    if git("status", "--porcelain", "--untracked-files=no"):
        print(f"dist: the working tree differs from commit {git('rev-parse', '--short', 'HEAD')}; "
              "this zip is not that commit's")
    return int(git("log", "-1", "--format=%ct"))


def windows_text(path, bom=False):
    """A UTF-8 text file of the repository with CRLF line ends, as Notepad reads it best."""
    text = open(os.path.join(ROOT, path), encoding="utf-8").read().replace("\r\n", "\n")
    return ("\ufeff" if bom else "").encode("utf-8") + text.replace("\n", "\r\n").encode("utf-8")


def pack(path, folder, files, when):
    """Writes the zip (through a temporary file): files is {name: (bytes, mode)}."""
    stamp = time.gmtime(max(when, 315532800))[:6]  # the zip format starts in 1980
    temporary = path + ".tmp"
    with zipfile.ZipFile(temporary, "w") as z:
        for name in sorted(files):
            data, mode = files[name]
            info = zipfile.ZipInfo(f"{folder}/{name}", date_time=stamp)
            info.compress_type = zipfile.ZIP_STORED
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = (0o100000 | mode) << 16
            z.writestr(info, data)
    os.replace(temporary, path)


def check_packed_program(path, member, objdump, library, names):
    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(path) as z:
        program = z.extract(member, tmp)
        result = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "tools", "check_imports.py"),
                                 objdump, program, library] + names)
    if result.returncode != 0:
        os.remove(path)
        sys.exit(f"dist: the program in {path} fails the import check; the zip is removed")


def main():
    program, out_dir, objdump, library, *names = sys.argv[1:]
    folder = f"kirelo-{version()}"
    files = {
        "kirelo.exe": (open(program, "rb").read(), 0o755),
        "README.txt": (windows_text("docs/player-guide.txt", bom=True), 0o644),
        "LICENSE.txt": (windows_text("LICENSE"), 0o644),
    }
    sums = "".join(f"{hashlib.sha256(files[n][0]).hexdigest()}  {n}\n" for n in sorted(files))
    files["SHA256SUMS"] = (sums.encode("ascii"), 0o644)

    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, folder + ".zip")
    pack(path, folder, files, source_time())
    check_packed_program(path, f"{folder}/kirelo.exe", objdump, library, names)
    print(f"{hashlib.sha256(open(path, 'rb').read()).hexdigest()}  {path}")


if __name__ == "__main__":
    main()
