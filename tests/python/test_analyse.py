"""The module's analysis against the command's: the same linkage and motion give the same CSV
byte for byte, and every array holds the numbers of the command's CSV."""

import csv
import io
import math
import threading
import time

import numpy as np
import pytest

import torvek
from conftest import point_option

CRANK_ROCKER = dict(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
# A non-Grashof linkage: every link rocks, so each driver meets limits.
TRIPLE_ROCKER = dict(a0=(0, 0), a1=(2.5, 1), b0=(3, 0), b1=(4, 2.2))
# A parallelogram: the crank and rocker lines are parallel at every position.
PARALLELOGRAM = dict(a0=(0, 0), a1=(0, 1), b0=(2, 0), b1=(2, 1))

CASES = [
    # (id, linkage, analyse() keywords)
    ("crank-rocker by its crank", CRANK_ROCKER, dict(driver="crank", step=1)),
    ("coupler point, clockwise", dict(CRANK_ROCKER, p1=(2.5, 2.25)),
     dict(driver="crank", step=-7.5, range=200, speed=2.5, acceleration=-0.75)),
    ("coupler driven, stops at a limit", CRANK_ROCKER, dict(driver="coupler", step=1)),
    ("rocker through its limits", CRANK_ROCKER,
     dict(driver="rocker", step=0.5, through_limits=True)),
    ("non-Grashof, a range through limits", TRIPLE_ROCKER,
     dict(driver="crank", step=3, range=700, through_limits=True)),
    ("parallelogram, no instant centre", PARALLELOGRAM, dict(driver="crank", step=15)),
]


def command_arguments(linkage, keywords):
    arguments = ["analyse"]
    for name in ("a0", "a1", "b0", "b1", "p1"):
        if name in linkage:
            arguments.append(point_option(name, linkage[name]))
    for name, value in keywords.items():
        if name == "through_limits":
            if value:
                arguments.append("--through-limits")
        else:
            arguments.append(f"--{name}={value}")
    return arguments


@pytest.mark.parametrize("linkage,keywords", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_to_csv_is_the_commands_csv_byte_for_byte(tmp_path, torvek_command, linkage, keywords):
    command_csv = tmp_path / "command.csv"
    run = torvek_command(*command_arguments(linkage, keywords), "--format=csv",
                         f"--output={command_csv}")
    assert run.status == 0, run.stderr
    result = torvek.Linkage(**linkage).analyse(**keywords)
    module_csv = tmp_path / "module.csv"
    assert result.to_csv(module_csv) is None
    assert module_csv.read_bytes() == command_csv.read_bytes()
    assert result.to_csv() == command_csv.read_text()
    # A stop at a limit is the command's sentence.
    if result.stop is None:
        assert run.stderr == ""
    else:
        assert run.message == result.stop["message"]


@pytest.mark.parametrize("linkage,keywords", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_arrays_hold_the_numbers_of_the_commands_csv(tmp_path, torvek_command, linkage, keywords):
    run = torvek_command(*command_arguments(linkage, keywords), "--format=csv")
    assert run.status == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout.decode())))
    header, rows = rows[0], rows[1:]
    result = torvek.Linkage(**linkage).analyse(**keywords)
    assert result.columns == header
    assert len(result) == len(rows)
    for index, name in enumerate(header):
        array = result[name]
        assert array.shape == (len(rows),)
        fields = [row[index] for row in rows]
        if name in ("step", "branch"):
            assert array.dtype == np.int64
            assert array.tolist() == [int(f) for f in fields]
            continue
        assert array.dtype == np.float64
        expected = np.array([float(f) if f else math.nan for f in fields])
        # The CSV has 15 significant digits of the same doubles.
        assert np.array_equal(np.isnan(array), np.isnan(expected)), name
        assert np.allclose(array, expected, rtol=1e-14, atol=1e-300, equal_nan=True), name


def test_columns_are_read_only_and_unknown_names_are_refused():
    result = torvek.Linkage(**CRANK_ROCKER).analyse(step=30)
    rocker = result["rocker_w"]
    assert result["rocker_w"] is rocker
    with pytest.raises(ValueError):
        rocker[0] = 1
    with pytest.raises(KeyError, match="rocker_omega.*step,travel_deg"):
        result["rocker_omega"]
    assert "pv" in result and "nothing" not in result
    assert list(result) == result.columns


