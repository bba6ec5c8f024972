#!/usr/bin/env bash
# Takes a screenshot of the real program on a private X server.
#   scripts/screenshot.sh [--popup] OUT.png [FILE]
# Starts Xvfb on a free display, runs the program on the xcb platform with the
# optional FILE argument, waits for its window and captures the whole screen
# with ImageMagick's import (xwd shows open menus as black boxes). --popup
# right-clicks the colour preview first, so the actions menu is in the shot.
# TEXMILL_BIN overrides the program path (default build/src/app/texmill).
set -euo pipefail

popup=0
if [ "${1:-}" = --popup ]; then
  popup=1
  shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 [--popup] OUT.png [FILE]" >&2
  exit 2
fi
out="$1"
file_arg=("${@:2}")
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${TEXMILL_BIN:-$root/build/src/app/texmill}"
if [ ! -x "$program" ]; then
  echo "$0: $program is missing; build the program first" >&2
  exit 1
fi
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (packages xvfb, xdotool, imagemagick)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display and tell us which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$(cat "$work/display")"
export DISPLAY

QT_QPA_PLATFORM=xcb "$program" "${file_arg[@]}" >"$work/app.log" 2>&1 &
app_pid=$!
if ! window="$(timeout 20 xdotool search --sync --onlyvisible --name '^Texmill$' | head -n 1)"; then
  echo "$0: the Texmill window did not appear:" >&2
  cat "$work/app.log" >&2
  exit 1
fi
sleep 1

if [ "$popup" -eq 1 ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Well inside the colour preview, below the menu bar.
  xdotool mousemove $((X + 177 + 40)) $((Y + 95 + 60)) click 3
  sleep 1
fi

import -window root "$out"
echo "$out"
