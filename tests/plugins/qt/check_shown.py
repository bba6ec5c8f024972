#!/usr/bin/python3
"""Whether a screenshot shows a picture at 1:1 in the middle of a window:
the picture is placed at the window's centre (a pixel of rounding either
way is searched), and every opaque pixel of the picture must be within 8
levels of the screen's. Prints the match; exits 1 when it is not there.
    check_shown.py SHOT.png PICTURE.png X Y WIDTH HEIGHT"""
import sys
from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
picture = Image.open(sys.argv[2]).convert("RGBA")
x, y, width, height = (int(v) for v in sys.argv[3:7])
opaque = [(px, py, p[:3]) for py in range(picture.height) for px in range(picture.width)
          for p in [picture.getpixel((px, py))] if p[3] == 255]
if not opaque:
    sys.exit("the picture has no opaque pixel")
left = x + (width - picture.width) // 2
top = y + (height - picture.height) // 2
screen = shot.load()


def misses(dx, dy):
    count = 0
    for px, py, colour in opaque:
        sx, sy = left + dx + px, top + dy + py
        if not (0 <= sx < shot.width and 0 <= sy < shot.height):
            count += 1
            continue
        if max(abs(a - b) for a, b in zip(screen[sx, sy], colour)) > 8:
            count += 1
    return count


best = min((misses(dx, dy), dx, dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1))
if best[0] != 0:
    sys.exit(f"{best[0]} of {len(opaque)} opaque pixels differ at best "
             f"(picture placed at {left + best[1]}, {top + best[2]})")
print(f"all {len(opaque)} opaque pixels shown at {left + best[1]}, {top + best[2]}")
