#!/usr/bin/env python3
"""Zips a skin folder into a skin package: entries in sorted order, deflated,
with fixed time stamps and modes, so the same folder gives the same bytes.

  tools/skinzip.py FOLDER OUT.zip
"""
import os
import sys
import zipfile


def zip_skin(folder, out_path):
    names = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(base, name)
            names.append((os.path.relpath(full, folder).replace(os.sep, "/"), full))
    tmp = out_path + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for arcname, full in names:
            info = zipfile.ZipInfo(arcname, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(full, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: skinzip.py FOLDER OUT.zip")
    zip_skin(sys.argv[1], sys.argv[2])
