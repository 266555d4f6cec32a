#!/usr/bin/env bash
# Sets up a Debian 12 machine for TORVEK, builds it, and runs the program or the tests.
#   ./build.sh run [torvek options]   install what is missing, build, start the program
#   ./build.sh test                   install what is missing, build, run every test
#   ./build.sh sanitize               the same tests built with AddressSanitizer + UBSan
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev
  libgtest-dev googletest libbenchmark-dev console-setup-linux
  xvfb xdotool x11-utils imagemagick tmux clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # Another apt or dpkg at work holds the lock: wait for it (up to ten minutes) rather than fail.
  local wait_for_lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq \
    "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel
}

jobs=$(nproc 2>/dev/null || echo 2)
command=${1:-run}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_missing
    build build
    exec ./build/torvek "$@"
    ;;
  test)
    install_missing
    build build
    ctest --test-dir build --output-on-failure --parallel "$jobs"
    ;;
  sanitize)
    install_missing
    build build-sanitize -DTORVEK_SANITIZE=ON -DTORVEK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"
    ;;
  *)
    echo "usage: ./build.sh run [options] | test | sanitize" >&2
    exit 64
    ;;
esac
