#!/usr/bin/env bash
# Installs the build into a fresh prefix, as a package would, and checks the
# tree: the viewer with its compressor beside it in lib/texmill and its user
# guide where it looks, the command-line tool, the manual pages, and the
# desktop files (desktop entry, icon, MIME type, thumbnailer), each run or
# validated by the tools a desktop uses; and libtexmill with its header and
# pkg-config file, found through pkg-config and linked by a C program; and
# the GIMP plug-in in GIMP's plug-ins folder, finding that library.
#   install_tree.sh BUILD_DIR WORK_DIR
set -euo pipefail
build="$1"
work="$2"

fail() {
  echo "install_tree: $*" >&2
  exit 1
}
for tool in cmake desktop-file-validate:desktop-file-utils xmllint:libxml2-utils \
  /usr/bin/python3:python3; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (package ${tool##*:})"
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || fail "Pillow is missing (package python3-pil)"

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

# Exactly these files, so a test or benchmark that starts installing itself
# is noticed; a manual page for every page in packaging/man.
pages="$(cd "$(dirname "$0")/../../packaging/man" && ls -- *.1 | sed 's|^|share/man/man1/|; s|$|.gz|')"
# The library's files lie in the build's library folder, named by the
# release's numbers.
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")"
# gdk-pixbuf's loader folder below the prefix, as its pkg-config file says.
loaders="$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)"
loaders="${loaders#"$(pkg-config --variable=prefix gdk-pixbuf-2.0)"/}"
python=lib/python3/dist-packages/texmill
numbers="$(sed -n 's/^set(TEXMILL_RELEASE \([0-9.]*\).*$/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
# The GIMP plug-in, in GIMP's plug-ins folder under the prefix, unless the
# build leaves it out.
# The image plug-ins go where Debian's Qt 5 and Qt 6 look, below the prefix.
multiarch="$(g++ -print-multiarch)"
expected="$(LC_ALL=C sort <<EOF
bin/texmill
bin/texmill-cli
include/texmill/texmill.h
$libdir/libtexmill.so
$libdir/libtexmill.so.0
$libdir/libtexmill.so.$numbers
$libdir/pkgconfig/texmill.pc
$loaders/libpixbufloader-texmill.so
$python/__init__.py
$python/_library.py
$python/_paths.py
$python/_pillow.py
$python/_texture.py
lib/$multiarch/qt5/plugins/imageformats/libtexmill-imageformat.so
lib/$multiarch/qt6/plugins/imageformats/libtexmill-imageformat.so
lib/texmill/nvdxt.exe
lib/texmill/texmill
share/applications/texmill.desktop
share/bash-completion/completions/texmill-cli
share/doc/texmill/README.md
share/doc/texmill/changelog.gz
share/doc/texmill/copyright
share/doc/texmill/docs/dropped-picture.png
share/doc/texmill/docs/gimp-export-dialog.png
share/doc/texmill/docs/loupe-dxt5-8x-block.png
share/doc/texmill/docs/resize-question.png
share/doc/texmill/docs/screenshot.png
share/icons/hicolor/scalable/apps/texmill.svg
share/lintian/overrides/libtexmill0
share/mime/packages/texmill.xml
share/thumbnailers/texmill.thumbnailer
$pages
EOF
)"
# The GIMP plug-in, in GIMP's plug-ins folder under the prefix, unless the
# build leaves it out.
gimp_plugin=lib/gimp/2.0/plug-ins/file-ptx/file-ptx
packages=(libtexmill0 libtexmill-dev texmill-qt5-imageformat texmill-qt6-imageformat
  texmill-gdk-pixbuf-loader python3-texmill)
if grep -q '^TEXMILL_GIMP_PLUGIN:BOOL=ON$' "$build/CMakeCache.txt"; then
  expected="$(printf '%s\n%s\n' "$expected" "$gimp_plugin" | LC_ALL=C sort)"
  packages+=(gimp-texmill)
fi
# Every package carries the licence and the changelog under its own name.
for package in "${packages[@]}"; do
  expected="$(printf '%s\nshare/doc/%s/changelog.gz\nshare/doc/%s/copyright\n' "$expected" \
    "$package" "$package" | LC_ALL=C sort)"
done
actual="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "the installed files differ from the expected ones (< expected, > installed)"
fi
for program in bin/texmill bin/texmill-cli lib/texmill/texmill lib/texmill/nvdxt.exe; do
  [ -x "$prefix/$program" ] || fail "$program is not executable"
done
# The compressor is not on the command path; bin/texmill is a relative link
# to the viewer beside it, so the installed tree may move.
[ -L "$prefix/bin/texmill" ] && [ "$(readlink "$prefix/bin/texmill")" = ../lib/texmill/texmill ] ||
  fail "bin/texmill is not a link to ../lib/texmill/texmill"
# The image plug-ins find the installed library from where they lie, so the
# tree works under any prefix.
for qt in qt5 qt6; do
  plugin="$prefix/lib/$multiarch/$qt/plugins/imageformats/libtexmill-imageformat.so"
  # Whole, then searched: grep -q leaving early would break ldd's pipe.
  libraries="$(ldd "$plugin")"
  grep -q "libtexmill\.so\.0 => $prefix/" <<<"$libraries" ||
    fail "the $qt image plug-in does not find the installed libtexmill: $(grep texmill <<<"$libraries")"
done
release="$(sed -n 's/^set(TEXMILL_RELEASE \(.*\))$/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
[ "$("$prefix/bin/texmill" --version)" = "texmill $release" ] ||
  fail "bin/texmill --version does not print the release $release"

# The viewer looks for the compressor beside itself and for the guide in
# ../../share/doc/texmill from its own folder.
[ -f "$prefix/lib/texmill/../../share/doc/texmill/README.md" ] ||
  fail "the user guide is not where the viewer looks"
cmp -s "$prefix/share/doc/texmill/README.md" "$(dirname "$0")/../../README.md" ||
  fail "the installed user guide is not the project's README.md"

# Test pictures: a 256 x 128 texture with alpha (left half red and opaque,
# right half blue at alpha 64) and a name in capitals, as file managers see.
/usr/bin/python3 - "$work/Card.PTX" <<'PY'
import struct, sys
width, height = 256, 128
payload = bytearray()
for y in range(height):
    for x in range(width):
        payload += bytes((0, 0, 255, 255)) if x < width // 2 else bytes((255, 0, 0, 64))
header = struct.pack("<BBHIIBBBB", 0, 32, 0, width, height, 1, 30, 20, 10)
open(sys.argv[1], "wb").write(header + struct.pack("<Ii", len(payload), 0) + payload)
PY

# The viewer's compressor is found from bin/ and runs: a compressed save
# through the installed command-line tool.
"$prefix/bin/texmill-cli" convert "$work/Card.PTX" "$work/compressed.ptx" --compressed \
  >"$work/convert.log" 2>&1 || {
  cat "$work/convert.log" >&2
  fail "the installed texmill-cli could not save a compressed PTX with lib/texmill/nvdxt.exe"
}
"$prefix/bin/texmill-cli" info "$work/compressed.ptx" | grep -q "DXT5 compressed" ||
  fail "the compressed save did not give a DXT5 texture"

# The desktop entry and the thumbnailer entry.
desktop="$prefix/share/applications/texmill.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused texmill.desktop"
grep -qx 'Exec=texmill %f' "$desktop" || fail "the desktop entry does not run 'texmill %f'"
grep -qx 'Icon=texmill' "$desktop" || fail "the desktop entry's icon is not texmill"
for type in image/x-zentra-ptx image/x-dds; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop entry does not take $type"
done
thumbnailer="$prefix/share/thumbnailers/texmill.thumbnailer"
grep -qx 'TryExec=texmill-cli' "$thumbnailer" || fail "the thumbnailer's TryExec is not texmill-cli"
grep -q '^MimeType=image/x-zentra-ptx;image/x-dds;$' "$thumbnailer" ||
  fail "the thumbnailer does not take both types"

# The MIME type: well-formed, an image type with its first name kept as an
# alias, and *.ptx in any letter case with no content rule (PTX has no
# signature).
mime="$prefix/share/mime/packages/texmill.xml"
xmllint --noout "$mime" || fail "texmill.xml is not well-formed XML"
/usr/bin/python3 - "$mime" <<'PY' || fail "texmill.xml does not declare the PTX type as it should"
import sys
import xml.etree.ElementTree as ET
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == ns + "mime-info", root.tag
types = {t.get("type"): t for t in root.findall(ns + "mime-type")}
ptx = types["image/x-zentra-ptx"]
aliases = [a.get("type") for a in ptx.findall(ns + "alias")]
assert aliases == ["application/x-zentra-ptx"], aliases
globs = [(g.get("pattern"), g.get("case-sensitive", "false")) for g in ptx.findall(ns + "glob")]
assert globs == [("*.ptx", "false")], globs
assert ptx.find(ns + "magic") is None, "PTX files have no signature"
assert ptx.find(ns + "comment") is not None
PY

# Run the thumbnailer's command as a desktop does: %i the file, %o the PNG to
# write, %s the size, with only the installed programs on the path.
exec_line="$(sed -n 's/^Exec=//p' "$thumbnailer")"
command_line="${exec_line//%i/$work/Card.PTX}"
command_line="${command_line//%o/$work/thumb.png}"
command_line="${command_line//%s/128}"
# shellcheck disable=SC2086 # the entry's words, as the desktop splits them
env PATH="$prefix/bin" $command_line || fail "the thumbnailer command failed: $command_line"
/usr/bin/python3 - "$work/thumb.png" <<'PY' || fail "the thumbnail is not the texture scaled to 128"
import sys
from PIL import Image
image = Image.open(sys.argv[1])
assert image.format == "PNG", image.format
assert image.size == (128, 64), image.size
image = image.convert("RGBA")
assert image.getpixel((10, 30)) == (255, 0, 0, 255), image.getpixel((10, 30))
assert image.getpixel((120, 30)) == (0, 0, 255, 64), image.getpixel((120, 30))
PY
# A C program finds the library through pkg-config alone, links it and
# reads the texture; the library pulls in no Qt.
for tool in pkg-config:pkgconf cc:gcc; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (package ${tool##*:})"
done
cat >"$work/reader.c" <<'C'
#include <stdio.h>
#include <texmill/texmill.h>
int main(int argc, char** argv) {
    texmill_texture* texture;
    texmill_info info;
    texmill_error error;
    if (argc < 2 || texmill_open_file(argv[1], &texture, &error) != TEXMILL_OK) return 1;
    texmill_get_info(texture, &info);
    printf("%s %dx%d %s\n", texmill_version(), info.width, info.height, info.format_label);
    texmill_close(texture);
    return 0;
}
C
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
cc -o "$work/reader" "$work/reader.c" $(pkg-config --cflags --libs texmill) ||
  fail "a C program does not build with pkg-config's flags for texmill"
[ "$(LD_LIBRARY_PATH="$prefix/$libdir" "$work/reader" "$work/Card.PTX")" = \
  "$release 256x128 Uncompressed" ] || fail "the installed library does not read Card.PTX"
if readelf -d "$prefix/$libdir/libtexmill.so.0" | grep -q 'NEEDED.*Qt'; then
  fail "libtexmill links Qt"
fi
# The plug-in finds the library of its own prefix, not one elsewhere.
if [ -f "$prefix/$gimp_plugin" ]; then
  found="$(ldd "$prefix/$gimp_plugin" | sed -n 's/^\s*libtexmill\.so\.0 => \(\S*\) .*/\1/p')"
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$prefix/$libdir/libtexmill.so.0")" ] ||
    fail "the GIMP plug-in does not find libtexmill in $prefix/$libdir (found '$found')"
fi
# The Python package finds the prefix's library by itself (no
# TEXMILL_LIBRARY), and Pillow reads the texture through it.
env -u TEXMILL_LIBRARY PYTHONPATH="$prefix/lib/python3/dist-packages" /usr/bin/python3 - \
  "$work/Card.PTX" <<'PY' || fail "the installed Python package does not read Card.PTX"
import sys
import texmill
from PIL import Image
image = Image.open(sys.argv[1])
assert (image.format, image.size, image.info["fade"]) == ("PTX", (256, 128), (10, 20, 30)), image
PY
# gdk-pixbuf takes the installed loader (the prefix's library on the
# library path, as /usr's is for a package).
query="$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)"
registered="$(LD_LIBRARY_PATH="$prefix/$libdir" "$query" "$prefix/$loaders/libpixbufloader-texmill.so")"
grep -q '^"texmill" ' <<<"$registered" || fail "gdk-pixbuf-query-loaders does not take the installed loader"
echo "install_tree: the installed tree is complete"
