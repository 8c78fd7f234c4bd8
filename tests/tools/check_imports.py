#!/usr/bin/env python3
"""Checks which names a Windows program imports from one library at load time.

    check_imports.py OBJDUMP PROGRAM LIBRARY NAME...
"""
import subprocess
import sys


def imports(objdump, program, library):
    out = subprocess.run([objdump, "-p", program], stdout=subprocess.PIPE, check=True, text=True).stdout
    names, inside = [], False
    for line in out.splitlines():
        if line.strip().startswith("DLL Name:"):
            inside = line.split(":", 1)[1].strip().upper() == library.upper()
            continue
        parts = line.split()
        if inside and len(parts) == 3 and parts[1].isdigit():
            names.append(parts[2])
        elif inside and names and not line.strip():
            inside = False  # the blank line after the library's names
    return sorted(names)


def main():
    objdump, program, library, *expected = sys.argv[1:]
    found = imports(objdump, program, library)
    if found != sorted(expected):
        print(f"{program} imports {found} from {library}, expected {sorted(expected)}")
        return 1
    print(f"{program} imports {found} from {library}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
