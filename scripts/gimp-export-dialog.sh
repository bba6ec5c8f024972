#!/usr/bin/env bash
# Photographs the GIMP plug-in's export dialog in the real GIMP.
#   scripts/gimp-export-dialog.sh OUT.png FILE.ptx [KEYS...]
# Starts Xvfb on a free display and GIMP with a private home whose gimprc
# puts the build's plug-in on the plug-in-path, opens FILE.ptx and runs the
# export procedure interactively, so the dialog shows with the file's fade
# colour. KEYS (xdotool key names, e.g. alt+5 alt+t) are pressed in the
# dialog before the shot; the dialog is then cancelled and GIMP quits.
# TEXMILL_BUILD overrides the build folder (default build), GIMP_THEME
# GIMP's theme (default Dark, as GIMP's; Light, Gray and System are the others).
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OUT.png FILE.ptx [KEYS...]" >&2
  exit 2
fi
out="$(realpath -m "$1")"
ptx="$(realpath "$2")"
keys=("${@:3}")
root="$(cd "$(dirname "$0")/.." && pwd)"
plug_ins="$(realpath -m "${TEXMILL_BUILD:-$root/build}/plugins/gimp/plug-ins")"
if [ ! -x "$plug_ins/file-ptx/file-ptx" ]; then
  echo "$0: $plug_ins/file-ptx/file-ptx is missing; build the target file-ptx first" >&2
  exit 1
fi
for tool in Xvfb xdotool import gimp; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (packages xvfb, xdotool, imagemagick, gimp)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
xvfb=""
gimp=""
cleanup() {
  [ -n "$gimp" ] && kill "$gimp" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

config="$work/home/.config/GIMP/2.10"
mkdir -p "$config"
{
  echo "(plug-in-path \"\${gimp_plug_in_dir}/plug-ins:$plug_ins\")"
  echo "(theme \"${GIMP_THEME:-Dark}\")"
} >"$config/gimprc"

Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

script="(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE \"$ptx\" \"$ptx\"))))
  (file-ptx-export RUN-INTERACTIVE image (car (gimp-image-get-active-drawable image))
                   \"$work/out.ptx\" \"out.ptx\" 0 0 0 0 0 0 0 0))"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
  gimp -d -f -s -b "$script" -b '(gimp-quit 0)' >"$work/gimp.log" 2>&1 &
gimp=$!

title="Export Image as PTX"
for _ in $(seq 1 300); do
  xdotool search --name "$title" >/dev/null 2>&1 && break
  sleep 1
done
window="$(xdotool search --name "$title" | head -1)" || {
  cat "$work/gimp.log" >&2
  echo "$0: the export dialog did not appear" >&2
  exit 1
}
sleep 2
# No window manager runs: give the dialog the focus, so the keys (sent as
# real key presses, which GTK takes) reach it; the pointer goes to a corner,
# away from the buttons it would light up.
xdotool windowfocus --sync "$window"
xdotool mousemove 0 0
for key in "${keys[@]}"; do
  xdotool key "$key"
  sleep 0.5
done
import -window "$window" "$out"
xdotool key Escape
wait "$gimp" || true
gimp=""
echo "$out"
