"""How the packer cuts a payload into solid blocks.

The installer decodes two blocks at once and writes each block's files on its
own worker, so a payload in two blocks of equal decoding work installs on two
cores. Decoding work is not size: LZMA2 stores data that does not compress as
it is, which costs little more than a copy, while compressed program files
cost per byte. Each file's work is estimated from how well samples of it
compress, and the cut falls where half the work is done, in path order (so
neighbouring files, which compress best together, stay together).
"""
import os
import zlib

# Below this a payload stays one block: a second worker would have little to do.
SPLIT_FROM = 1 << 20
SAMPLE = 64 << 10
# What a byte that LZMA2 stores as it is costs, against one it decodes.
STORED_COST = 0.05


def payload_entries(folder):
    """(files, empty folders) under `folder`, relative with "/" separators, sorted."""
    files, empty = [], []
    for top, dirs, names in os.walk(folder):
        dirs.sort()
        rel = os.path.relpath(top, folder).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        if not dirs and not names and prefix:
            empty.append(prefix[:-1])
        files.extend(prefix + name for name in sorted(names))
    return files, empty


def decode_work(path):
    """The file's size, weighted by whether samples of it compress."""
    size = os.path.getsize(path)
    if size == 0:
        return 0.0
    with open(path, "rb") as f:
        sample = b""
        for offset in sorted({0, max(0, size // 2 - SAMPLE // 2), max(0, size - SAMPLE)}):
            f.seek(offset)
            sample += f.read(SAMPLE)
    compresses = len(zlib.compress(sample, 1)) < 0.9 * len(sample)
    return float(size) if compresses else size * STORED_COST


def split_blocks(folder):
    """The payload's entries as one or two lists, one per solid block."""
    files, empty = payload_entries(folder)
    if len(files) < 2 or sum(os.path.getsize(os.path.join(folder, name)) for name in files) < SPLIT_FROM:
        return [files + empty]
    works = [decode_work(os.path.join(folder, name)) for name in files]
    half, done = sum(works) / 2, 0.0
    cut = len(files) - 1
    for i, work in enumerate(works[:-1]):
        done += work
        if done >= half:
            cut = i + 1
            break
    return [files[:cut], files[cut:] + empty]
