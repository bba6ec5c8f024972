#!/usr/bin/env bash
# Starts the real viewer on an X server with a PTX test card named on the
# command line, takes a screenshot, and checks both previews pixel by pixel.
#   viewer_smoke.sh PROGRAM WORK_FOLDER
set -euo pipefail
program="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
# Debian's own interpreter, which python3-pil installs Pillow for.
python=/usr/bin/python3
for tool in Xvfb xdotool import "$python"; do
  command -v "$tool" >/dev/null || { echo "missing $tool (packages xvfb, xdotool, imagemagick, python3)" >&2; exit 1; }
done
"$python" -c 'import PIL' 2>/dev/null || { echo "missing Pillow (package python3-pil)" >&2; exit 1; }

mkdir -p "$work"
"$python" "$here/make_ptx.py" --quadrants 256 "$work/card.ptx"
TEXMILL_BIN="$program" "$here/../../scripts/screenshot.sh" "$work/smoke.png" "$work/card.ptx"
"$python" "$here/check_previews.py" "$work/smoke.png"
