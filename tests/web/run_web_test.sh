#!/usr/bin/env bash
# Runs one test of the browser build (a script of web/test under node) when that build exists;
# skipped (status 77) with the reason otherwise.
#   run_web_test.sh BUILD_WEB_DIR SCRIPT [arguments...]
set -u
web_dir=$1
shift
if [ ! -f "$web_dir/torvek-headless.js" ] || [ ! -f "$web_dir/torvek.wasm" ]; then
  echo "SKIPPED: no browser build in $web_dir (make it with ./build.sh web)"
  exit 77
fi
if ! command -v node >/dev/null; then
  echo "SKIPPED: node is not installed"
  exit 77
fi
exec node "$@"
