#!/usr/bin/env bash
# Builds the Debian packages of Texmill with CPack: the viewer and
# texmill-cli, the library and its development files, and one package per
# host plug-in.
#   scripts/package.sh [BUILD_DIR]      (default: build-package)
# A Release build of the programs alone (tests and benchmarks switched off),
# installed under /usr; its library dependencies are worked out by
# dpkg-shlibdeps. Prints the package's path, then its control fields and files,
# then what lintian says of it (when lintian is installed).
# Install them with: sudo apt-get install ./texmill_*.deb (and the others wanted)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

for tool in cmake:cmake ninja:ninja-build cpack:cmake dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "$0: ${tool%%:*} is missing (package ${tool##*:})" >&2
    exit 1
  fi
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXMILL_TESTS=OFF -DTEXMILL_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j2
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)

for package in "$build"/*.deb; do
  echo "$package"
  dpkg-deb --field "$package" Package Version Architecture Depends
  dpkg-deb --contents "$package" | awk '{print $NF}'
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$package" && echo "lintian: no errors, no warnings"
  fi
  echo
done
