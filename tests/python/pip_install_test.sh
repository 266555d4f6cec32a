#!/usr/bin/env bash
# Installs the module from the source as a user would, into a fresh virtual environment that
# sees Debian's own packages: `pip install --no-build-isolation .` with no package index, and
# without a network where the system lets the test take it away, so that nothing can be
# downloaded. The installed module must then import from the environment alone and give the
# command's CSV.
#   tests/python/pip_install_test.sh SOURCE_DIR PYTHON TORVEK_BINARY
#   tests/python/pip_install_test.sh --copy-source SOURCE_DIR COPY   (the copy alone)
set -euo pipefail

# A copy of the source, so that the build leaves nothing in the work tree: in a git work tree
# the files git has (tracked, or new and not ignored); in a tree without git (a release
# tarball, or no git installed) every file but the build folders and what the project's
# .gitignore names, found without git.
source_files() {
  if command -v git >/dev/null 2>&1 &&
    git -C "$1" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$1" && git ls-files -z --cached --others --exclude-standard)
  else
    (cd "$1" && find . \( -type d \( -name .git -o -name 'build*' -o -name node_modules \
      -o -name '*.egg-info' -o -path ./out \) -prune \) -o \
      \( \( -type f -o -type l \) ! -name '*.out.png' ! -name '*.diff.png' -print0 \))
  fi
}
copy_source() {
  mkdir "$2"
  local to
  to=$(cd "$2" && pwd)
  source_files "$1" | (cd "$1" && xargs -0 --no-run-if-empty cp --parents -t "$to")
}
if [ "${1:-}" = --copy-source ]; then
  copy_source "$2" "$3"
  exit
fi

source=$(cd "$1" && pwd)
python=$2
binary=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvek-pip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy_source "$source" "$scratch/source"

"$python" -m venv --system-site-packages "$scratch/venv"
offline=()
if unshare -n true 2>/dev/null; then offline=(unshare -n); fi
# Half the machine's usual jobs: the rest of the suite runs beside it.
(cd "$scratch/source" && env PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  CMAKE_BUILD_PARALLEL_LEVEL=4 "${offline[@]}" \
  "$scratch/venv/bin/pip" install --no-build-isolation --no-index . >"$scratch/pip.log" 2>&1) || {
  cat "$scratch/pip.log" >&2
  echo "FAIL: pip install" >&2
  exit 1
}

cd "$scratch"
"$scratch/venv/bin/python" - "$scratch/venv" "$binary" <<'PYTHON'
import subprocess, sys
import torvek
venv, binary = sys.argv[1], sys.argv[2]
assert torvek.__file__.startswith(venv + "/"), torvek.__file__
linkage = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
command = subprocess.run([binary, "analyse", "--a0=0,0", "--a1=1,0", "--b0=4,0", "--b1=3,3",
                          "--driver=crank", "--step=1", "--format=csv"],
                         capture_output=True, check=True)
assert linkage.analyse(driver="crank", step=1).to_csv().encode() == command.stdout
print("installed by pip:", torvek.__file__, torvek.__version__)
PYTHON
for file in __init__.pyi py.typed; do
  compgen -G "$scratch/venv/lib/python3*/site-packages/torvek/$file" >/dev/null ||
    { echo "FAIL: $file is not installed" >&2; exit 1; }
done
