#!/usr/bin/env bash
# The browser build's site/ holds what is hosted and nothing else of the build: no cache with
# absolute paths, no build files, no libraries or objects. Skipped (77) without that build.
#   site_test.sh BUILD_WEB_DIR
set -u
site=$1/site
if [ ! -d "$site" ]; then
  echo "SKIPPED: no staged site in $1 (make it with ./build.sh web)"
  exit 77
fi
status=0
for needed in index.html torvek-page.js torvek.js torvek.wasm; do
  [ -f "$site/$needed" ] || { echo "missing from the site: $needed"; status=1; }
done
unwanted=$(find "$site" \( -name 'CMakeCache.txt' -o -name '*.ninja' -o -name 'CMakeFiles' \
  -o -name '*.a' -o -name '*.o' -o -name 'torvek-headless*' -o -name '*.cmake' \
  -o -name 'site-manifest.txt' \) -print)
if [ -n "$unwanted" ]; then
  echo "not to be hosted, yet in the site:"
  echo "$unwanted"
  status=1
fi
if grep -rl --binary-files=without-match "$(cd "$1/.." && pwd)" "$site" >/dev/null 2>&1; then
  echo "a hosted file names the build machine's folders:"
  grep -rl --binary-files=without-match "$(cd "$1/.." && pwd)" "$site"
  status=1
fi
exit $status
