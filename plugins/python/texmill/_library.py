"""The ctypes binding of libtexmill's C interface, and where the library is found.

The structures mirror texmill/texmill.h field for field. The library is
looked for, in order: TEXMILL_LIBRARY (a path, for builds and tests), the
library directory of the prefix this package was installed into (so an
installation under /opt works without LD_LIBRARY_PATH), then the installed
name through the dynamic linker.
"""

import ctypes
import enum
import os

from texmill import _paths

SONAME = "libtexmill.so.0"


class Status(enum.IntEnum):
    OK = 0
    ARGUMENT = 1
    IO = 2
    NOT_A_TEXTURE = 3
    REFUSED = 4
    MEMORY = 5
    WRITE = 6


class Reading(enum.IntEnum):
    TEXMILL = 0
    STANDARD = 1


class Container(enum.IntEnum):
    PTX = 0
    DDS = 1


class Encoding(enum.IntEnum):
    UNCOMPRESSED = 0
    DXT1 = 1
    DXT5 = 2


class Quality(enum.IntEnum):
    NORMAL = 0
    FAST = 1
    BEST = 2


class Fade(enum.IntEnum):
    MEASURED = 0
    GIVEN = 1


class Error(ctypes.Structure):
    _fields_ = [("status", ctypes.c_int), ("message", ctypes.c_char * 1024)]


class Info(ctypes.Structure):
    _fields_ = [
        ("container", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("levels_stated", ctypes.c_int),
        ("levels_readable", ctypes.c_int),
        ("has_alpha", ctypes.c_int),
        ("block_compressed", ctypes.c_int),
        ("packed", ctypes.c_int),
        ("has_fade", ctypes.c_int),
        ("fade_red", ctypes.c_uint8),
        ("fade_green", ctypes.c_uint8),
        ("fade_blue", ctypes.c_uint8),
        ("format_name", ctypes.c_char * 16),
        ("format_label", ctypes.c_char * 48),
        ("reserved", ctypes.c_int * 8),
    ]


class Image(ctypes.Structure):
    _fields_ = [
        ("rgba", ctypes.c_void_p),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("stride", ctypes.c_size_t),
    ]


class WriteOptions(ctypes.Structure):
    _fields_ = [
        ("encoding", ctypes.c_int),
        ("quality", ctypes.c_int),
        ("fade", ctypes.c_int),
        ("fade_red", ctypes.c_uint8),
        ("fade_green", ctypes.c_uint8),
        ("fade_blue", ctypes.c_uint8),
        ("mip_levels", ctypes.c_int),
        ("reserved", ctypes.c_int * 8),
    ]


def _candidates():
    given = os.environ.get("TEXMILL_LIBRARY")
    if given:
        return [given]
    if _paths.LIBRARY_DIR is None:
        return [SONAME]
    beside = os.path.normpath(
        os.path.join(os.path.dirname(os.path.abspath(__file__)), _paths.LIBRARY_DIR, SONAME))
    return ([beside] if os.path.exists(beside) else []) + [SONAME]


def _load():
    failures = []
    for candidate in _candidates():
        try:
            return ctypes.CDLL(candidate)
        except OSError as failure:
            failures.append(str(failure))
    raise ImportError("libtexmill could not be loaded (set TEXMILL_LIBRARY to its path): "
                      + "; ".join(failures))


def _declare(library):
    texture_p = ctypes.c_void_p
    status = ctypes.c_int
    prototypes = {
        "texmill_version": (ctypes.c_char_p, []),
        "texmill_open_memory": (status, [ctypes.c_void_p, ctypes.c_size_t,
                                         ctypes.POINTER(texture_p), ctypes.POINTER(Error)]),
        "texmill_close": (None, [texture_p]),
        "texmill_get_info": (status, [texture_p, ctypes.POINTER(Info)]),
        "texmill_level_size": (status, [texture_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_int)]),
        "texmill_level_for_size": (ctypes.c_int, [texture_p, ctypes.c_int, ctypes.c_int]),
        "texmill_decode_level": (status, [texture_p, ctypes.c_int, ctypes.c_int, ctypes.c_void_p,
                                          ctypes.c_size_t, ctypes.POINTER(Error)]),
        "texmill_write_options_init": (None, [ctypes.POINTER(WriteOptions)]),
        "texmill_write_ptx": (status, [ctypes.c_char_p, ctypes.POINTER(Image),
                                       ctypes.POINTER(WriteOptions), ctypes.POINTER(Error)]),
        "texmill_write_ptx_levels": (status, [ctypes.c_char_p, ctypes.POINTER(Image), ctypes.c_int,
                                              ctypes.POINTER(WriteOptions),
                                              ctypes.POINTER(Error)]),
    }
    for name, (result, arguments) in prototypes.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


lib = _declare(_load())
