"""The payload resource's scramble: the 7z archive's first six bytes
permuted and masked, so the resource does not look like a 7z archive, the
rest as 7-Zip wrote it. The packer scrambles, the checks and test tools
unscramble; the installer undoes it in
installer/src/Common/ScriptEngine/PayloadScramble.cpp, whose kOrder and kMask
must stay these.
"""

SIGNATURE = b"7z\xbc\xaf\x27\x1c"
# Stored byte i is archive byte ORDER[i] XOR MASK[i].
ORDER = (5, 3, 1, 4, 2, 0)
MASK = b"KLP7Z!"
HEAD_SIZE = len(ORDER)
# Where an installer carries the scrambled archive: (type, name).
RESOURCE = ("_7Z", "APP.7Z")


def scramble(archive):
    """The stored bytes of a 7z archive; ValueError when it is none."""
    if not archive.startswith(SIGNATURE):
        raise ValueError("not a 7z archive")
    return bytes(archive[ORDER[i]] ^ MASK[i] for i in range(HEAD_SIZE)) + archive[HEAD_SIZE:]


def unscramble(stored):
    """The 7z archive of stored bytes; ValueError when they are a plain
    archive (never scrambled) or too short to hold the head."""
    if stored.startswith(SIGNATURE):
        raise ValueError("the payload is stored as a plain 7z archive")
    if len(stored) < HEAD_SIZE:
        raise ValueError("the payload is %d bytes, shorter than its head" % len(stored))
    head = bytearray(HEAD_SIZE)
    for i, source in enumerate(ORDER):
        head[source] = stored[i] ^ MASK[i]
    return bytes(head) + stored[HEAD_SIZE:]


def installer_archive(image):
    """The plain 7z archive that an installer (a peimage.Image) carries."""
    stored = image.resources().get(RESOURCE)
    if stored is None:
        raise ValueError("no %s resource %s" % RESOURCE)
    return unscramble(stored)
