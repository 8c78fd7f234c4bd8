#!/usr/bin/env python3
"""Checks a Windows program's import table: the names it imports from one library at
load time, and that every other library it loads at start is one of Windows' own (a
MinGW runtime DLL, say, would be missing on a player's machine).

    check_imports.py OBJDUMP PROGRAM LIBRARY NAME...
"""
import subprocess
import sys

# Libraries of Windows itself that the program may load at start. Not winmm (with the
# sound drivers' library it brings): the program loads it after the script has started.
SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "SHELL32.DLL", "OLE32.DLL", "OLEAUT32.DLL",
               "IMM32.DLL", "MSVCRT.DLL"}


def import_table(objdump, program):
    """{library name in upper case: sorted imported names}"""
    out = subprocess.run([objdump, "-p", program], stdout=subprocess.PIPE, check=True, text=True).stdout
    table, names = {}, None
    for line in out.splitlines():
        if line.strip().startswith("DLL Name:"):
            names = table.setdefault(line.split(":", 1)[1].strip().upper(), [])
            continue
        parts = line.split()
        if names is not None and len(parts) == 3 and parts[1].isdigit():
            names.append(parts[2])
        elif names and not line.strip():
            names = None  # the blank line after the library's names
    return {library: sorted(names) for library, names in table.items()}


def main():
    objdump, program, library, *expected = sys.argv[1:]
    table = import_table(objdump, program)
    found = table.get(library.upper(), [])
    others = sorted(set(table) - SYSTEM_DLLS - {library.upper()})
    if found != sorted(expected) or others:
        print(f"{program} imports {found} from {library}, expected {sorted(expected)}; "
              f"libraries other than Windows' own and {library}: {others}")
        return 1
    print(f"{program} imports {found} from {library} and otherwise only from {sorted(set(table) - {library.upper()})}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
