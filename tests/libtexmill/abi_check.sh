#!/usr/bin/env bash
# Compares the symbols a shared library defines and exports (nm -D
# --defined-only, names and their version) with the committed list; a
# symbol added or lost is a change of the interface and must be made on
# purpose, in the list too.
#   abi_check.sh LIBRARY SYMBOL_LIST
set -euo pipefail
library="$1"
list="$2"
command -v nm >/dev/null || { echo "abi_check: nm is missing (package binutils)" >&2; exit 1; }
actual="$(nm -D --defined-only "$library" | awk '{print $NF}' | LC_ALL=C sort)"
expected="$(grep -v '^#' "$list" | LC_ALL=C sort)"
if [ "$actual" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  echo "abi_check: $library exports other symbols than $list (< listed, > exported)" >&2
  exit 1
fi
echo "abi_check: $(echo "$actual" | wc -l) symbols as listed"
