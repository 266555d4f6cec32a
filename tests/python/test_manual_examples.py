"""The manual's Python examples run as printed, and the parameter study's numbers are the
command's."""

import re
import struct
import subprocess
import sys

import numpy as np
import pytest

from conftest import SOURCE_DIR


def python_blocks():
    """The manual's ```python blocks, each with the heading above it."""
    text = (SOURCE_DIR / "docs" / "manual.md").read_text()
    blocks, heading = [], ""
    for part in re.split(r"^(#+ .*|```python\n(?:.*\n)*?```)$", text, flags=re.M):
        if part.startswith("#"):
            heading = part.lstrip("# ").strip()
        elif part.startswith("```python"):
            blocks.append((heading, part[len("```python\n"):-3]))
    return blocks


BLOCKS = python_blocks()


def run_block(code, folder):
    return subprocess.run([sys.executable, "-c", code], cwd=folder, capture_output=True,
                          text=True, timeout=300)


def test_the_manual_has_its_python_examples():
    assert [heading for heading, _ in BLOCKS].count("A parameter study") == 1
    assert len(BLOCKS) >= 2


@pytest.mark.parametrize("heading,code", BLOCKS, ids=[h for h, _ in BLOCKS])
def test_each_example_runs(tmp_path, heading, code):
    run = run_block(code, tmp_path)
    assert run.returncode == 0, run.stderr


def test_the_parameter_study_draws_the_commands_swings(tmp_path, torvek_command):
    code = dict(BLOCKS)["A parameter study"]
    run = run_block(code, tmp_path)
    assert run.returncode == 0, run.stderr
    # The picture: a PNG of 600 x 400 pixels (6 x 4 inches at 100 dpi).
    png = (tmp_path / "rocker-swing.png").read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n" and png[12:16] == b"IHDR"
    assert struct.unpack(">II", png[16:24]) == (600, 400)
    rows = re.findall(r"^coupler (\S+)  swing (\S+) deg$", run.stdout, flags=re.M)
    assert len(rows) == 41
    swings = [float(swing) for _, swing in rows]
    assert min(swings) == pytest.approx(38.9, abs=0.05) and swings[-1] > 70
    # Every swing is the one the command's facts give for the same lengths (to the six
    # decimals printed), at the coupler lengths the study took.
    couplers = {f"{c:.2f}": float(c) for c in np.linspace(2.1, 5.9, 41)}
    for coupler_text, swing_text in rows[::8]:
        coupler = couplers[coupler_text]
        facts = tmp_path / "facts.csv"
        command = torvek_command("analyse", f"--lengths=4,1,{coupler!r},3", "--crank-angle=0",
                                 "--driver=crank", f"--facts={facts}", "--output=/dev/null")
        assert command.status == 0, command.stderr
        swing = dict(line.split(",")[:2] for line in facts.read_text().splitlines())
        assert f"{float(swing['rocker_swing']):.6f}" == swing_text