def test_stop_and_facts_are_the_commands(tmp_path, torvek_command):
    facts_csv = tmp_path / "facts.csv"
    linkage = dict(TRIPLE_ROCKER, p1=(3, 2))
    keywords = dict(driver="rocker", step=2)
    run = torvek_command(*command_arguments(linkage, keywords), f"--facts={facts_csv}",
                         "--output=/dev/null")
    assert run.status == 0, run.stderr
    result = torvek.Linkage(**linkage).analyse(**keywords)
    assert result.facts_csv() == facts_csv.read_text()
    assert result.stop is not None and result.stop["step"] == len(result)
    rows = list(csv.reader(io.StringIO(facts_csv.read_text())))[1:]
    facts = result.facts
    assert list(facts) == [name for name, _, _ in rows]
    assert facts == torvek.Linkage(**linkage).facts(**keywords)
    for name, text, unit in rows:
        value = facts[name]
        if isinstance(value, bool):
            assert text == ("yes" if value else "no"), name
        elif isinstance(value, list):
            assert text == " ".join(map(str, value)), name
        elif isinstance(value, (int, float)):
            assert float(text) == value, name
            assert isinstance(value, float) or not unit, name
        else:
            assert text == value, name
    assert facts["driver"] == "rocker" and facts["driver_turns_fully"] is False
    assert facts["stopped_at_step"] == len(result)


def test_facts_of_a_crank_rocker():
    facts = torvek.Linkage(**CRANK_ROCKER).facts(driver="crank")
    assert facts["condition"] == "Grashof" and facts["type"] == "crank-rocker"
    assert facts["barker"] == "I-2 GCRR"
    assert facts["rocker_swing"] == pytest.approx(38.4982482707394, rel=1e-12)
    assert facts["time_ratio"] == pytest.approx(1.1146777309958, rel=1e-12)
    assert facts["positions"] == 361


def test_plot_charts_and_json_are_the_commands(tmp_path, torvek_command):
    plot, charts, table = tmp_path / "plot.svg", tmp_path / "charts.svg", tmp_path / "table.json"
    keywords = dict(driver="rocker", step=5, through_limits=True)
    run = torvek_command(*command_arguments(CRANK_ROCKER, keywords), f"--plot={plot}",
                         f"--charts={charts}", "--format=json", f"--output={table}")
    assert run.status == 0, run.stderr
    result = torvek.Linkage(**CRANK_ROCKER).analyse(**keywords)
    svg = result.plot_svg()
    assert svg.startswith("<?xml") or svg.startswith("<svg")
    assert svg == plot.read_text()
    assert result.charts_svg() == charts.read_text()
    assert result.to_json() == table.read_text()
    # Written to files, the same bytes.
    result.plot_svg(tmp_path / "module-plot.svg")
    result.charts_svg(tmp_path / "module-charts.svg")
    assert (tmp_path / "module-plot.svg").read_bytes() == plot.read_bytes()
    assert (tmp_path / "module-charts.svg").read_bytes() == charts.read_bytes()


def test_to_pandas_when_pandas_is_installed():
    pandas = pytest.importorskip("pandas")
    result = torvek.Linkage(**CRANK_ROCKER).analyse(step=10)
    frame = result.to_pandas()
    assert isinstance(frame, pandas.DataFrame)
    assert list(frame.columns) == result.columns
    assert np.array_equal(frame["rocker_deg"].to_numpy(), result["rocker_deg"])


def test_the_gil_is_released_while_the_motion_runs():
    # Another thread keeps counting while a long motion runs in this one.
    counts = []
    done = threading.Event()

    def count():
        n = 0
        while not done.is_set():
            n += 1
            if n % 1000 == 0:
                counts.append(n)
                time.sleep(0)

    helper = threading.Thread(target=count)
    helper.start()
    time.sleep(0.05)
    before = len(counts)
    result = torvek.Linkage(**CRANK_ROCKER).analyse(step=0.001)
    during = len(counts) - before
    done.set()
    helper.join()
    assert len(result) == 360001
    assert during > 0, "the counting thread never ran while analyse() ran"


@pytest.mark.parametrize("columns,option", [
    (["rocker_w", "step", "cx"], "rocker_w,step,cx"),
    ("pv,pa,transmission_deg", "pv,pa,transmission_deg"),
    ("all", "all"),
])
def test_chosen_columns_are_the_commands(torvek_command, columns, option):
    keywords = dict(driver="crank", step=7.5)
    run = torvek_command(*command_arguments(PARALLELOGRAM, keywords), f"--columns={option}",
                         "--format=csv")
    assert run.status == 0, run.stderr
    result = torvek.Linkage(**PARALLELOGRAM).analyse(**keywords)
    assert result.to_csv(columns=columns).encode() == run.stdout
    json_run = torvek_command(*command_arguments(PARALLELOGRAM, keywords),
                              f"--columns={option}", "--format=json")
    assert result.to_json(columns=columns).encode() == json_run.stdout


def test_unknown_columns_are_refused_with_the_commands_message(torvek_command):
    run = torvek_command(*command_arguments(CRANK_ROCKER, {}), "--columns=step,omega")
    assert run.status == 64
    result = torvek.Linkage(**CRANK_ROCKER).analyse(step=90)
    with pytest.raises(ValueError) as refused:
        result.to_csv(columns=["step", "omega"])
    assert str(refused.value) == run.message
