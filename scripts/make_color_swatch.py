#!/usr/bin/env python3
"""Writes content/textures/colorSwatch.png, the livery palette (8 x 4 cells, one pixel each).

The game reads the swatch bottom row first, left to right, so the first row below is palette
entries 0..7. Standard library only, so it runs anywhere the build does.
"""
import struct
import sys
import zlib
from pathlib import Path

# Palette rows from the BOTTOM of the image up.
ROWS = [
    # neutrals and the classic race colours
    ["f4f4f0", "d9d9d4", "9ea3a8", "5b6168", "30343a", "141518", "1d2f5e", "c8102e"],
    # warm: reds to greens
    ["e63946", "ff6b35", "f7931e", "ffb703", "ffd60a", "e9f542", "9bd531", "3fa34d"],
    # cool: greens to blues
    ["1b6b3a", "06a77d", "118ab2", "2ec4b6", "5fc9f8", "1e88e5", "2541b2", "3a2e8c"],
    # purples, pinks and pastels
    ["7b2cbf", "9d4edd", "d63384", "ff4d9d", "ff7f6e", "f4a582", "e9d8a6", "a8e6cf"],
]


def png(width, height, rows_top_first):
    raw = b"".join(b"\x00" + bytes(row) for row in rows_top_first)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "content/textures/colorSwatch.png"
    width = len(ROWS[0])
    rows = []
    for row in reversed(ROWS):  # PNG stores the top row first
        pixels = []
        for hexcol in row:
            pixels += [int(hexcol[i:i + 2], 16) for i in (0, 2, 4)] + [255]
        rows.append(pixels)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png(width, len(ROWS), rows))


if __name__ == "__main__":
    main()
