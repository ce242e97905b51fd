#!/usr/bin/env bash
# The house's floors only look down. Fails when the project's library
# targets link each other in a circle (as CMake's own dependency graph shows
# it), or when a file outside src/app includes the piano window's or the
# menus' header, which only the shell may know.
set -euo pipefail

src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake -S "$src" -B "$tmp/build" --graphviz="$tmp/graph.dot" \
  -DBUILD_TESTING=OFF -DONDAVEL_BENCHMARKS=OFF >/dev/null

# "nodeN" [ label = "name" ...  and  "nodeA" -> "nodeB"  become name pairs of
# the project's own libraries, which tsort orders or reports as a loop.
awk '
  /\[ label = / { match($0, /"node[0-9]+"/); id = substr($0, RSTART, RLENGTH)
                  match($0, /label = "[^"]*"/); name[id] = substr($0, RSTART + 9, RLENGTH - 10) }
  / -> /        { from[++n] = $1; to[n] = $3 }
  END { for (i = 1; i <= n; i++) {
          a = name[from[i]]; b = name[to[i]]
          if (a ~ /^ondavel_/ && b ~ /^ondavel_/) print a, b } }
' "$tmp/graph.dot" >"$tmp/pairs"

[ -s "$tmp/pairs" ] || { echo "No library targets were found in the graph"; exit 1; }
status=0
if ! tsort "$tmp/pairs" >/dev/null 2>"$tmp/loops"; then
  echo "The library targets link in a circle:"
  cat "$tmp/loops"
  status=1
fi

upward=$(grep -rlE '#include "app/(frmutama|frmmenu)\.h"' "$src/src" | grep -v "^$src/src/app/" || true)
if [ -n "$upward" ]; then
  echo "Only the shell (src/app) may include the piano window's or the menus' header:"
  echo "$upward"
  status=1
fi
exit $status
