"""Where an installed texmill package finds its library.

Running from the source tree there is none (TEXMILL_LIBRARY or the dynamic
linker finds it); `cmake --install` puts in its place a copy made from
_paths.py.in that holds the prefix's library folder relative to the package.
"""

LIBRARY_DIR = None
