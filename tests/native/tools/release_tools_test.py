"""The release tools' decisions on small inputs: which configurations give a
version resource, what the notices tool accepts from a link map, and which
files the signer treats as unsigned programs.

  python3 -m unittest discover -s tests/native/tools -p '*_test.py'   (LUA: build/host/lua52)
"""
import importlib.machinery
import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import signing  # noqa: E402
import versionrc  # noqa: E402

LUA = os.environ.get("LUA", os.path.join(ROOT, "build", "host", "lua52"))
NOTICES = os.path.join(ROOT, "tools", "third-party-notices")
IDENTITY = (b'global_version = "7.0.6.18"\nglobal_product_name = "P"\n'
            b'global_company_name = "C \\"Q\\" Ltd."\nglobal_legalcopyright = "(C) C"\n')


def load_notices():
    loader = importlib.machinery.SourceFileLoader("third_party_notices", NOTICES)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class VersionResourceTest(unittest.TestCase):
    def test_configurations(self):
        cases = (
            # configuration, expected: None = no resource, str = error text, else a line in the resource
            (b'Lua_Logout("loaded")\nglobal_app_id = 1\n', None),
            (IDENTITY, 'VALUE "CompanyName", "C ""Q"" Ltd."'),
            (IDENTITY, "FILEVERSION 7,0,6,18"),
            (IDENTITY + b'global_version = "7.0." .. 6 .. ".19"\n', "FILEVERSION 7,0,6,19"),
            (IDENTITY + b'global_version = "7.0.6"\n', "four dot-separated numbers"),
            (IDENTITY + b'global_version = "7.0.6.65536"\n', "four dot-separated numbers"),
            (IDENTITY + b"global_company_name = nil\n", "global_company_name is nil"),
            (b"global_version = ", "configuration"),
            (IDENTITY + b'error("made to fail")\n', "made to fail"),
        )
        for config, expected in cases:
            with self.subTest(config=config, expected=expected):
                try:
                    rc = versionrc.version_rc(versionrc.config_values(LUA, config), "installer", "Setup.exe")
                except versionrc.ConfigError as e:
                    self.assertIsInstance(expected, str)
                    self.assertIn(expected, str(e))
                    continue
                if expected is None:
                    self.assertEqual(rc, "")
                else:
                    self.assertIn(expected, rc)


class NoticesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.dir = self.work.name
        deps = os.path.join(self.dir, "deps", "thing", "debian")
        os.makedirs(deps)
        with open(os.path.join(deps, "control"), "w") as f:
            f.write("Source: libthing\n")
        with open(os.path.join(deps, "copyright"), "w") as f:
            f.write("Copyright: Thing authors\nLicense: MIT\n")
        with open(os.path.join(self.dir, "deps", "thing", ".version"), "w") as f:
            f.write("1.0-1\n")
        self.components = self.write("components.txt", "/b/libthing.a|thing\n/b/libours.a|own\n")

    def tearDown(self):
        self.work.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def map_of(self, name, *archives, emptied=()):
        """A link map in which each archive gave 16 bytes of code, and each
        of `emptied` only sections that garbage collection dropped."""
        placed = "".join(" .text          0x00401000       0x10 %s(x.o)\n" % a for a in archives)
        placed += "".join(" .text          0x00401010        0x0 %s(y.o)\n" % a for a in emptied)
        return self.write(name, "Linker script and memory map\n\n.text           0x00401000     0x1000\n" + placed +
                          " *(.text$*)\n\n.bss            0x00402000       0x20\n .bss           0x00402000"
                          "       0x20 /b/libbss.a(z.o)\n")

    def notices(self, *args):
        return subprocess.run([sys.executable, NOTICES, "--components", self.components, "--deps",
                               os.path.join(self.dir, "deps")] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_maps(self):
        out = os.path.join(self.dir, "NOTICES.txt")
        cases = (
            # archives in the map, whether the tool succeeds, text expected in its output or the notices
            (("/b/libours.a", "/b/libthing.a"), True, "libthing (Debian source package, version 1.0-1): A.exe"),
            (("/b/libours.a",), True, "THIRD-PARTY NOTICES"),
            (("/b/libthing.a", "/nowhere/libmystery.a"), False, "libmystery.a, linked into A.exe"),
        )
        for archives, ok, text in cases:
            with self.subTest(archives=archives):
                # What collection emptied, or only reserved memory for, needs no notice.
                mapped = self.map_of("a.map", *archives, emptied=("/nowhere/libdropped.a",))
                result = self.notices("--map", "A.exe=" + mapped, "--out", out)
                self.assertEqual(result.returncode == 0, ok, result.stdout)
                if ok:
                    with open(out) as f:
                        self.assertIn(text, f.read())
                else:
                    self.assertIn(text, result.stdout)

    def test_check_finds_what_the_shipped_notices_lack(self):
        both = ("--map", "A.exe=" + self.map_of("a.map", "/b/libthing.a"),
                "--map", "B.exe=" + self.map_of("b.map", "/b/libthing.a"))
        only_a = ("--map", "A.exe=" + self.map_of("a.map", "/b/libthing.a"))
        shipped = os.path.join(self.dir, "shipped.txt")
        self.assertEqual(self.notices(*only_a, "--out", shipped).returncode, 0)
        self.assertEqual(self.notices(*only_a, "--check", shipped).returncode, 0)
        # B.exe now links the library too, and the notices were not remade.
        result = self.notices(*both, "--check", shipped)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("not listed for B.exe", result.stdout)
        # The copyright file changed after the notices were made.
        self.write(os.path.join("deps", "thing", "debian", "copyright"), "Copyright: Others\n")
        result = self.notices(*only_a, "--check", shipped)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("differ", result.stdout)


class SignatureSizeTest(unittest.TestCase):
    def image(self, magic, security_size):
        data = bytearray(1024)
        data[:2] = b"MZ"
        struct.pack_into("<I", data, 0x3C, 0x80)
        data[0x80:0x84] = b"PE\0\0"
        optional = 0x80 + 24
        struct.pack_into("<H", data, optional, magic)
        directories = optional + (96 if magic == 0x10B else 112)
        struct.pack_into("<II", data, directories + 8 * 4, 0x400 if security_size else 0, security_size)
        return bytes(data)

    def test_files(self):
        cases = (
            (self.image(0x10B, 0), 0),
            (self.image(0x20B, 0), 0),
            (self.image(0x10B, 0x1234), 0x1234),
            (self.image(0x20B, 0x88), 0x88),
            (b"MZ" + bytes(20), None),
            (b"plain text, not a program", None),
        )
        with tempfile.TemporaryDirectory() as work:
            for data, expected in cases:
                with self.subTest(expected=expected, head=data[:4]):
                    path = os.path.join(work, "file.exe")
                    with open(path, "wb") as f:
                        f.write(data)
                    self.assertEqual(signing.signature_size(path), expected)


if __name__ == "__main__":
    unittest.main()
