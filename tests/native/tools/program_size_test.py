"""tools/program-size on a small link map: each input counted under the name
the build's components.txt gives its archive, and no report without that
list.

  python3 -m unittest discover -s tests/native/tools -p '*_test.py'
"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
PROGRAM_SIZE = os.path.join(ROOT, "tools", "program-size")

# input as the map names it, bytes it gives, the row it counts in
INPUTS = (
    ("/b/installer/libscriptengine.a(Lua.o)", 0x400, "scriptengine"),
    ("/b/./liblua.a(lapi.o)", 0x800, "lua (third-party)"),  # the map's path is not normalised
    ("/b/delay-imports/libgdiplus_delay.a(d.o)", 0x10, "MinGW-w64 runtime and import libraries"),
    ("/usr/lib/gcc/x/libstdc++.a(string.o)", 0x200, "C++ runtime (libstdc++)"),
    ("/usr/x/lib/libkernel32.a(k.o)", 0x10, "MinGW-w64 runtime and import libraries"),
    ("/elsewhere/libstray.a(s.o)", 0x100, "libstray.a"),
    ("/b/main.obj", 0x80, "objects"),
)
COMPONENTS = "/b/installer/libscriptengine.a|own\n/b/liblua.a|lua\n/b/delay-imports/libgdiplus_delay.a|own\n"


class ProgramSizeTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        self.maps = os.path.join(self.work.name, "maps")
        os.makedirs(self.maps)
        placed = "".join(" .text          0x00401000 %#10x %s\n" % (size, source) for source, size, _ in INPUTS)
        self.map = os.path.join(self.maps, "P.map")
        with open(self.map, "w") as f:
            f.write("Linker script and memory map\n\n.text           0x00401000     0x1000\n" + placed)

    def run_tool(self, *args):
        return subprocess.run([sys.executable, PROGRAM_SIZE] + list(args), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)

    def test_rows_follow_the_components_list(self):
        with open(os.path.join(self.maps, "components.txt"), "w") as f:
            f.write(COMPONENTS)
        result = self.run_tool(self.map)
        self.assertEqual(result.returncode, 0, result.stdout)
        rows = {line[:-10].strip(): float(line[-10:]) for line in result.stdout.splitlines()[1:]}
        expected = {}
        for _, size, row in INPUTS:
            expected[row] = expected.get(row, 0) + size / 1024
        expected["total"] = sum(size for _, size, _ in INPUTS) / 1024
        self.assertEqual(rows, {row: round(kib, 1) for row, kib in expected.items()})

    def test_without_the_components_list_no_report(self):
        result = self.run_tool(self.map)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("components.txt", result.stdout)


if __name__ == "__main__":
    unittest.main()
