#!/usr/bin/env bash
# Installs the build as a user would get it, twice: `cmake --install` into a scratch DESTDIR,
# and the Debian package made by CPack installed by dpkg into a scratch root (unpacked with
# dpkg -x when not run as root). Each installed program
# must run headless from its installed path alone (on a key script installed beside it), and
# its manual page must read cleanly with man -l.
#   tests/package/install_test.sh destdir|deb BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
version=$3
source=$(cd "$4" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvek-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

root=$scratch/root
# The Python module is packaged when this build has it.
python_module=false
compgen -G "$build/python/torvek/_torvek*.so" >/dev/null && python_module=true
case "$mode" in
  destdir)
    DESTDIR=$root cmake --install "$build" --prefix /usr >"$scratch/install.log"
    ;;
  deb)
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log"
    deb=$scratch/cpack/torvek_${version}_amd64.deb
    [ -f "$deb" ] || { cat "$scratch/cpack.log" >&2; fail "no $(basename "$deb")"; exit 1; }
    depends=$(dpkg-deb --field "$deb" Depends)
    for library in libc6 libpng16-16; do
      [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
    done
    # The program carries its own C++ runtime; the window module uses the shared one.
    [[ "$depends $(dpkg-deb --field "$deb" Recommends)" == *"libstdc++6 "* ]] ||
      fail "neither Depends nor Recommends has libstdc++6"
    # Modules loaded only when chosen bring only Recommends.
    # (Whole outputs are taken before they are searched: grep -q would stop reading early, and
    # under pipefail the writer's broken pipe would count as a failure.)
    contents=$(dpkg-deb --contents "$deb")
    if grep -Eq '/usr/lib/(.*/)?torvek/[^/]*\.so$' <<<"$contents"; then
      [[ $(dpkg-deb --field "$deb" Recommends) == *libsdl2* ]] ||
        fail "the window's library is not in Recommends"
      [[ $depends != *libsdl2* ]] || fail "the window's library is in Depends: $depends"
    fi
    [ "$(dpkg-deb --field "$deb" Section)" = science ] || fail "Section is not science"
    [[ $(dpkg-deb --field "$deb" Description) == *"four-bar linkage"* ]] ||
      fail "the description does not say what the program is"
    lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || {
      cat "$scratch/lintian.log" >&2
      fail "lintian reports errors"
    }
    if $python_module; then
      pydeb=$scratch/cpack/python3-torvek_${version}_amd64.deb
      [ -f "$pydeb" ] || fail "no $(basename "$pydeb")"
      [ "$(dpkg-deb --field "$pydeb" Section)" = python ] || fail "python3-torvek: Section"
      pydepends=$(dpkg-deb --field "$pydeb" Depends)
      for dependency in "python3 (<< " "python3 (>= " python3-numpy "libstdc++6 "; do
        [[ $pydepends == *"$dependency"* ]] || fail "python3-torvek Depends lacks $dependency"
      done
      lintian --fail-on error,warning "$pydeb" >"$scratch/lintian-python.log" 2>&1 || {
        cat "$scratch/lintian-python.log" >&2
        fail "lintian reports on python3-torvek"
      }
    fi
    if [ "$(id -u)" -eq 0 ]; then
      # dpkg itself installs it into the scratch root, whose package database is a copy of
      # this machine's: the Depends must then be met by the packages installed here, without
      # forcing anything.
      mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
      cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
      debs=("$deb")
      $python_module && debs+=("$pydeb")
      dpkg --root="$root" --log=/dev/null -i "${debs[@]}" >"$scratch/dpkg.log" 2>&1 || {
        cat "$scratch/dpkg.log" >&2
        fail "dpkg cannot install the package"
      }
      [ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' torvek)" = \
        "install ok installed" ] || fail "dpkg does not list the package as installed"
    else
      dpkg -x "$deb" "$root"
      $python_module && dpkg -x "$pydeb" "$root"
    fi
    ;;
  *)
    echo "usage: install_test.sh destdir|deb BUILD_DIR VERSION SOURCE_DIR" >&2
    exit 64
    ;;
esac

for file in usr/bin/torvek usr/share/man/man1/torvek.1.gz usr/share/applications/torvek.desktop \
  usr/share/doc/torvek/copyright usr/share/doc/torvek/changelog.gz \
  usr/share/doc/torvek/manual.md usr/share/doc/torvek/manual.html \
  usr/share/doc-base/torvek-manual; do
  [ -s "$root/$file" ] || fail "$file is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/torvek.png
  [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${size}x${size}" ] ||
    fail "no ${size}x${size} icon"
done
desktop-file-validate "$root/usr/share/applications/torvek.desktop" || fail "desktop entry"
grep -q '^Keywords=.*linkage.*mechanism.*kinematics' "$root/usr/share/applications/torvek.desktop" ||
  fail "the desktop entry lacks its keywords"

# The studio, when the build had the browser build's (./build.sh package always has): its
# folder, its desktop entry, and the installed program serving it from there.
if grep -q '^TORVEK_STUDIO_DIR:PATH=.' "$build/CMakeCache.txt" &&
  [ -f "$(sed -n 's/^TORVEK_STUDIO_DIR:PATH=//p' "$build/CMakeCache.txt")/studio.html" ]; then
  studio=$root/usr/share/torvek/studio
  for file in studio.html studio.js studio-core-wasm.js studio-core-wasm.wasm; do
    [ -s "$studio/$file" ] || fail "the studio's $file is not installed"
  done
  [ -z "$(find "$studio" -type f -perm /111)" ] || fail "the studio's files are executable"
  desktop-file-validate "$root/usr/share/applications/torvek-studio.desktop" ||
    fail "the studio's desktop entry"
  grep -q '^Name=TORVEK Studio$' "$root/usr/share/applications/torvek-studio.desktop" ||
    fail "the studio's desktop entry is not named TORVEK Studio"
  said=$(env -i PATH=/usr/bin:/bin timeout -s TERM 2 "$root/usr/bin/torvek" studio --no-browser \
    </dev/null 2>&1 | head -n 2 || true)
  grep -q '^TORVEK Studio: http://127.0.0.1:[0-9]*/studio.html$' <<<"$said" &&
    grep -q "^Serving $root/usr/share/torvek/studio; " <<<"$said" ||
    fail "the installed program does not serve the installed studio: $said"
fi

# The installed program must not lean on the build tree for anything.
dynamic=$(readelf -d "$root/usr/bin/torvek")
if grep -Eq 'R(UN)?PATH' <<<"$dynamic"; then
  fail "the installed program keeps a run path: $(grep PATH <<<"$dynamic")"
fi

# A session on an example installed with the manual, in an empty directory, with nothing of
# the build in the environment.
examples=$root/usr/share/doc/torvek/examples
example=$(ls "$examples"/*.keys 2>/dev/null | head -n 1)
if [ -z "$example" ]; then
  fail "no example key script installed"
else
  mkdir "$scratch/run"
  status=0
  (cd "$scratch/run" && env -i PATH=/usr/bin:/bin HOME="$scratch/run" \
    "$root/usr/bin/torvek" --keys "$example" --transcript transcript.txt \
    >"$scratch/stdout" 2>"$scratch/stderr") || status=$?
  case "$status" in
    0 | 3) ;;
    *) fail "the installed program ended with status $status: $(cat "$scratch/stderr")" ;;
  esac
  grep -q '   THETA      AX      AY      BX      BY      CX      CY      PX      PY' \
    "$scratch/run/transcript.txt" || fail "the installed program printed no position table"
fi
# The window module is found from the installed program's own folder and loaded: without a
# display the window is then refused for want of one, not of the module.
if [ -n "$(find "$root/usr/lib" -path '*/torvek/*.so' 2>/dev/null)" ]; then
  status=0
  env -i PATH=/usr/bin:/bin "$root/usr/bin/torvek" --surface window </dev/null \
    >/dev/null 2>"$scratch/window.err" || status=$?
  [ "$status" -eq 69 ] || fail "--surface window without a display ended with $status, not 69"
  if grep -Eq 'not installed|cannot load' "$scratch/window.err"; then
    fail "the window module was not loaded: $(cat "$scratch/window.err")"
  fi
fi
# The Python module where Debian's Python finds a distribution's packages, importable from there
# alone, with its own copyright and changelog.
if $python_module; then
  site=$root/usr/lib/python3/dist-packages
  for file in torvek/__init__.py torvek/__init__.pyi torvek/py.typed; do
    [ -e "$site/$file" ] || fail "$file is not installed in dist-packages"
  done
  compgen -G "$site/torvek/_torvek.cpython-*.so" >/dev/null || fail "no compiled module installed"
  for file in copyright changelog.gz; do
    [ -s "$root/usr/share/doc/python3-torvek/$file" ] || fail "python3-torvek has no $file"
  done
  imported=$(cd "$scratch" && env -i PATH=/usr/bin:/bin PYTHONPATH="$site" /usr/bin/python3 -c '
import torvek
result = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3)).analyse(step=90)
print(torvek.__file__, torvek.__version__, len(result))' 2>&1) || fail "the installed module: $imported"
  [ "$imported" = "$site/torvek/__init__.py $version 5" ] ||
    fail "the installed module is not the one imported: $imported"
fi
version_text=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/torvek" --version)
[[ $version_text == "torvek $version"* ]] || fail "--version does not say $version"

# The manual page, read as man reads it, with every groff warning shown.
page=$root/usr/share/man/man1/torvek.1.gz
text=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || fail "man reports: $(cat "$scratch/man.err")"
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES; do
  grep -q "^$heading" <<<"$text" || fail "the manual page has no $heading section"
done
grep -q 'torvek - displacement analysis of a coupler-driven four-bar linkage' <<<"$text" ||
  fail "the manual page's NAME line is not the whatis entry"
# Made from the manual, it has every section of the manual, and every row of its tables.
sections=$(awk '/^```/ { code = !code } !code && /^# / { print toupper(substr($0, 3)) }' \
  "$source/docs/manual.md")
while IFS= read -r section; do
  grep -qxF "$section" <<<"$text" || fail "the manual page lacks the section $section"
done <<<"$sections"
rows=$(grep -E '^ +-?[0-9]+\.[0-9]{3}( +-?[0-9]+\.[0-9]{3}){6}' "$source/docs/manual.md")
[ "$(wc -l <<<"$rows")" -gt 50 ] || fail "the manual's table rows are not found"
while IFS= read -r row; do
  grep -qF -- "$(sed 's/ *$//' <<<"$row")" <<<"$text" || fail "the manual page lacks the row $row"
done <<<"$rows"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures ($mode)" >&2
  exit 1
fi
echo "installed with $mode: program, manual page, desktop entry and icons all in place"
