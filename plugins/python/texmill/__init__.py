"""Texmill's textures in Python: PTX files of Zentra1 and Zentra2 and DDS
files, read and written through libtexmill.

Importing the package teaches Pillow (when it is installed) to open PTX
files and the DDS kinds it lacks, with the mip levels as frames, and to
save PTX files:

    import texmill
    from PIL import Image
    image = Image.open("wall.ptx")          # image.info["fade"], ["format"]
    image.seek(image.n_frames - 1)          # the smallest level
    image.save("copy.ptx", compression="dxt5", quality="best")

`texmill.reading` chooses how DXT blocks become pixels: "texmill" (the
viewer's arithmetic, the default) or "standard" (the hardware's). Without
Pillow, Texture and write_ptx work on bytes alone. Image.save empties its
target before any plug-in runs; texmill.save(image, path, ...) writes beside
the target and renames, so a failure leaves an existing file as it was. Failures raise
TexmillError, an OSError whose text is the library's message.
"""

from texmill._texture import (ENCODINGS, QUALITIES, READINGS, Texture, TexmillError, version,
                              write_ptx)

reading = "texmill"

__all__ = ["ENCODINGS", "QUALITIES", "READINGS", "Texture", "TexmillError", "reading", "version",
           "write_ptx"]

try:
    import PIL.Image  # noqa: F401  (only whether Pillow is there)
except ImportError:
    pass
else:
    from texmill import _pillow
    from texmill._pillow import save  # noqa: F401

    _pillow.register()
    __all__.append("save")
