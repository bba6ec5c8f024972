#!/usr/bin/python3
"""Checks a screenshot of the viewer showing the quadrant test card: the
colour preview must hold the four quadrants, each 128 x 128, and the alpha
preview beside it (263 pixels to the right, as the window lays them out) the
two alpha halves as greys."""
import sys

from PIL import Image

shot = Image.open(sys.argv[1]).convert("RGB")
width, height = shot.size
pixels = shot.load()
red = [(x, y) for y in range(height) for x in range(width) if pixels[x, y] == (255, 0, 0)]
if not red:
    sys.exit("no red quadrant anywhere on the screen: the colour preview shows nothing")
left = min(x for x, _ in red)
top = min(y for _, y in red)
print(f"colour preview at {left},{top}")

expected = [
    ((0, 0), (255, 0, 0)), ((128, 0), (0, 255, 0)), ((0, 128), (0, 0, 255)),
    ((128, 128), (255, 255, 0)), ((263, 0), (200, 200, 200)), ((263, 128), (200, 200, 200)),
    ((263 + 128, 0), (50, 50, 50)), ((263 + 128, 128), (50, 50, 50)),
]
failures = []
for (dx, dy), colour in expected:
    for y in range(top + dy, top + dy + 128):
        for x in range(left + dx, left + dx + 128):
            if pixels[x, y] != colour:
                failures.append(f"{x - left},{y - top} is {pixels[x, y]}, expected {colour}")
                break
        else:
            continue
        break
if failures:
    sys.exit("previews differ from the test card:\n" + "\n".join(failures))
print("both previews show the test card")
