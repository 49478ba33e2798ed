#!/usr/bin/env python3
"""Writes the version resource of one of our programs, as resource-script
text, from the configuration script it ships with: file and product version
from global_version, the product name, the company (the publisher the
installer registers) and the copyright line. The configuration runs in the
build's own Lua interpreter, so a value computed there reads as it will at
install time.

  tools/versionrc.py LUA CONFIG.lua installer|uninstaller FILENAME OUT.rc

LUA is the host build's interpreter (build/host/lua52) and FILENAME the name
the program ships under. The description is the product name and what the
program is, in the product's language.
"""
import os
import subprocess
import sys

FIELDS = ("global_version", "global_product_name", "global_company_name", "global_legalcopyright")
# Simplified Chinese (0x0804) in UTF-16 (code page 1200): the product's
# language, and the strings are Unicode whatever it is.
LANGUAGE, CODEPAGE = 0x0804, 1200
ROLES = {"installer": "安装程序", "uninstaller": "卸载程序"}

# Runs the configuration chunk and prints each field as NAME=HEX, so any
# byte of a value passes through unchanged. The installer's own functions
# do not exist here: a main chunk that calls one (to trace, say) gets a
# function that does nothing. A configuration without global_version (a
# test's) describes no product: nothing is printed.
READER = r"""
setmetatable(_G, { __index = function(_, name)
  if type(name) == "string" and name:match("^Lua_") then return function() end end
end })
local text = io.read("*a")
local chunk, err = load(text, "=configuration")
if not chunk then io.stderr:write(err, "\n") os.exit(1) end
chunk()
if rawget(_G, "global_version") == nil then os.exit(0) end
for _, name in ipairs(FIELDS) do
  local value = rawget(_G, name)
  if type(value) ~= "string" then
    io.stderr:write(name, " is ", type(value), ", not text\n") os.exit(2)
  end
  io.write(name, "=", (value:gsub(".", function(c) return string.format("%02x", c:byte()) end)), "\n")
end
"""


class ConfigError(Exception):
    pass


class ConfigDoesNotRun(ConfigError):
    """The main chunk fails (a test's configuration made to fail, say)."""


def config_values(lua, config_text):
    """{field: str} of the configuration's product identity; empty when it
    names no version."""
    script = "local FIELDS = {%s}\n" % ", ".join('"%s"' % f for f in FIELDS) + READER
    result = subprocess.run([lua, "-e", script], input=config_text, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        message = result.stderr.decode(errors="replace").strip()
        raise (ConfigError if result.returncode == 2 else ConfigDoesNotRun)(message or "the configuration did not run")
    values = {}
    for line in result.stdout.decode().splitlines():
        name, _, hexed = line.partition("=")
        values[name] = bytes.fromhex(hexed).decode("utf-8")
    return values


def version_numbers(version):
    parts = version.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 0xFFFF for p in parts):
        raise ConfigError("global_version %r is not four dot-separated numbers up to 65535" % version)
    return [int(p) for p in parts]


def rc_string(text):
    # Resource-script strings: a quote is doubled, a backslash escaped.
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '""')


def version_rc(values, role, filename):
    if not values:
        return ""
    description = "%s %s" % (values["global_product_name"], ROLES[role])
    numbers = ",".join(str(n) for n in version_numbers(values["global_version"]))
    strings = (
        ("CompanyName", values["global_company_name"]),
        ("FileDescription", description),
        ("FileVersion", values["global_version"]),
        ("InternalName", os.path.splitext(filename)[0]),
        ("LegalCopyright", values["global_legalcopyright"]),
        ("OriginalFilename", filename),
        ("ProductName", values["global_product_name"]),
        ("ProductVersion", values["global_version"]),
    )
    lines = [
        "1 VERSIONINFO",
        "FILEVERSION " + numbers,
        "PRODUCTVERSION " + numbers,
        "FILEFLAGSMASK 0x3f",
        "FILEFLAGS 0x0",
        "FILEOS 0x40004",  # VOS_NT_WINDOWS32
        "FILETYPE 0x1",  # VFT_APP
        "FILESUBTYPE 0x0",
        "BEGIN",
        '  BLOCK "StringFileInfo"',
        "  BEGIN",
        '    BLOCK "%04x%04x"' % (LANGUAGE, CODEPAGE),
        "    BEGIN",
    ]
    lines += ["      VALUE %s, %s" % (rc_string(key), rc_string(value)) for key, value in strings]
    lines += [
        "    END",
        "  END",
        '  BLOCK "VarFileInfo"',
        "  BEGIN",
        '    VALUE "Translation", 0x%x, %d' % (LANGUAGE, CODEPAGE),
        "  END",
        "END",
    ]
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    lua, config, role, filename, out = sys.argv[1:]
    if role not in ROLES:
        sys.exit(__doc__)
    with open(config, "rb") as f:
        text = f.read()
    try:
        rc = version_rc(config_values(lua, text), role, filename)
    except ConfigError as e:
        sys.exit("versionrc: %s: %s" % (config, e))
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("#pragma code_page(65001)\n" + rc)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
