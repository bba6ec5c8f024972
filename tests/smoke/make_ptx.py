#!/usr/bin/python3
"""Writes an uncompressed 32-bit PTX texture, for the smoke test and for
screenshots: either from a picture (any format Pillow reads) or, with
--quadrants SIDE, a test card of four coloured quadrants whose alpha is 200
in the left half and 50 in the right half."""
import struct
import sys


def ptx_bytes(width, height, rgba_rows, fade=(10, 20, 30)):
    header = struct.pack("<BBHIIBBBB", 0, 32, 0, width, height, 1, fade[2], fade[1], fade[0])
    payload = bytearray()
    for row in rgba_rows:
        for r, g, b, a in row:
            payload += bytes((b, g, r, a))
    return header + struct.pack("<Ii", len(payload), 0) + bytes(payload)


def quadrants(side):
    half = side // 2
    colours = {(0, 0): (255, 0, 0), (1, 0): (0, 255, 0), (0, 1): (0, 0, 255), (1, 1): (255, 255, 0)}
    for y in range(side):
        yield [colours[(x >= half, y >= half)] + ((200 if x < half else 50),) for x in range(side)]


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--quadrants":
        side = int(sys.argv[2])
        data = ptx_bytes(side, side, quadrants(side))
        out = sys.argv[3]
    elif len(sys.argv) == 3:
        from PIL import Image

        picture = Image.open(sys.argv[1]).convert("RGBA")
        width, height = picture.size
        pixels = list(picture.getdata())
        rows = (pixels[y * width:(y + 1) * width] for y in range(height))
        data = ptx_bytes(width, height, rows)
        out = sys.argv[2]
    else:
        sys.exit("usage: make_ptx.py PICTURE OUT.ptx | make_ptx.py --quadrants SIDE OUT.ptx")
    with open(out, "wb") as f:
        f.write(data)


main()
