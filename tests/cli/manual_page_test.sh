#!/usr/bin/env bash
# The manual page renders without a single warning, through groff's
# strictest checks and as man shows it.
#   manual_page_test.sh PAGE
set -uo pipefail
page="$1"
for tool in groff:groff-base man:man-db; do
  command -v "${tool%%:*}" >/dev/null || {
    echo "manual_page_test: ${tool%%:*} is missing (package ${tool##*:})" >&2
    exit 1
  }
done
[ -s "$page" ] || {
  echo "manual_page_test: $page is missing" >&2
  exit 1
}
warnings="$(groff -ww -z -man "$page" 2>&1; MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
  echo "$warnings" >&2
  exit 1
fi
