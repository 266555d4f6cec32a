"""NumPy arrays wherever the module reads a sequence: a 2-D array, a list of 1-D arrays and a
1-D array give what the same numbers in lists and tuples give, and are refused with the same
words. A NumPy array makes a new object for each row and item it is asked for, so a reader
that only borrows them reads freed memory; the last test runs the others again under Python's
debug allocator, which overwrites freed memory, so that such a read fails there every time."""

import os
import subprocess
import sys

import numpy as np
import pytest

import torvek
from torvek.synthesise import function, motion, path

THREE_POSES = [(0, 0, 0), (1, 0.5, 20), (2, 0.6, 45)]
PAIRS = [(0, 0), (30, 25), (60, 55)]
PATH_POINTS = [(0, 0), (1, 0.3), (2, 0.2), (2.5, -0.5)]
TIMED_POINTS = [(0, 0, 0), (1, 0.3, 40), (2, 0.2, 80), (2.5, -0.5, 120)]
PIVOTS = [(0, 0), (1, 0), (4, 0), (3, 3)]
COLUMNS = ["crank_deg", "rocker_w", "transmission_deg"]


def rows(values):
    return np.array(values, dtype=float)


def each_row(values):
    return [np.array(v, dtype=float) for v in values]


def analysed(linkage):
    return linkage.analyse(step=5).to_csv()


def function_by_expression(x):
    return function(function="log10(x)", x=x, input_range=60, output_range=90, points=4,
                    keep_defective=True).to_csv()


# (id, the call with lists and tuples, the same call with NumPy arrays); each gives text.
SAME = [
    ("motion, a 2-D array of poses", lambda: motion(THREE_POSES).to_csv(),
     lambda: motion(rows(THREE_POSES)).to_csv()),
    ("motion, a list of arrays", lambda: motion(THREE_POSES).to_csv(),
     lambda: motion(each_row(THREE_POSES)).to_csv()),
    ("motion, the moving pivots as arrays",
     lambda: motion(THREE_POSES, a1=(-0.5, -1), b1=(1, -1.2)).to_csv(),
     lambda: motion(rows(THREE_POSES), a1=rows((-0.5, -1)), b1=rows((1, -1.2))).to_csv()),
    ("function, a 2-D array of pairs", lambda: function(PAIRS, keep_defective=True).to_csv(),
     lambda: function(rows(PAIRS), keep_defective=True).to_csv()),
    ("function, a list of arrays", lambda: function(PAIRS, keep_defective=True).to_csv(),
     lambda: function(each_row(PAIRS), keep_defective=True).to_csv()),
    ("function, x as an array", lambda: function_by_expression((1, 10)),
     lambda: function_by_expression(rows((1, 10)))),
    ("path, a 2-D array of points",
     lambda: path(PATH_POINTS, time=20, threads=1, seed=7, keep=3).to_csv(),
     lambda: path(rows(PATH_POINTS), time=20, threads=1, seed=7, keep=3).to_csv()),
    ("path, a 2-D array of timed points",
     lambda: path(TIMED_POINTS, time=20, threads=1, seed=7, keep=3).to_csv(),
     lambda: path(rows(TIMED_POINTS), time=20, threads=1, seed=7, keep=3).to_csv()),
    ("path, a list of arrays",
     lambda: path(PATH_POINTS, time=20, threads=1, seed=7, keep=3).to_csv(),
     lambda: path(each_row(PATH_POINTS), time=20, threads=1, seed=7, keep=3).to_csv()),
    ("linkage, the rows of a 2-D array of pivots",
     lambda: analysed(torvek.Linkage(*PIVOTS, p1=(2, 1))),
     lambda: analysed(torvek.Linkage(*rows(PIVOTS), p1=rows((2, 1))))),
    ("linkage from lengths, NumPy numbers and points",
     lambda: analysed(torvek.Linkage.from_lengths(4, 1, 3.5, 3, crank_angle=30,
                                                  coupler_point=(1, 0.5), a0=(1, 2))),
     lambda: analysed(torvek.Linkage.from_lengths(*rows((4, 1, 3.5, 3)), crank_angle=np.float64(30),
                                                  coupler_point=rows((1, 0.5)), a0=rows((1, 2))))),
    ("the CSV's columns as an array",
     lambda: torvek.Linkage(*PIVOTS).analyse(step=5).to_csv(columns=COLUMNS),
     lambda: torvek.Linkage(*PIVOTS).analyse(step=5).to_csv(columns=np.array(COLUMNS))),
    ("the JSON's columns as an array",
     lambda: torvek.Linkage(*PIVOTS).analyse(step=5).to_json(columns=COLUMNS),
     lambda: torvek.Linkage(*PIVOTS).analyse(step=5).to_json(columns=np.array(COLUMNS))),
]


