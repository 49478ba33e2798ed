"""tools/peimage.py on small images: the delay-load descriptors that
check-shipped-installer follows (PE32 and PE32+), and the machine it prints
for tests/wine-run, which starts a 32-bit program on WOW64 by it.

  python3 -m unittest discover -s tests/native/tools -p '*_test.py'
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PEIMAGE = os.path.join(ROOT, "tools", "peimage.py")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import peimage  # noqa: E402

SECTION_RVA, SECTION_RAW = 0x1000, 0x200
DESCRIPTOR, NAME, IAT, NAMES = 0x1000, 0x1040, 0x1080, 0x10C0


def image(machine, magic, attributes=1, slots=(0x401234, 0x401240)):
    """An image of one section that holds a delay-load descriptor of
    x.dll whose import address table starts with `slots`."""
    data = bytearray(SECTION_RAW + 0x200)
    data[:2] = b"MZ"
    struct.pack_into("<I", data, 0x3C, 0x80)
    data[0x80:0x84] = b"PE\0\0"
    optional_size = 224 if magic == peimage.PE32_MAGIC else 240
    struct.pack_into("<HHIIIHH", data, 0x84, machine, 1, 0, 0, 0, optional_size, 0)
    optional = 0x80 + 24
    struct.pack_into("<H", data, optional, magic)
    section = optional + optional_size
    struct.pack_into("<IIII", data, section + 8, 0x200, SECTION_RVA, 0x200, SECTION_RAW)

    def at(rva):
        return SECTION_RAW + rva - SECTION_RVA
    struct.pack_into("<IIIIII", data, at(DESCRIPTOR), attributes, NAME, 0, IAT, NAMES, 0)
    data[at(NAME):at(NAME) + 6] = b"x.dll\0"
    width, form = (4, "<I") if magic == peimage.PE32_MAGIC else (8, "<Q")
    for i, slot in enumerate(slots):
        struct.pack_into(form, data, at(IAT) + width * i, slot)
        struct.pack_into(form, data, at(NAMES) + width * i, 0x1100 + 2 * i)
    return bytes(data)


class PeImageTest(unittest.TestCase):
    def test_delay_import(self):
        cases = (
            (image(0x14C, 0x10B), ("x.dll", [0x401234, 0x401240])),
            (image(0x8664, 0x20B, slots=(0x140001234, 0x140001240, 0x140001250)),
             ("x.dll", [0x140001234, 0x140001240, 0x140001250])),
            (image(0x14C, 0x10B, slots=()), ("x.dll", [])),
            # Addresses as virtual addresses (attributes 0): not read.
            (image(0x14C, 0x10B, attributes=0), None),
        )
        for data, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(peimage.Image(data).delay_import(DESCRIPTOR), expected)

    def test_machine_for_the_shell(self):
        cases = (
            (image(0x14C, 0x10B), 0, "i386\n"),
            (image(0x8664, 0x20B), 0, "amd64\n"),
            (image(0x1C4, 0x10B), 0, "0x1c4\n"),
            (b"#!/bin/sh\n", 1, ""),
        )
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "program.exe")
            for data, code, printed in cases:
                with self.subTest(printed=printed, head=data[:4]):
                    with open(path, "wb") as f:
                        f.write(data)
                    result = subprocess.run([sys.executable, PEIMAGE, "machine", path], stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, text=True)
                    self.assertEqual((result.returncode, result.stdout), (code, printed))


if __name__ == "__main__":
    unittest.main()
