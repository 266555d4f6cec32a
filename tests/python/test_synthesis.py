"""Synthesis from Python: the command's candidates, and a round trip through the analysis (each
design reaches its targets when the module analyses it, and the command opens it as saved)."""

import math
import os
import signal
import subprocess
import sys
import textwrap

import pytest

import torvek
from torvek.synthesise import function, motion, path

THREE_POSES = [(0, 0, 0), (1, 0.5, 20), (2, 0.6, 45)]
FOUR_POSES = [(0, 0, 0), (1, 0.4, 15), (1.8, 0.5, 35), (2.5, 0.2, 60)]

TASKS = [
    # (id, the module's call, the command's options)
    ("motion, three poses", lambda: motion(THREE_POSES),
     ["motion"] + [f"--pose={x},{y},{a}" for x, y, a in THREE_POSES]),
    ("motion, four poses, every design", lambda: motion(FOUR_POSES, keep=50, keep_defective=True),
     ["motion", "--keep=50", "--keep-defective"] +
     [f"--pose={x},{y},{a}" for x, y, a in FOUR_POSES]),
    ("motion, the moving pivots chosen",
     lambda: motion(THREE_POSES, a1=(-0.5, -1), b1=(1, -1.2)),
     ["motion", "--a1=-0.5,-1", "--b1=1,-1.2"] + [f"--pose={x},{y},{a}" for x, y, a in THREE_POSES]),
    ("motion, held to constraints, every design marked",
     lambda: motion(THREE_POSES, keep=200, keep_defective=True, type="crank",
                    min_transmission=20, length_range=(0.1, 20), max_ratio=12,
                    fixed_region=(-20, -20, 20, 20)),
     ["motion", "--keep=200", "--keep-defective", "--type=crank", "--min-transmission=20",
      "--length-range=0.1,20", "--max-ratio=12", "--fixed-region=-20,-20,20,20"] +
     [f"--pose={x},{y},{a}" for x, y, a in THREE_POSES]),
    ("function by pairs", lambda: function([(0, 0), (30, 25), (60, 55)], keep_defective=True),
     ["function", "--pair=0,0", "--pair=30,25", "--pair=60,55", "--keep-defective"]),
    ("function by an expression",
     lambda: function(function="log10(x)", x=(1, 10), input_range=60, output_range=90,
                      points=4, keep_defective=True),
     ["function", "--function=log10(x)", "--x=1,10", "--input-range=60", "--output-range=90",
      "--points=4", "--keep-defective"]),
]


@pytest.mark.parametrize("call,options", [t[1:] for t in TASKS], ids=[t[0] for t in TASKS])
def test_candidates_are_the_commands(torvek_command, call, options):
    run = torvek_command("synthesise", *options, "--format=csv")
    assert run.status == 0, run.stderr
    designs = call()
    assert len(designs) > 0
    assert designs.to_csv().encode() == run.stdout
    rows = run.stdout.decode().splitlines()[1:]
    assert len(rows) == len(designs)


def test_a_python_function_gives_the_expressions_designs():
    by_text = function(function="log10(x)", x=(1, 10), input_range=60, output_range=90,
                       keep_defective=True)
    by_callable = function(function=math.log10, x=(1, 10), input_range=60, output_range=90,
                           keep_defective=True)
    assert len(by_callable) == len(by_text)
    for a, b in zip(by_text, by_callable):
        assert a.a0 + a.a1 + a.b0 + a.b1 == pytest.approx(b.a0 + b.a1 + b.b0 + b.b1, rel=1e-12)
        assert a.error == pytest.approx(b.error, abs=1e-12)


def test_a_motion_design_reaches_its_poses_when_analysed():
    designs = motion(FOUR_POSES)
    assert len(designs) > 0
    for candidate in list(designs)[:3]:
        assert candidate.defect is None
        assert isinstance(candidate, torvek.Linkage)
        assert candidate.p1 == pytest.approx(FOUR_POSES[0][:2], abs=1e-12)
        step = -1 if candidate.clockwise else 1
        turn = None
        for (x, y, angle), travel in zip(FOUR_POSES, candidate.driver_travel):
            # The motion to this target alone, in one step: its last row is the design there.
            result = candidate.analyse(driver=candidate.driver, range=travel,
                                       step=step * travel if travel else step)
            row = len(result) - 1 if travel else 0
            assert (result["px"][row], result["py"][row]) == pytest.approx((x, y), abs=1e-9)
            # The coupler turns with the pose's line.
            offset = (result["coupler_deg"][row] - angle) % 360
            turn = offset if turn is None else turn
            assert min(abs(offset - turn), 360 - abs(offset - turn)) < 1e-7
        assert candidate.error < 1e-9 and len(candidate.errors) == len(FOUR_POSES)
        facts = candidate.facts(**candidate.motion)
        assert facts["driver"] == candidate.driver
        assert "stopped_at_step" not in facts