def refuse_a_short_pose():
    """The call that leaves freed memory for the next one to find (a refused pose)."""
    with pytest.raises(ValueError, match='--pose wants X,Y,DEG, not "1,0"'):
        motion([(0, 0, 0), (1, 0), (2, 1, 20)])


@pytest.mark.parametrize("given,as_arrays", [c[1:] for c in SAME], ids=[c[0] for c in SAME])
def test_arrays_give_what_lists_give_after_a_refused_call(given, as_arrays):
    expected = given()
    refuse_a_short_pose()
    assert as_arrays() == expected
    assert as_arrays() == expected


# (id, the call with lists of floats, the same call with NumPy arrays); each is refused.
REFUSED = [
    ("a pose of two numbers", lambda: motion([(0.0, 0.0), (1.0, 0.5, 20.0)]),
     lambda: motion([rows((0, 0)), rows((1, 0.5, 20))])),
    ("poses of two numbers", lambda: motion([(0.0, 0.0), (1.0, 0.5), (2.0, 0.6)]),
     lambda: motion(rows([(0, 0), (1, 0.5), (2, 0.6)]))),
    ("a chosen pivot of three numbers", lambda: motion(THREE_POSES, a1=(1.0, 2.0, 3.0)),
     lambda: motion(rows(THREE_POSES), a1=rows((1, 2, 3)))),
    ("pairs of three numbers", lambda: function([(0.0, 0.0, 0.0), (30.0, 25.0, 1.0)]),
     lambda: function(rows([(0, 0, 0), (30, 25, 1)]))),
    ("x of three numbers",
     lambda: function(function="x", x=(1.0, 2.0, 3.0), input_range=60, output_range=60),
     lambda: function(function="x", x=rows((1, 2, 3)), input_range=60, output_range=60)),
    ("path points of four numbers", lambda: path([(0.0, 0.0, 0.0, 0.0)] * 3),
     lambda: path(rows([(0, 0, 0, 0)] * 3))),
    ("a linkage pivot not finite", lambda: torvek.Linkage(*PIVOTS[:3], b1=(3.0, float("nan"))),
     lambda: torvek.Linkage(*rows(PIVOTS[:3]), b1=rows((3, np.nan)))),
    ("a linkage pivot of three numbers", lambda: torvek.Linkage(*PIVOTS[:3], b1=(3.0, 3.0, 1.0)),
     lambda: torvek.Linkage(*rows(PIVOTS[:3]), b1=rows((3, 3, 1)))),
    ("a column that is not there",
     lambda: torvek.Linkage(*PIVOTS).analyse().to_csv(columns=["crank_deg", "wheel"]),
     lambda: torvek.Linkage(*PIVOTS).analyse().to_csv(columns=np.array(["crank_deg", "wheel"]))),
]


@pytest.mark.parametrize("given,as_arrays", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_arrays_are_refused_with_the_words_lists_get(given, as_arrays):
    with pytest.raises(ValueError) as expected:
        given()
    refuse_a_short_pose()
    with pytest.raises(ValueError) as refused:
        as_arrays()
    assert str(refused.value) == str(expected.value)


def test_the_arrays_are_read_safely_under_the_debug_allocator():
    if os.environ.get("PYTHONMALLOC") == "debug":
        pytest.skip("this is the run under the debug allocator")
    child = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", __file__, "-k",
         "not debug_allocator"], capture_output=True, text=True, timeout=300,
        env=dict(os.environ, PYTHONMALLOC="debug"))
    assert child.returncode == 0, f"status {child.returncode}\n{child.stdout}\n{child.stderr}"
    assert " passed" in child.stdout and " failed" not in child.stdout, child.stdout
