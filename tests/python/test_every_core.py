"""Long motions spread over the cores: the arrays are those of the same motion on one core bit
for bit, and the numbers of the command's CSV; analyse(columns=...) computes only the columns
asked for, the same numbers as every column; positions() gives the moving points of analyse()
bit for bit, with the same stop."""

import csv
import io
import math
import os

import numpy as np
import pytest

import torvek
from test_analyse import CRANK_ROCKER, PARALLELOGRAM, TRIPLE_ROCKER, command_arguments

# Each long enough to be solved in parts on several threads (the module goes parallel from
# 32,768 positions): across part and block boundaries, through limits and singular positions,
# and a stop at a limit in the middle of a block.
LONG_CASES = [
    ("crank-rocker, a whole turn", dict(CRANK_ROCKER, p1=(2.5, 1.5)),
     dict(driver="crank", step=0.005, speed=2, acceleration=0.5)),
    ("rocker to its limit", CRANK_ROCKER, dict(driver="rocker", step=0.0011)),
    ("rocker through its limits, clockwise", CRANK_ROCKER,
     dict(driver="rocker", step=-0.0021, through_limits=True)),
    ("non-Grashof, a range through limits", TRIPLE_ROCKER,
     dict(driver="crank", step=0.009, range=700, through_limits=True)),
    ("parallelogram through its singular positions", PARALLELOGRAM,
     dict(driver="crank", step=0.0075)),
]
IDS = [c[0] for c in LONG_CASES]
PARAMS = [c[1:] for c in LONG_CASES]


def bits(array):
    """The array's numbers as their bits, so that NaN equals NaN and -0 differs from 0."""
    return np.ascontiguousarray(array).view(np.int64)


def on_one_core(work):
    cores = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(cores)})
    try:
        return work()
    finally:
        os.sched_setaffinity(0, cores)


def multi_core():
    return len(os.sched_getaffinity(0)) > 1


@pytest.mark.parametrize("linkage,keywords", PARAMS, ids=IDS)
def test_every_core_gives_the_arrays_of_one_core_bit_for_bit(linkage, keywords):
    if not multi_core():
        pytest.skip("this process may use one core only")
    spread = torvek.Linkage(**linkage).analyse(**keywords)
    alone = on_one_core(lambda: torvek.Linkage(**linkage).analyse(**keywords))
    assert len(spread) == len(alone) > 25000
    for name in alone.columns:
        assert np.array_equal(bits(spread[name]), bits(alone[name])), name
    assert spread.facts == alone.facts
    assert spread.stop == alone.stop


@pytest.mark.parametrize("linkage,keywords", PARAMS, ids=IDS)
def test_every_core_gives_the_numbers_of_the_commands_csv(torvek_command, linkage, keywords):
    run = torvek_command(*command_arguments(linkage, keywords), "--format=csv")
    assert run.status == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout.decode())))
    header, rows = rows[0], rows[1:]
    result = torvek.Linkage(**linkage).analyse(**keywords)
    assert result.columns == header and len(result) == len(rows)
    for index, name in enumerate(header):
        fields = [row[index] for row in rows]
        if name in ("step", "branch"):
            assert result[name].tolist() == [int(f) for f in fields], name
            continue
        expected = np.array([float(f) if f else math.nan for f in fields])
        # The CSV has 15 significant digits of the same doubles.
        assert np.allclose(result[name], expected, rtol=1e-14, atol=1e-300, equal_nan=True), name
    if result.stop is not None:
        assert run.message == result.stop["message"]


@pytest.mark.parametrize("columns", [
    ["ax", "ay", "transmission_deg"],      # no rate: the motion is solved without them
    ["rocker_w", "step", "cx", "pa"],
    "branch,crank_deg,pvy",
], ids=["without rates", "rates, in another order", "as the command's text"])
@pytest.mark.parametrize("linkage,keywords", PARAMS[::2], ids=IDS[::2])
def test_chosen_columns_are_those_of_every_column(torvek_command, linkage, keywords, columns):
    every = torvek.Linkage(**linkage).analyse(**keywords)
    chosen = torvek.Linkage(**linkage).analyse(**keywords, columns=columns)
    names = columns.split(",") if isinstance(columns, str) else columns
    assert chosen.columns == names and len(chosen) == len(every)
    for name in names:
        assert np.array_equal(bits(chosen[name]), bits(every[name])), name
    left_out = next(n for n in every.columns if n not in names)
    assert left_out not in chosen
    with pytest.raises(KeyError):
        chosen[left_out]
    # The summary does not depend on the columns; the CSV is the command's with --columns.
    assert chosen.facts == every.facts and chosen.stop == every.stop
    run = torvek_command(*command_arguments(linkage, keywords), f"--columns={','.join(names)}",
                         "--format=csv")
    assert chosen.to_csv().encode() == run.stdout


def test_unknown_columns_of_analyse_are_refused_with_the_commands_message(torvek_command):
    run = torvek_command(*command_arguments(CRANK_ROCKER, {}), "--columns=step,omega")
    assert run.status == 64
    with pytest.raises(ValueError) as refused:
        torvek.Linkage(**CRANK_ROCKER).analyse(columns=["step", "omega"])
    assert str(refused.value) == run.message


@pytest.mark.parametrize("linkage,keywords", PARAMS + [(CRANK_ROCKER, dict(driver="coupler", step=1))],
                         ids=IDS + ["short, stops at a limit"])
def test_positions_are_the_points_of_analyse_bit_for_bit(linkage, keywords):
    k = torvek.Linkage(**linkage)
    result = k.analyse(**keywords)
    motion = {n: v for n, v in keywords.items() if n not in ("speed", "acceleration")}
    a, b, p = k.positions(**motion)
    for array, x, y in ((a, "ax", "ay"), (b, "bx", "by"), (p, "px", "py")):
        assert array.shape == (len(result), 2) and array.dtype == np.float64
        assert np.array_equal(bits(array[:, 0]), bits(result[x])), x
        assert np.array_equal(bits(array[:, 1]), bits(result[y])), y
        assert not array.flags.writeable
    # Asked for in another order, alone, twice: the same arrays.
    (p_alone,) = k.positions(**motion, points="p1")
    assert np.array_equal(bits(p_alone), bits(p))
    b2, a2, b3 = k.positions(**motion, points=["b1", "a1", "b1"])
    assert np.array_equal(bits(a2), bits(a)) and np.array_equal(bits(b2), bits(b))
    assert np.array_equal(bits(b3), bits(b))


@pytest.mark.parametrize("points,message", [
    (("a1", "c1"), 'no point "c1"'),
    ((), "no point asked"),
])
def test_positions_refuses_points_it_does_not_have(points, message):
    with pytest.raises(ValueError, match=message):
        torvek.Linkage(**CRANK_ROCKER).positions(points=points)


def test_positions_are_refused_as_analyse_refuses_the_motion(torvek_command):
    run = torvek_command(*command_arguments(CRANK_ROCKER, dict(step=0)))
    assert run.status == 64
    with pytest.raises(ValueError) as refused:
        torvek.Linkage(**CRANK_ROCKER).positions(step=0)
    assert str(refused.value) == run.message
