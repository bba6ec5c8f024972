#!/usr/bin/env bash
# Fails when a C or C++ file differs from what clang-format makes of it, and
# names the files. With file arguments it checks those (the pre-commit hook
# passes the staged ones); without, every C and C++ file of the tree (the test
# suite's check).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: install the clang-format package" >&2
  exit 1
fi

if [ "$#" -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find src cli tools tests bench fuzz libtexmill plugins -name '*.cpp' -o -name '*.h' -o -name '*.c')
fi

sources=()
for file in "${files[@]}"; do
  case "$file" in *.cpp | *.h | *.c) [ -f "$file" ] && sources+=("$file") ;; esac
done
[ "${#sources[@]}" -eq 0 ] && exit 0
# One run for all files; its complaints start with the file's name.
if ! report=$(clang-format --dry-run --Werror "${sources[@]}" 2>&1); then
  echo "Not formatted (run clang-format -i on them):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "${#sources[@]} files formatted"
