#!/usr/bin/env python3
"""Keeps the rooms of the source tree in their order: a file may include
headers of its own room and of the rooms below it, never of a room above.
From the bottom: util, image, codecs/formats, codecs/blocks, codecs (the
whole-texture floor), codecs/check (the strict check, on the whole-texture
floor), then the Qt floors workspace, interchange, ui and app. The
compressor (nvdxt) sits on the codecs, with its colour fits (nvdxt/colour)
between the two, seen by no other room; the command-line tool on every
floor but the window's, with its build bookkeeping (cli/build: state,
rules, plans, cache, watch) below it on util alone and Qt-free; libtexmill,
the C library, on the Qt-free floors and the compressor. An include the
table does not know fails too, so a
new room has to be placed here before it is used."""

import re
import sys
from pathlib import Path

ROOT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]

CODECS = {"util", "image", "codecs/formats", "codecs/blocks", "codecs", "codecs/check"}
# Each room, with the rooms it may include besides itself.
BELOW = {
    "util": set(),
    "image": {"util"},
    "codecs/formats": {"util", "image"},
    "codecs/blocks": {"util", "image", "codecs/formats"},
    "codecs": {"util", "image", "codecs/formats", "codecs/blocks"},
    "codecs/check": {"util", "image", "codecs/formats", "codecs/blocks", "codecs"},
    "nvdxt/colour": CODECS,
    "nvdxt": CODECS | {"nvdxt/colour"},
    "workspace": CODECS | {"nvdxt"},
    "interchange": CODECS | {"nvdxt", "workspace"},
    "ui": CODECS | {"nvdxt", "workspace", "interchange"},
    "app": CODECS | {"nvdxt", "workspace", "interchange", "ui"},
    "cli/build": {"util"},
    "cli": CODECS | {"nvdxt", "workspace", "interchange", "app", "cli/build"},
    "libtexmill": CODECS | {"nvdxt"},
}
# Include paths that name a room by another name: the library's public
# header is included as <texmill/texmill.h>, as its users include it.
ALIASES = {"texmill": "libtexmill"}
# Rooms whose code must build without Qt.
QT_FREE = CODECS | {"nvdxt/colour", "nvdxt", "libtexmill", "cli/build"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def room_of_header(path):
    """The room an include path names: its longest known folder prefix."""
    parts = path.split("/")
    if len(parts) > 1 and parts[0] in ALIASES:
        return ALIASES[parts[0]]
    for length in (2, 1):
        prefix = "/".join(parts[:length])
        if len(parts) > length and prefix in BELOW:
            return prefix
    return None


def room_of_file(relative):
    parts = relative.parts
    if parts[0] == "src":
        parts = parts[1:]
    elif parts[0] == "tools":
        parts = parts[1:]
    if len(parts) > 2 and "/".join(parts[:2]) in BELOW:
        return "/".join(parts[:2])
    return parts[0] if parts[0] in BELOW else None


def main():
    faults = []
    files = 0
    for top in ("src", "cli", "tools", "libtexmill"):
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            room = room_of_file(path.relative_to(ROOT))
            if room is None:
                faults.append(f"{path.relative_to(ROOT)}: in no known room")
                continue
            files += 1
            for kind, header in INCLUDE.findall(path.read_text()):
                if kind == "<":
                    if room in QT_FREE and header.startswith("Q"):
                        faults.append(f"{path.relative_to(ROOT)}: Qt header <{header}> in a Qt-free room")
                    continue
                target = room_of_header(header)
                if target is None:
                    if "/" in header:
                        faults.append(f"{path.relative_to(ROOT)}: \"{header}\" is in no known room")
                    continue
                if target != room and target not in BELOW[room]:
                    faults.append(f"{path.relative_to(ROOT)}: {room} includes \"{header}\" from {target}, a room above it")
    for fault in faults:
        print(fault)
    print(f"{files} files, {len(faults)} faults")
    return 1 if faults or files == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
