#!/usr/bin/env bash
# texmill-cli's bash completion as bash runs it, through bash-completion's
# own helpers: commands, each command's options, option values, and the
# file kinds each command reads.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
loader=/usr/share/bash-completion/bash_completion
if [ ! -r "$loader" ]; then
  echo "completion_test: $loader is missing (package bash-completion)" >&2
  exit 1
fi
# shellcheck disable=SC1090
source "$loader"
# shellcheck disable=SC1090
source "$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.ptx b.DDS c.png d.txt e.jpg f.JPEG g.webp h.tif i.tiff j.gif k.tga l.bmp m.rgba
mkdir sub

# The words of a command line; the last one is being completed.
completions() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _texmill_cli texmill-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

status=0
expect() {
  local expected="$1"
  shift
  local actual
  actual="$(completions "$@")"
  if [ "$actual" != "$expected" ]; then
    echo "completion_test: '$*': expected '$expected', got '$actual'" >&2
    status=1
  fi
}

expect "--help --version check compare convert info thumbnail" texmill-cli ""
expect "check compare convert" texmill-cli c
expect "--diff" texmill-cli compare a.png --di
expect "--json" texmill-cli info --js
expect "--force --format" texmill-cli convert --fo
expect "--quality" texmill-cli convert a.ptx --qu
expect "bmp dds png ptx tga" texmill-cli convert --to ""
expect "fast" texmill-cli convert --quality f
expect "dxt1 dxt5" texmill-cli convert --format dxt
expect "standard texmill" texmill-cli compare a.dds c.png --reading ""
expect "--reading" texmill-cli thumbnail a.ptx --re
# Every input kind for the commands that read pictures; check reads textures.
pictures="a.ptx b.DDS c.png e.jpg f.JPEG g.webp h.tif i.tiff j.gif k.tga l.bmp"
expect "$pictures sub" texmill-cli info ""
expect "$pictures sub" texmill-cli thumbnail ""
expect "$pictures sub" texmill-cli compare a.ptx ""
expect "a.ptx b.DDS sub" texmill-cli check --json ""
expect "$pictures m.rgba sub" texmill-cli convert ""
expect "sub" texmill-cli convert --out ""
expect "--dry-run" texmill-cli convert --to png --dr
expect "ninja" texmill-cli convert --plan n
expect "sub" texmill-cli convert --cache ""
expect "a.ptx b.DDS c.png d.txt e.jpg f.JPEG g.webp h.tif i.tiff j.gif k.tga l.bmp m.rgba sub" texmill-cli convert --plan ninja ""
exit $status
