"""The scripts compiled from several source files (installer/scripts/*.chunk).

luac makes every file of a chunk a function of its own, so a name that one
file keeps local is, in the next file, a global that nothing sets: it reads
nil, and fails only when that line runs. These tests read what each shipped
chunk's files take from one another and from outside, as the packer lists
them, and check the check on small chunks that make that mistake.

  python3 -m unittest discover -s tests/native/tools -p '*_test.py'   (LUAC: build/host/luac64)
"""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SCRIPTS = os.path.join(ROOT, "installer", "scripts")
LUAC = os.environ.get("LUAC", os.path.join(ROOT, "build", "host", "luac64"))
LUA = os.environ.get("LUA", os.path.join(ROOT, "build", "host", "lua52"))
# The tables through which the files of a shipped chunk hand values over.
SHARED_TABLES = ("common", "install")
# What the engine gives every script besides its Lua_ functions.
ENGINE_GLOBALS = {"GLibTab", "WString", "AString", "RawBuffer"}
GLOBAL_ACCESS = re.compile(r'\b(GETTABUP|SETTABUP)\b.*; _ENV "([^"]+)"')


def load_packer():
    loader = importlib.machinery.SourceFileLoader("pack_installer", os.path.join(ROOT, "tools", "pack-installer"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def lua_library_names():
    out = subprocess.run([LUA, "-e", "for name in pairs(_G) do print(name) end"], stdout=subprocess.PIPE,
                         check=True, text=True).stdout
    return set(out.split())


def unknown_globals(sources, config):
    """The globals that the chunk of `sources` reads and that neither its
    files, nor the configuration, Lua's libraries or the engine set; names of
    settings (global_*) count as set: the configuration may leave them nil."""
    listing = subprocess.run([LUAC, "-p", "-l"] + sources + [config], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, check=True, text=True).stdout
    read, written = set(), set()
    for access, name in GLOBAL_ACCESS.findall(listing):
        (read if access == "GETTABUP" else written).add(name)
    given = written | lua_library_names() | ENGINE_GLOBALS
    return sorted(n for n in read - given if not n.startswith(("Lua_", "global_")))


def code_of(path):
    """The file's text without string literals and comments."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', '""', text)
    return re.sub(r"--[^\n]*", "", text)


def unknown_fields(sources, tables=SHARED_TABLES):
    """The fields of the shared tables that a file reads and no file sets:
    by `table.name = ...` (also in a list of targets), `function table.name`,
    or as a key of the table's constructor `table = { name = ... }`."""
    names = "|".join(tables)
    used, set_ = set(), set()
    for source in sources:
        code = code_of(source)
        used.update(re.findall(r"\b((?:%s)\.\w+)" % names, code))
        for targets in re.findall(r"^[ \t]*((?:(?:%s)\.\w+[ \t]*,[ \t]*)*(?:%s)\.\w+)[ \t]*=(?!=)" % (names, names),
                                  code, re.M):
            set_.update(re.findall(r"(?:%s)\.\w+" % names, targets))
        set_.update(re.findall(r"\bfunction\s+((?:%s)\.\w+)" % names, code))
        for table, body in re.findall(r"^(%s)\s*=\s*\{(.*?)\}" % names, code, re.M | re.S):
            set_.update("%s.%s" % (table, key) for key in re.findall(r"(?:^|,)\s*(\w+)\s*=(?!=)", body))
    return sorted(used - set_)


class ShippedChunksTest(unittest.TestCase):
    def test_every_name_a_file_reads_is_given(self):
        packer = load_packer()
        for chunk in ("install.chunk", "uninstall.chunk"):
            with self.subTest(chunk=chunk):
                sources = packer.script_sources(os.path.join(SCRIPTS, chunk))
                self.assertEqual(os.path.basename(sources[0]), "common.lua")
                self.assertEqual(unknown_globals(sources, os.path.join(SCRIPTS, "config.lua")), [])
                self.assertEqual(unknown_fields(sources), [])


class ChunkCheckTest(unittest.TestCase):
    """Two files made into one chunk: what the check reports of the second."""

    def test_names_that_do_not_cross_files(self):
        first = ("local helper = function() end\nshared = { known = 1 }\nfunction shared.run() end\n"
                 "shared.a, shared.b = 1, 2\nvisible = true\n")
        cases = (
            # the second file, the unknown globals, the unknown fields
            ("visible = not visible\nshared.run(shared.known + shared.a + shared.b)\n", [], []),
            ("helper()\n", ["helper"], []),
            ("print(shared.missing)\n", [], ["shared.missing"]),
            ("if shared.known == shared.other then end\n", [], ["shared.other"]),
            ('print("shared.quoted") -- shared.commented\n', [], []),
            ("print(global_left_nil, Lua_Logout, GLibTab, string.format)\n", [], []),
        )
        with tempfile.TemporaryDirectory() as work:
            files = [os.path.join(work, name) for name in ("first.lua", "second.lua", "config.lua")]
            for path, text in zip((files[0], files[2]), (first, "global_set = 1\n")):
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            for second, globals_, fields in cases:
                with self.subTest(second=second):
                    with open(files[1], "w", encoding="utf-8") as f:
                        f.write(second)
                    self.assertEqual(unknown_globals(files[:2], files[2]), globals_)
                    self.assertEqual(unknown_fields(files[:2], ("shared",)), fields)


class ScriptSourcesTest(unittest.TestCase):
    def test_lists(self):
        packer = load_packer()
        with tempfile.TemporaryDirectory() as work:
            os.mkdir(os.path.join(work, "sub"))
            for name in ("a.lua", "sub/b.lua"):
                open(os.path.join(work, name), "w").close()
            cases = (
                # the list's text, the sources (relative) or the packer's error
                ("a.lua\n", ["a.lua"]),
                ("# comment\n\n  sub/b.lua  \na.lua\n", ["sub/b.lua", "a.lua"]),
                ("# only a comment\n", "names no source file"),
                ("a.lua\nmissing.lua\n", "do not exist"),
            )
            for text, expected in cases:
                with self.subTest(text=text):
                    chunk = os.path.join(work, "x.chunk")
                    with open(chunk, "w") as f:
                        f.write(text)
                    if isinstance(expected, list):
                        self.assertEqual(packer.script_sources(chunk), [os.path.join(work, e) for e in expected])
                    else:
                        with self.assertRaises(SystemExit) as failure:
                            packer.script_sources(chunk)
                        self.assertIn(expected, str(failure.exception))
            self.assertEqual(packer.script_sources(os.path.join(work, "a.lua")), [os.path.join(work, "a.lua")])


if __name__ == "__main__":
    unittest.main()
