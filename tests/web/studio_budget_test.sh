#!/usr/bin/env bash
# The studio's byte budgets, gzipped as a web server sends them (bench/page-size): studio.html
# with everything it loads at most 300 kB, and the design module that the design worker fetches
# on the first design (studio-design-wasm.wasm) at most 200 kB. Skipped (77) without the
# browser build.
#   studio_budget_test.sh BUILD_WEB_DIR
set -u
site=$1/site
if [ ! -f "$site/studio.html" ]; then
  echo "SKIPPED: no staged studio in $1 (make it with ./build.sh web)"
  exit 77
fi
sizes=$("$(dirname "$0")/../../bench/page-size" "$site" studio.html) || exit 1
echo "$sizes"
status=0
within() {  # within WHAT LINE-START BUDGET
  local gz
  gz=$(echo "$sizes" | awk -v what="$2" 'index($0, what) == 3 { print $NF; exit }')
  if [ -z "$gz" ]; then
    echo "no figure for $1 in bench/page-size's table"
    status=1
  elif [ "$gz" -gt "$3" ]; then
    echo "$1: $gz bytes gzipped, over its budget of $3"
    status=1
  fi
}
within "studio.html with all it loads" "loaded with the page" 300000
# The worker's rows end in a note; the module's gzipped bytes are the column before it.
design=$(echo "$sizes" | awk '$1 == "studio-design-wasm.wasm" { print $3; exit }')
if [ -z "$design" ]; then
  echo "no row for studio-design-wasm.wasm in bench/page-size's table"
  status=1
elif [ "$design" -gt 200000 ]; then
  echo "the design module: $design bytes gzipped, over its budget of 200000"
  status=1
fi
exit $status
