#!/usr/bin/env python3
"""The player's zip is the same whenever it is made: tools/dist.py run twice under
clocks a year and a day apart (faketime) gives the same bytes, and every entry carries
the commit's time.

    dist_time_test.py PROGRAM OBJDUMP LIBRARY NAME...
"""
import os
import subprocess
import sys
import tempfile
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def make_zip(clock, out_dir, args):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    subprocess.run(["faketime", clock, sys.executable, os.path.join(ROOT, "tools", "dist.py"), args[0], out_dir] +
                   args[1:], check=True, env=env, stdout=subprocess.DEVNULL)
    (name,) = os.listdir(out_dir)
    return os.path.join(out_dir, name)


def main():
    args = sys.argv[1:]
    commit_time = int(subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%ct"], check=True,
                                     stdout=subprocess.PIPE, text=True).stdout)
    with tempfile.TemporaryDirectory() as tmp:
        zips = [make_zip(clock, os.path.join(tmp, str(k)), args)
                for k, clock in enumerate(("2001-02-03 04:05:06", "2002-02-04 23:59:58"))]
        data = [open(z, "rb").read() for z in zips]
        stamps = {info.date_time for info in zipfile.ZipFile(zips[0]).infolist()}
    expected = time.gmtime(max(commit_time, 315532800))[:6]
    expected = expected[:5] + (expected[5] - expected[5] % 2,)  # the zip keeps even seconds
    failures = []
    if data[0] != data[1]:
        failures.append("the zips made under two clocks differ")
    if stamps != {expected}:
        failures.append(f"entry times {sorted(stamps)}, not the commit's {expected}")
    for failure in failures:
        print("FAILED: " + failure)
    if not failures:
        print(f"the same {len(data[0])} bytes under both clocks; every entry at the commit's time {expected}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
