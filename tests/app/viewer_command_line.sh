#!/usr/bin/env bash
# The viewer's own command line, through the real program:
#  - `--version` prints the release and exits 0 without a display or a window;
#  - `--help` and `-h` print the usage on stdout and exit 0 the same way;
#  - arguments Qt would take as its own options are not Qt's: with
#    "-platform nosuchplatform" Qt would abort at once for want of that
#    platform, while the viewer treats it as a file name and keeps running.
# Usage: viewer_command_line.sh TEXMILL RELEASE
set -uo pipefail
texmill=$1
release=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$texmill" --version 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--version exited $status: $out"
[ "$out" = "texmill $release" ] || fail "--version printed '$out', not 'texmill $release'"

for option in --help -h; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$texmill" "$option" 2>/dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "$option exited $status: $out"
    case "$out" in
    "Usage: texmill [FILE]"*--version*) ;;
    *) fail "$option printed '$out', not the usage" ;;
    esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work timeout 3 "$texmill" -platform nosuchplatform \
    >"$work/log" 2>&1
status=$?
[ "$status" -eq 124 ] ||
    fail "with '-platform nosuchplatform' the viewer ended with $status instead of running: $(cat "$work/log")"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "all cases passed"
