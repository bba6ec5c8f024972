"""Run inside an embedded interpreter (embedded_python.c):

    embedded_check.py PACKAGE_DIR TEXTURE.ptx WIDTH HEIGHT LEVELS

The package imports, finds the library from TEXMILL_LIBRARY, and Pillow
opens the texture with its levels as frames. SystemExit carries a failure
out as the program's status.
"""

import sys

package_dir, texture, width, height, levels = sys.argv[1:]
sys.path.insert(0, package_dir)

import texmill  # noqa: E402
from PIL import Image  # noqa: E402

image = Image.open(texture)
image.seek(image.n_frames - 1)
image.load()
found = (Image.open(texture).size, image.n_frames, image.format)
expected = ((int(width), int(height)), int(levels), "PTX")
if found != expected:
    raise SystemExit(f"embedded: read {found}, expected {expected}")
print("embedded Python", sys.version.split()[0], "read", texture, "with texmill", texmill.version())
