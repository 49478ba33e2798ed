"""Reads a GNU ld map: what each input file gave the program's file.

The memory map lists every input section placed in an output section; the
bytes counted are those of output sections that take room in the file
(code, data, unwind tables, imports, resources), so sections that section
garbage collection dropped, and .bss, count nothing.
"""
import re

# Output sections that take no room in the file.
NO_FILE_ROOM = (".bss", ".debug", "/DISCARD/", ".comment", ".stab", ".gnu.lto")
INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
CONTINUED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)")
LONG_NAME = re.compile(r"^ \S+$")


class MapError(Exception):
    pass


def bytes_by_input(map_path):
    """{input file as the map names it ("lib.a(member.o)", "x.o"): bytes}."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        raise MapError("%s is not a GNU ld map" % map_path)
    totals = {}
    counting = False
    pending = False
    for line in lines[start:]:
        output = OUTPUT.match(line)
        if output:
            counting = not output.group(1).startswith(NO_FILE_ROOM)
            pending = False
            continue
        if not counting:
            continue
        if pending:
            # A long section name stands alone; address, size and file follow.
            pending = False
            continued = CONTINUED.match(line)
            if continued:
                add(totals, continued.group(3), int(continued.group(2), 16))
                continue
        match = INPUT.match(line)
        if match:
            add(totals, match.group(4), int(match.group(3), 16))
        elif LONG_NAME.match(line):
            pending = True
    return totals


def add(totals, source, size):
    if size:
        source = source.strip()
        totals[source] = totals.get(source, 0) + size
