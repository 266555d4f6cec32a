#!/usr/bin/env bash
# The pip test's copy of the source (tests/python/pip_install_test.sh --copy-source) in a tree
# that is not a git work tree, as a release tarball unpacks, once with git failing as where it
# is not installed and once with the system's git, where there is one: every source file is
# copied (a file named build* too) and no build folder, .git, node_modules, egg-info, out/ or
# test picture.
#   tests/python/source_copy_test.sh SOURCE_DIR
set -euo pipefail
script=$(cd "$1" && pwd)/tests/python/pip_install_test.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvek-copy.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

tree=$scratch/tree
mkdir -p "$tree"/{src/app,build/x,build-web,sub/node_modules,torvek.egg-info,.git,out,docs}
kept=(CMakeLists.txt build.sh src/app/main.cpp src/app/build_notes.txt docs/manual.md
  "docs/a name with spaces.md")
left=(build/x/torvek build-web/torvek.js sub/node_modules/m.js torvek.egg-info/PKG-INFO
  .git/HEAD out/o.txt docs/p.out.png docs/p.diff.png)
for file in "${kept[@]}" "${left[@]}"; do echo "$file" >"$tree/$file"; done

# A git that is not there: the shell's words for a missing command, and its status.
mkdir "$scratch/no-git"
printf '#!/bin/sh\necho "git: command not found" >&2\nexit 127\n' >"$scratch/no-git/git"
chmod +x "$scratch/no-git/git"

check() {  # COPY: what it holds is the kept files, each as it was
  local copy=$1 file
  for file in "${kept[@]}"; do
    cmp -s "$tree/$file" "$copy/$file" || { echo "FAIL: $file not copied" >&2; exit 1; }
  done
  local count
  count=$(find "$copy" -type f | wc -l)
  [ "$count" -eq "${#kept[@]}" ] ||
    { echo "FAIL: $count files copied, not ${#kept[@]}:" >&2; find "$copy" -type f >&2; exit 1; }
}

PATH="$scratch/no-git:$PATH" bash "$script" --copy-source "$tree" "$scratch/without-git"
check "$scratch/without-git"
if command -v git >/dev/null 2>&1; then
  (cd "$scratch" && bash "$script" --copy-source tree with-git)
  check "$scratch/with-git"
fi
echo "copied without git: ${#kept[@]} files"