def test_a_design_saved_by_the_module_is_the_commands_file(tmp_path, torvek_command):
    folder = tmp_path / "designs"
    options = [f"--pose={x},{y},{a}" for x, y, a in THREE_POSES]
    run = torvek_command("synthesise", "motion", *options, f"--save-dir={folder}",
                         "--output=/dev/null")
    assert run.status == 0, run.stderr
    designs = motion(THREE_POSES)
    for rank, candidate in enumerate(designs, start=1):
        saved = tmp_path / f"{rank:03}.json"
        candidate.save(saved)
        assert saved.read_bytes() == (folder / f"{rank:03}.json").read_bytes()
    best = designs[0]
    analysed = torvek_command("analyse", tmp_path / "001.json", "--format=csv")
    assert analysed.status == 0, analysed.stderr
    assert best.analyse(**best.motion).to_csv().encode() == analysed.stdout
    assert torvek.load(tmp_path / "001.json").name == "synthesised design 1"


def test_a_path_design_passes_through_its_points():
    points = [(0, 0), (1, 0.3), (2, 0.2), (2.5, -0.5)]
    designs = path(points, time=20, threads=2, seed=7, keep=3)
    assert 0 < len(designs) <= 3
    best = designs[0]
    assert best.defect is None and best.error < 1e-6
    step = -1 if best.clockwise else 1
    for (x, y), travel, error in zip(points, best.driver_travel, best.errors):
        result = best.analyse(driver=best.driver, range=travel,
                              step=step * travel if travel else step)
        row = len(result) - 1 if travel else 0
        assert math.hypot(result["px"][row] - x, result["py"][row] - y) <= error + 1e-9


REFUSED = [
    ("one pose", lambda: motion([(0, 0, 0)]), ["motion", "--pose=0,0,0"]),
    ("a pose of two numbers", lambda: motion([(0, 0), (1, 1, 0)]),
     ["motion", "--pose=0,0", "--pose=1,1,0"]),
    ("keep none", lambda: motion(THREE_POSES, keep=0),
     ["motion", "--keep=0"] + [f"--pose={x},{y},{a}" for x, y, a in THREE_POSES]),
    ("pairs and a function", lambda: function([(0, 0)], function="x", x=(0, 1), input_range=1,
                                               output_range=1),
     ["function", "--pair=0,0", "--function=x", "--x=0,1", "--input-range=1",
      "--output-range=1"]),
    ("a function without its range", lambda: function(function="x", x=(0, 1), input_range=60),
     ["function", "--function=x", "--x=0,1", "--input-range=60"]),
    ("an expression that does not parse",
     lambda: function(function="x +* 2", x=(0, 1), input_range=60, output_range=60),
     ["function", "--function=x +* 2", "--x=0,1", "--input-range=60", "--output-range=60"]),
    ("two path points", lambda: path([(0, 0), (1, 1)]), ["path", "--point=0,0", "--point=1,1"]),
    ("no time", lambda: path([(0, 0), (1, 1), (2, 0)], time=0),
     ["path", "--point=0,0", "--point=1,1", "--point=2,0", "--time=0"]),
]


@pytest.mark.parametrize("call,options", [t[1:] for t in REFUSED], ids=[t[0] for t in REFUSED])
def test_a_bad_task_is_refused_with_the_commands_message(torvek_command, call, options):
    run = torvek_command("synthesise", *options, "--output=/dev/null")
    assert run.status == 64, run.stderr
    with pytest.raises(ValueError) as refused:
        call()
    prefix = "torvek synthesise: "
    assert str(refused.value) == run.stderr.strip()[len(prefix):]


# A closed path through ten points of a five-pointed star that no four-bar follows exactly:
# the search would take its whole budget. Ctrl+C a moment after it starts must end it with a
# KeyboardInterrupt.
CHILD = textwrap.dedent("""
    import math, os, signal, threading, time
    import torvek
    angles = [2 * math.pi * k / 10 for k in range(10)]
    points = [((1 + 0.5 * math.cos(5 * t)) * math.cos(t), (1 + 0.5 * math.cos(5 * t)) * math.sin(t))
              for t in angles]
    threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
    start = time.monotonic()
    try:
        torvek.synthesise.path(points, closed=True, time=60, threads=2)
        print("finished", time.monotonic() - start)
    except KeyboardInterrupt:
        print("interrupted", time.monotonic() - start)
""")


def test_ctrl_c_stops_a_path_search():
    child = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True,
                           timeout=120)
    assert child.returncode == 0, child.stderr
    words = child.stdout.split()
    assert words[0] == "interrupted", child.stdout
    assert float(words[1]) < 30, "the search went on long after Ctrl+C"


def test_designs_are_indexed_from_either_end():
    designs = torvek.synthesise.motion([(0, 0, 0), (1, 0.5, 40)], a1=(-0.5, 0.3), b1=(0.8, -0.2))
    n = len(designs)
    assert n >= 2
    for i in range(-n, n):
        assert designs[i].a0 == designs[i % n].a0 and designs[i].b0 == designs[i % n].b0, i
    assert designs[-1].b0 != designs[0].b0 or designs[-1].a0 != designs[0].a0
    for i in (n, -n - 1):
        with pytest.raises(IndexError):
            designs[i]
