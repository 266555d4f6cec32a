#!/usr/bin/env bash
# Installs the module from the source as a user would, into a fresh virtual environment that
# sees Debian's own packages: `pip install --no-build-isolation .` with no package index, and
# without a network where the system lets the test take it away, so that nothing can be
# downloaded. The installed module must then import from the environment alone and give the
# command's CSV.
#   tests/python/pip_install_test.sh SOURCE_DIR PYTHON TORVEK_BINARY
set -euo pipefail
source=$(cd "$1" && pwd)
python=$2
binary=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvek-pip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# A copy of the source as git has it, so that the build leaves nothing in the work tree.
mkdir "$scratch/source"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 cp --parents -t "$scratch/source")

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
