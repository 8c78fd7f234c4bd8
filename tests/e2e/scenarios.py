#!/usr/bin/env python3
"""End-to-end scenarios: each runs the program with a script of the stand-in engine
and checks the exit code, the journal and the files left behind. They live in cases/,
one module an area of the program.

    scenarios.py --list
    scenarios.py --bin DIR --work DIR --case NAME
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from cases import startup, commands, saves, display, movies, names, codepages, faults, demo  # noqa: E402,F401
from cases.common import SCENARIOS, SKIPPED, Context, Failure, Skipped  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--bin")
    parser.add_argument("--work")
    parser.add_argument("--case")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    try:
        SCENARIOS[args.case](Context(args.bin, args.work, args.case))
    except Failure as failure:
        print(f"FAILED {args.case}: {failure}")
        return 1
    except Skipped as skipped:
        print(f"skipped {args.case}: {skipped}")
        return SKIPPED
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
