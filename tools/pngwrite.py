"""Writes PNG images (8 bits a channel, no interlace) from their filtered
rows, for the tools that draw the committed artwork and the test fixtures'
images."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGB = 2
RGBA = 6


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(width, height, raw, colour_type):
    """The file of an image whose rows, each led by its filter byte, are raw;
    colour_type is RGB or RGBA."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")
