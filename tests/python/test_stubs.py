"""The type stubs say what the module has: mypy's stubtest compares them with the module as
it runs (every name, class and method, both ways), and mypy checks a use of it against them."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("mypy")

HERE = Path(__file__).resolve().parent

USE = '''
import numpy as np
import torvek

linkage: torvek.Linkage = torvek.Linkage.from_lengths(4, 1, 3.5, 3, crank_angle=30)
result = linkage.analyse(driver="rocker", step=0.5, through_limits=True)
swing: float = float(np.ptp(result["rocker_deg"]))
text: str = result.to_csv()
designs = torvek.synthesise.motion([(0, 0, 0), (1, 0.5, 20), (2, 0.6, 45)])
best: torvek.Candidate = designs[0]
error: float = best.error
for candidate in designs:
    defect = candidate.defect
'''


def test_the_stubs_match_the_module():
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "torvek", "--allowlist",
                          str(HERE / "stubtest-allowlist.txt")], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr


def test_a_use_of_the_module_type_checks(tmp_path):
    (tmp_path / "use.py").write_text(USE)
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                          "use.py"], capture_output=True, text=True, cwd=tmp_path,
                         env=dict(os.environ, MYPYPATH=os.environ.get("PYTHONPATH", "")))
    assert run.returncode == 0, run.stdout + run.stderr
    bad = USE + 'result.to_csv(42)\n'
    (tmp_path / "use.py").write_text(bad)
    run = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "use.py"],
                         capture_output=True, text=True, cwd=tmp_path)
    assert run.returncode == 1 and "to_csv" in run.stdout, run.stdout
