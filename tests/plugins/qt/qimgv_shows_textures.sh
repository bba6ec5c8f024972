#!/usr/bin/env bash
# Debian's qimgv, a Qt 5 image viewer that knows nothing of textures, shows
# a PTX and a BC7 DDS file through the Qt 5 build of the image plug-in: each
# is opened on a private X server with QT_PLUGIN_PATH at the build's plug-in,
# the screen is captured (import, which shows what is on screen), and the
# picture must be there at 1:1 in the middle of qimgv's window, every opaque
# pixel within a few levels of the picture the reader gives. qimgv runs
# with a fresh home, so no earlier settings or dialogs get in the way.
#   qimgv_shows_textures.sh PLUGIN_DIR WORK_DIR
set -euo pipefail
plugin_dir="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
tests="$here/../.."
python=/usr/bin/python3

fail() {
  echo "qimgv_shows_textures: $*" >&2
  exit 1
}
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick qimgv:qimgv "$python":python3; do
  command -v "${tool%%:*}" >/dev/null || fail "${tool%%:*} is missing (package ${tool##*:})"
done
"$python" -c 'import PIL' 2>/dev/null || fail "Pillow is missing (package python3-pil)"
[ -f "$plugin_dir/imageformats/libtexmill-imageformat.so" ] ||
  fail "no plug-in in $plugin_dir/imageformats"

rm -rf "$work"
mkdir -p "$work"
xvfb_pid=""
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The PTX: four opaque quadrants of colours nothing else on screen has.
"$python" - "$work/card.png" <<'PY'
import sys
from PIL import Image
side, half = 256, 128
colours = [(230, 20, 160), (20, 190, 170), (250, 150, 20), (60, 60, 230)]
card = Image.new("RGBA", (side, side))
for y in range(side):
    for x in range(side):
        card.putpixel((x, y), colours[(x >= half) + 2 * (y >= half)] + (255,))
card.save(sys.argv[1])
PY
"$python" "$tests/smoke/make_ptx.py" "$work/card.png" "$work/card.ptx"
cp "$tests/corpus/dds/bc7-argb-8bpp_MipMaps-1.dds" "$work/bc7.dds"
cp "$tests/corpus/dds/bc7-argb-8bpp_MipMaps-1.png" "$work/bc7.png"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

# show NAME: opens NAME.<ext> and waits until the screen shows NAME.png.
show() {
  local texture="$1" reference="$2" shot="$3"
  local home="$work/home-$(basename "$texture")"
  mkdir -p "$home"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugin_dir" \
    qimgv "$texture" >"$work/qimgv-$(basename "$texture").log" 2>&1 &
  viewer_pid=$!
  local window
  window="$(timeout 20 xdotool search --sync --onlyvisible --class qimgv | head -n 1)" ||
    fail "qimgv showed no window for $texture: $(cat "$work/qimgv-$(basename "$texture").log")"
  local shown=no
  for _ in $(seq 20); do
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root "$shot"
    if "$python" "$here/check_shown.py" "$shot" "$reference" "$X" "$Y" "$WIDTH" "$HEIGHT" \
      >"$work/check.log" 2>&1; then
      shown=yes
      break
    fi
  done
  kill "$viewer_pid" 2>/dev/null || true
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=""
  [ "$shown" = yes ] || fail "qimgv does not show $texture: $(cat "$work/check.log")
qimgv said: $(cat "$work/qimgv-$(basename "$texture").log")"
  echo "qimgv_shows_textures: $(basename "$texture"): $(cat "$work/check.log")"
}
chmod 0700 "$work"
show "$work/card.ptx" "$work/card.png" "$work/qimgv-ptx.png"
show "$work/bc7.dds" "$work/bc7.png" "$work/qimgv-bc7-dds.png"
