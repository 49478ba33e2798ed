"""Links a Windows program of a build from the recipe CMake writes for it
(build/<arch>/<program>-link.txt: compiler, resource compiler, flags, entry
objects, static libraries, system libraries) with a resource script. The
installer (tools/pack-installer, with its scripts and payload) and the
uninstaller (tools/link-program, when the build links it) are linked here,
and carry the same window resources; the same inputs give the same bytes.
"""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MANIFEST = os.path.join(ROOT, "installer/res/installer.manifest")


class LinkError(Exception):
    pass


def read_recipe(path):
    if not os.path.exists(path):
        raise LinkError("%s is missing: build the program's code first (make build)" % path)
    recipe = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key:
                recipe[key] = value
    return recipe


def rc_quote(path):
    return '"%s"' % path.replace("\\", "\\\\")


def window_resources(skin_zip, icon_old, icon_new):
    """The resources both wizards read: the skin package, the window icons
    (256 the old product icon, 257 the new one), the program's icon and the
    manifest that asks for administrator rights."""
    return "".join((
        "249 CUSTOM %s\n" % rc_quote(os.path.abspath(skin_zip)),
        "256 CUSTOM %s\n" % rc_quote(os.path.abspath(icon_old)),
        "257 CUSTOM %s\n" % rc_quote(os.path.abspath(icon_new)),
        "1 ICON %s\n" % rc_quote(os.path.abspath(icon_new)),
        "1 24 %s\n" % rc_quote(MANIFEST),
    ))


def run(cmd):
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise LinkError("%s failed:\n%s" % (cmd[0], result.stdout.decode(errors="replace")))


def link(recipe, resources, work, out, extra_flags=()):
    """Compiles `resources` (resource script text, UTF-8; empty for the code
    alone) in `work` and links the recipe's code with it into `out`."""
    objects = recipe["objects"].split(";")
    if resources:
        rc = os.path.join(work, "program.rc")
        with open(rc, "w", encoding="utf-8") as f:
            f.write("#pragma code_page(65001)\n" + resources)
        objects.append(os.path.join(work, "program.res.o"))
        run([recipe["windres"], "-O", "coff", "-i", rc, "-o", objects[-1]])
    run([recipe["compiler"]] + recipe["flags"].split() + list(extra_flags) + objects
        + recipe["libraries"].split() + recipe["system"].split() + ["-o", out])
