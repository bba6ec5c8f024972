"""Textures and PTX writing in Python terms, over the ctypes binding.

A Texture owns one library handle and frees it when closed or collected.
Every failure of the library becomes a TexmillError (an OSError) carrying
the library's status and its message, the same text texmill-cli prints.
Names the caller chooses from (readings, encodings, qualities) are tables,
so the parser, its message and the documentation read the same words.
"""

import ctypes
import os
import tempfile

from texmill._library import (Container, Encoding, Error, Fade, Image, Info, Quality,
                              Reading, Status, WriteOptions, lib)

READINGS = {"texmill": Reading.TEXMILL, "standard": Reading.STANDARD}
ENCODINGS = {"none": Encoding.UNCOMPRESSED, "dxt1": Encoding.DXT1, "dxt5": Encoding.DXT5}
QUALITIES = {"fast": Quality.FAST, "normal": Quality.NORMAL, "best": Quality.BEST}


class TexmillError(OSError):
    """A failure reported by libtexmill: `status` names its kind, str() is
    the library's message."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = Status(status)
        self.message = message

    def __str__(self):
        return self.message


def _raise(error):
    raise TexmillError(error.status, error.message.decode("utf-8", "replace"))


def choose(table, value, what):
    """The table's entry for `value`, or a ValueError listing the choices."""
    try:
        return table[value]
    except (KeyError, TypeError):
        raise ValueError(f"{what} is {value!r}; it takes " + ", ".join(table)) from None


def version():
    return lib.texmill_version().decode("utf-8")


class Texture:
    """One PTX or DDS file's texture, opened from its bytes."""

    def __init__(self, data):
        handle = ctypes.c_void_p()
        error = Error()
        if lib.texmill_open_memory(data, len(data), ctypes.byref(handle),
                                   ctypes.byref(error)) != Status.OK:
            _raise(error)
        self._handle = handle
        info = Info()
        lib.texmill_get_info(self._handle, ctypes.byref(info))
        self.container = Container(info.container)
        self.size = (info.width, info.height)
        self.levels_stated = info.levels_stated
        self.levels = info.levels_readable
        self.has_alpha = bool(info.has_alpha)
        self.block_compressed = bool(info.block_compressed)
        self.packed = bool(info.packed)
        self.fade = (info.fade_red, info.fade_green, info.fade_blue) if info.has_fade else None
        self.format_name = info.format_name.decode("utf-8")
        self.format_label = info.format_label.decode("utf-8")

    @classmethod
    def from_file(cls, path):
        with open(path, "rb") as file:
            return cls(file.read())

    def close(self):
        if self._handle:
            lib.texmill_close(self._handle)
            self._handle = None

    def __del__(self):
        if getattr(self, "_handle", None):
            self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def level_size(self, level):
        width, height = ctypes.c_int(), ctypes.c_int()
        if lib.texmill_level_size(self._handle, level, ctypes.byref(width),
                                  ctypes.byref(height)) != Status.OK:
            raise TexmillError(Status.ARGUMENT, f"The texture has no level {level}")
        return width.value, height.value

    def level_for_size(self, width, height):
        return lib.texmill_level_for_size(self._handle, width, height)

    def decode(self, level, reading="texmill"):
        """Level `level` as straight R, G, B, A bytes, rows top first."""
        width, height = self.level_size(level)
        pixels = ctypes.create_string_buffer(width * height * 4)
        error = Error()
        if lib.texmill_decode_level(self._handle, level, choose(READINGS, reading, "reading"),
                                    pixels, width * 4, ctypes.byref(error)) != Status.OK:
            _raise(error)
        return pixels.raw


def write_ptx(path, levels, compression="none", quality="normal", fade=None, mip_levels=0,
              as_given=False):
    """Writes a PTX file atomically. `levels` holds (width, height, rgba
    bytes) pictures, largest first: one picture becomes level 0 of a chain
    made as texmill-cli convert makes it (`mip_levels` 1 for level 0
    alone), unless `as_given`; several are stored as given. `fade` is
    (r, g, b), or None for the measured colour."""
    options = WriteOptions()
    lib.texmill_write_options_init(ctypes.byref(options))
    options.encoding = choose(ENCODINGS, compression, "compression")
    options.quality = choose(QUALITIES, quality, "quality")
    if fade is not None:
        red, green, blue = (int(channel) for channel in fade)
        if not all(0 <= channel <= 255 for channel in (red, green, blue)):
            raise ValueError(f"fade is {fade!r}; it takes three whole numbers 0 to 255")
        options.fade = Fade.GIVEN
        options.fade_red, options.fade_green, options.fade_blue = red, green, blue
    options.mip_levels = mip_levels
    buffers = [ctypes.create_string_buffer(bytes(rgba), len(rgba)) for _, _, rgba in levels]
    images = (Image * len(levels))(*(
        Image(ctypes.cast(buffer, ctypes.c_void_p), width, height, width * 4)
        for (width, height, _), buffer in zip(levels, buffers)))
    error = Error()
    target = os.fsencode(path)
    if len(levels) == 1 and not as_given:
        status = lib.texmill_write_ptx(target, images, ctypes.byref(options), ctypes.byref(error))
    else:
        status = lib.texmill_write_ptx_levels(target, images, len(levels), ctypes.byref(options),
                                              ctypes.byref(error))
    if status != Status.OK:
        _raise(error)


def ptx_bytes(levels, **options):
    """The bytes write_ptx would write, for writers that own the file."""
    with tempfile.TemporaryDirectory(prefix="texmill-") as folder:
        path = os.path.join(folder, "texture.ptx")
        write_ptx(path, levels, **options)
        with open(path, "rb") as file:
            return file.read()
