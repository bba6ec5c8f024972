#!/usr/bin/env bash
# The Debian package as Debian's own checks see it, made by CPack from this
# build (what `cmake --install` puts in place, under /usr):
#  - every manual page renders with `man -l` without a warning;
#  - lintian reports no error and no warning on the .deb.
#   package_lint.sh BUILD_DIR WORK_DIR
set -euo pipefail
build="$1"
work="$2"

fail() {
  echo "package_lint: $*" >&2
  exit 1
}
for tool in cpack:cmake dpkg-shlibdeps:dpkg-dev lintian:lintian man:man-db groff:groff-base; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (package ${tool##*:})"
done
rm -rf "$work"
mkdir -p "$work"

pages=("$build"/packaging/man/*.1)
[ -e "${pages[0]}" ] || fail "no manual pages in $build/packaging/man"
for page in "${pages[@]}"; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/page.err" ||
    fail "man -l $(basename "$page") failed: $(cat "$work/page.err")"
  [ ! -s "$work/page.err" ] || fail "man -l $(basename "$page") warns: $(cat "$work/page.err")"
  grep -q "NAME" "$work/page.txt" || fail "$(basename "$page") renders without a NAME section"
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log" >&2
  fail "cpack could not make the package"
}
packages=("$work"/*.deb)
[ -e "${packages[0]}" ] || fail "cpack made no package"
for package in "${packages[@]}"; do
  name="$(dpkg-deb --field "$package" Package)"
  # --fail-on makes lintian's status tell; the tags are printed either way.
  if ! lintian --fail-on error,warning --display-level '>=warning' "$package" >"$work/lintian.txt" 2>&1 ||
    grep -E '^[EW]: ' "$work/lintian.txt" >&2; then
    cat "$work/lintian.txt" >&2
    fail "lintian reports errors or warnings on $(basename "$package")"
  fi
  # Each package pulls in only what it needs: the viewer no plug-in host, a
  # plug-in no other host.
  depends="$(dpkg-deb --field "$package" Depends)"
  case "$name" in
    texmill | libtexmill*) forbidden='gimp|libgdk-pixbuf|libqt5|python3' ;;
    *qt5*) forbidden='gimp|libgdk-pixbuf|libqt6|python3' ;;
    *qt6*) forbidden='gimp|libgdk-pixbuf|libqt5|python3' ;;
    *gdk-pixbuf*) forbidden='gimp|libqt|python3' ;;
    gimp-*) forbidden='libqt|python3' ;;
    python3-*) forbidden='gimp|libqt|libgdk-pixbuf' ;;
    *) fail "$name: no dependency rule for this package" ;;
  esac
  if grep -Eq "(^|[ ,])($forbidden)" <<<"$depends"; then
    fail "$name depends on another host: $depends"
  fi
  echo "package_lint: $name: lintian is clean; depends: $depends"
done
echo "package_lint: manual pages render"
