#!/usr/bin/env bash
# Set-up in one command on Debian 12: installs the missing packages, builds,
# and then either starts the viewer or runs every test.
#   ./texmill.sh run [FILE]   build the viewer and its compressor, and start it
#                             (FILE is passed on)
#   ./texmill.sh test         build everything and run the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

action="${1:-}"
case "$action" in
  run | test) shift ;;
  *)
    echo "usage: $0 run [FILE] | $0 test" >&2
    exit 2
    ;;
esac

# The configuration finds every host's headers, so the build needs them
# all: libgimp2.0-dev (the GIMP plug-in), libgdk-pixbuf-2.0-dev (the
# gdk-pixbuf loader), qtbase5-dev (the image plug-in is built for Qt 5
# programs too), libxxhash-dev (a batch's content hashes), zlib1g-dev (a
# PNG's image data is counted as it inflates; a benchmark sets our LZSS
# beside zlib -9); libpng-dev serves the benchmark that sets libtexmill
# beside libpng; dpkg-dev gives dpkg-shlibdeps, with which
# scripts/package.sh finds the packages' dependencies.
packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-image-formats-plugins libgtest-dev libbenchmark-dev libsquish-dev libstb-dev libpng-dev zlib1g-dev
  fonts-dejavu-core fonts-dejavu-extra dpkg-dev libgimp2.0-dev libgdk-pixbuf-2.0-dev qtbase5-dev libxxhash-dev)
if [ "$action" = test ]; then
  # The smoke test drives the real program on an X server and checks a
  # screenshot; the interchange tests compare against a second opinion; the
  # install test validates the desktop entry and the MIME type as a desktop
  # would; the package test runs lintian on the .deb files and renders the
  # manual pages; bash-completion runs texmill-cli's completion; util-linux
  # runs batches as an ordinary user (setpriv) and under a memory limit
  # (prlimit); clang-format checks that every C and C++ file is formatted.
  # The hosts are tested inside themselves: gimp runs the GIMP plug-in,
  # gdk-pixbuf-thumbnailer (libgdk-pixbuf2.0-bin) the loader with a MIME
  # database of its own (shared-mime-info), Debian's python3 with Pillow and
  # a program that embeds Python (libpython3-dev) the Python package, and
  # qimgv, a Qt 5 viewer, the image plug-in.
  packages+=(clang-format xvfb imagemagick xdotool x11-utils python3 python3-pil python3-numpy desktop-file-utils libxml2-utils
    lintian man-db groff-base bash-completion util-linux gimp libgimp2.0-dev libgdk-pixbuf2.0-bin shared-mime-info libpython3-dev qimgv)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
if [ "$action" = run ]; then
  # Only what runs: the viewer and the compressor it starts.
  cmake --build "$build" -j2 --target texmill nvdxt
  exec "$build/src/app/texmill" "$@"
fi
cmake --build "$build" -j2
cd "$build"
QT_QPA_PLATFORM=offscreen ctest -j2 --output-on-failure
