#!/usr/bin/env bash
# Sets up a Debian 12 machine for TORVEK, builds it, and runs the program or the tests.
#   ./build.sh run [torvek options]   install what is missing, build, start the program
#   ./build.sh test                   install what is missing, build, run every test
#   ./build.sh sanitize               the same tests built with AddressSanitizer + UBSan
#   ./build.sh package                the Debian packages torvek_VERSION_amd64.deb and
#                                     python3-torvek_VERSION_amd64.deb, checked by lintian (the
#                                     studio's page from the browser build, which it makes first)
#   ./build.sh web [serve [PORT]]     the browser build in build-web/ (page + node program),
#                                     what is hosted staged in build-web/site/;
#                                     serve: show that folder alone on http://127.0.0.1:PORT/
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev
  libgtest-dev googletest libbenchmark-dev console-setup-linux
  xvfb xdotool x11-utils imagemagick tmux clang libclang-rt-14-dev
  pandoc dpkg-dev lintian man-db desktop-file-utils librsvg2-bin libxml2-utils fonts-dejavu-core
  hyperfine time valgrind
  nlohmann-json3-dev python3-jsonschema libeigen3-dev libnlopt-dev libnlopt-cxx-dev libmuparser-dev
  pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest python3-setuptools
  python3-venv python3-pip dh-python pngcheck python3-pandas python3-matplotlib mypy python3-ezdxf)

# The browser build's tools; node and npm come with nodejs unless the machine has them already.
web_packages=(cmake ninja-build console-setup-linux python3 emscripten binaryen chromium
  libstb-dev nlohmann-json3-dev libeigen3-dev)
command -v node >/dev/null || web_packages+=(nodejs)
command -v npm >/dev/null || web_packages+=(npm)

install_missing() {  # [package...], the test packages by default
  local missing=()
  [ $# -gt 0 ] || set -- "${packages[@]}"
  for p in "$@"; do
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

build_web() {  # the browser build in build-web/: the program's page and the studio
  # Debian's emscripten finds its own node modules only there under a node of another origin.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-web --parallel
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
  package)
    install_missing
    # The studio's page and WebAssembly come from the browser build, installed with the program.
    install_missing "${web_packages[@]}"
    build_web
    # Built with Debian's own compiler and linker flags (hardening included), tests left out.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    build build-package -DCMAKE_BUILD_TYPE=None -DTORVEK_TESTS=OFF -DTORVEK_BENCH=OFF \
      -DTORVEK_STUDIO_FROM_SOURCE_TREE=OFF \
      "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
      "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
      "-DCMAKE_MODULE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" \
      "-DTORVEK_STUDIO_DIR=$PWD/build-web/studio"
    rm -f build-package/torvek_*_amd64.deb build-package/python3-torvek_*_amd64.deb
    (cd build-package && cpack -G DEB >/dev/null)
    # The program, and the Python module when this machine has pybind11.
    for deb in build-package/torvek_*_amd64.deb build-package/python3-torvek_*_amd64.deb; do
      [ -e "$deb" ] || continue
      lintian --fail-on error "$deb"
      echo "$deb"
    done
    ;;
  web)
    install_missing "${web_packages[@]}"
    build_web
    if [ "${1:-}" = serve ]; then
      port=${2:-8016}
      echo "TORVEK in the browser: http://127.0.0.1:$port/"
      # Only the staged site: never the build folder's cache, build files or libraries.
      exec python3 -m http.server --bind 127.0.0.1 --directory build-web/site "$port"
    fi
    ;;
  *)
    echo "usage: ./build.sh run [options] | test | sanitize | package | web [serve [PORT]]" >&2
    exit 64
    ;;
esac
