"""Reads a GNU ld map: what each input file gave the program's file.

The memory map lists every input section placed in an output section; the
bytes counted are those of output sections that take room in the file
(code, data, unwind tables, imports, resources), so sections that section
garbage collection dropped, and .bss, count nothing.

Also where a build tree keeps its programs' maps (<tree>/maps, written by
the links CMake runs) and the list of static libraries CMake writes beside
them (components.txt: ARCHIVE|COMPONENT, COMPONENT the folder of a
third-party source under the build's deps, or "own").
"""
import os
import re

# Output sections that take no room in the file.
NO_FILE_ROOM = (".bss", ".debug", "/DISCARD/", ".comment", ".stab", ".gnu.lto")
INPUT = re.compile(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
CONTINUED = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)")
LONG_NAME = re.compile(r"^ \S+$")


# An input inside an archive, as the map names it: "lib.a(member.o)".
MEMBER = re.compile(r"^(\S.*?\.a)\((.*)\)$")
# The programs whose links leave a map in <tree>/maps: {program: map file}.
PROGRAM_MAPS = {"CorvoSetup.exe": "CorvoSetup.map", "Uninstall.exe": "Uninstall.map"}
OWN = "own"


class MapError(Exception):
    pass


SYMBOL = re.compile(r"^\s+0x[0-9a-f]+\s+(\S.*)$")


class InputSection:
    def __init__(self, name, source, size):
        self.name, self.source, self.size = name, source.strip(), size
        self.symbols = []  # what the map names in it (demangled by ld)


def input_sections(map_path):
    """Every input section placed in an output section that takes room in
    the file, in map order."""
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        raise MapError("%s is not a GNU ld map" % map_path)
    sections = []
    counting = False
    pending = None  # a long section name stands alone; address, size and file follow
    for line in lines[start:]:
        output = OUTPUT.match(line)
        if output:
            counting = not output.group(1).startswith(NO_FILE_ROOM)
            pending = None
            continue
        if not counting:
            continue
        if pending:
            name, pending = pending, None
            continued = CONTINUED.match(line)
            if continued:
                sections.append(InputSection(name, continued.group(3), int(continued.group(2), 16)))
                continue
        match = INPUT.match(line)
        if match:
            sections.append(InputSection(match.group(1), match.group(4), int(match.group(3), 16)))
        elif LONG_NAME.match(line):
            pending = line.strip()
        elif sections:
            symbol = SYMBOL.match(line)
            if symbol:
                sections[-1].symbols.append(symbol.group(1).strip())
    return sections


def bytes_by_input(map_path):
    """{input file as the map names it ("lib.a(member.o)", "x.o"): bytes}."""
    totals = {}
    for section in input_sections(map_path):
        if section.size:
            totals[section.source] = totals.get(section.source, 0) + section.size
    return totals


def archive_of(source):
    """The archive an input came from, as the map names it, or None for an
    object outside any archive and for what the linker made itself."""
    match = MEMBER.match(source)
    return match.group(1) if match else None


def program_maps(tree):
    """[(program, map path)] of a build tree's shipped programs."""
    return [(program, os.path.join(tree, "maps", name)) for program, name in PROGRAM_MAPS.items()]


def components_path(maps_folder):
    return os.path.join(maps_folder, "components.txt")


def read_components(path):
    """{archive path (normalised): component} of a components.txt."""
    components = {}
    with open(path) as f:
        for line in f:
            archive, _, component = line.strip().partition("|")
            if archive:
                components[os.path.normpath(archive)] = component
    return components
