"""torvek.Mechanism against `torvek analyse`: every mechanism of the mechanism core gives, for
the same dimensions and motion, an array per column of the command's CSV holding its numbers,
the units of its JSON, its facts file byte for byte, and its stops at limits."""

import csv
import io
import json
import math
import re

import numpy as np
import pytest

import torvek

WATT = dict(a0=(0, 0), a1=(0, 1), b0=(4, 0), b1=(3, 3.2), c1=(4.5, 1.5), d1=(7, 2.5),
            d0=(7.5, -0.5))
FOUR_BAR = dict(a0=(0, 0), a1=(0, 1), b0=(4, 0), b1=(3, 3.2))


def joined(value):
    return ",".join(map(str, value)) if isinstance(value, tuple) else str(value)


def options_of(constructor, positional, keywords):
    """The command line that the constructor's arguments stand for."""
    options = {"slider_crank": "--slider-crank", "inverted_slider_crank":
               "--inverted-slider-crank", "six_bar": "--six-bar"}
    arguments = [f"{options[constructor]}={','.join(map(str, positional))}"]
    return arguments + [f"--{k.replace('_', '-')}={joined(v)}" for k, v in keywords.items()]


CASES = [
    # (id, constructor, positional arguments, keywords, analyse() keywords)
    ("offset slider-crank", "slider_crank", (1.5, 4, 0.5),
     dict(crank_angle=10, slide_angle=20, unit="mm"), dict(step=7.5, speed=3)),
    ("slider-crank driven by its slider", "slider_crank", (1, 3, 0.5),
     dict(input="slider", crank_angle=120, a0=(0.5, -1)), dict(acceleration=0.25)),
    ("crank longer than its rod, through its limits", "slider_crank", (2, 1.5), {},
     dict(step=5, through_limits=True)),
    ("quick return", "inverted_slider_crank", (1, 2, 4), dict(crank_angle=30, ground_angle=-90),
     dict(step=-4)),
    ("Watt II", "six_bar", ("watt-ii",), WATT, dict(step=3, speed=2, acceleration=-0.5)),
    ("Stephenson III", "six_bar", ("stephenson-iii",),
     dict(FOUR_BAR, p1=(2, 4), d1=(5, 5), d0=(6, 2), unit="in"), dict(step=10, range=200)),
    ("slider output", "six_bar", ("slider",),
     dict(FOUR_BAR, p1=(1.5, 3.8), d1=(4.5, 5.5), slide_angle=20), dict(step=6)),
]


@pytest.fixture(params=CASES, ids=[c[0] for c in CASES])
def case(request):
    _, constructor, positional, keywords, motion = request.param
    mechanism = getattr(torvek.Mechanism, constructor)(*positional, **keywords)
    arguments = ["analyse", *options_of(constructor, positional, keywords)]
    arguments += [f"--{k.replace('_', '-')}" if v is True else f"--{k}={v}"
                  for k, v in motion.items()]
    return mechanism, mechanism.analyse(**motion), arguments


def test_every_array_holds_the_numbers_of_the_commands_csv(torvek_command, case):
    mechanism, result, arguments = case
    run = torvek_command(*arguments, "--format=csv")
    assert run.status == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout.decode())))
    header, body = rows[0], rows[1:]
    assert result.columns == header
    assert len(result) == len(body) > 3
    for place, name in enumerate(header):
        column = result[name]
        assert column.shape == (len(body),)
        if name == "step":
            assert column.dtype == np.int64
            assert column.tolist() == [int(r[place]) for r in body]
            continue
        expected = np.array([float(r[place]) if r[place] else math.nan for r in body])
        # The CSV's 15 significant digits: the arrays are the doubles they were printed from.
        np.testing.assert_allclose(column, expected, rtol=1e-14, atol=1e-15, equal_nan=True,
                                   err_msg=name)


def test_units_and_stops_are_the_commands_json(torvek_command, case):
    mechanism, result, arguments = case
    run = torvek_command(*arguments, "--format=json")
    assert run.status == 0, run.stderr
    document = json.loads(run.stdout)
    units = {c["name"]: c["unit"] for c in document["columns"]}
    assert {n: u for n, u in result.units.items() if n not in ("step", "travel")} == units
    assert result.units["travel"] == document["motion"]["input_unit"]
    summary = document["summary"]
    if summary["stop"] is None:
        assert result.stop is None
    else:
        assert result.stop == pytest.approx(summary["stop"])
    assert len(result.limits_passed) == len(summary["limits_passed"])
    for mine, theirs in zip(result.limits_passed, summary["limits_passed"]):
        assert mine["dyad"] == theirs["dyad"]
        assert mine["input"] == pytest.approx(theirs["input"], rel=1e-14)


def test_the_facts_are_the_commands_facts_file(torvek_command, case, tmp_path):
    mechanism, result, arguments = case
    run = torvek_command(*arguments, f"--facts={tmp_path / 'facts.csv'}", "--output=/dev/null")
    assert run.status == 0, run.stderr
    text = (tmp_path / "facts.csv").read_text()
    assert mechanism.facts_csv() == result.facts_csv() == text
    facts, units = mechanism.facts(), result.fact_units
    for line in text.splitlines()[1:]:
        name, value, unit = line.split(",")
        assert units[name] == unit
        if value in ("true", "false"):
            assert facts[name] is (value == "true")
        elif re.fullmatch(r"[-+0-9.e]+|inf|nan", value):
            assert facts[name] == float(value)
        else:
            assert facts[name] == value


def test_a_slider_crank_worked_example_and_the_refusals_in_the_commands_words(torvek_command):
    # Crank 1, rod 3, offset 1: the stroke sqrt(15) - sqrt(3), the dead centres asin(1/4) and
    # 210 degrees from the slide, the time ratio 195.5225 / 164.4775.
    facts = torvek.Mechanism.slider_crank(1, 3, 1).facts()
    assert facts["stroke"] == pytest.approx(math.sqrt(15) - math.sqrt(3), abs=1e-13)
    assert facts["output_largest_at"] == pytest.approx(math.degrees(math.asin(0.25)), abs=1e-9)
    assert facts["time_ratio"] == pytest.approx(1.18874905885642, abs=1e-13)
    refused = [
        (lambda: torvek.Mechanism.slider_crank(1, 0.5, 2), ["--slider-crank=1,0.5,2"],
         torvek.CannotAssemble),
        (lambda: torvek.Mechanism.slider_crank(1, 3, input="wheel"),
         ["--slider-crank=1,3", "--input=wheel"], ValueError),
        (lambda: torvek.Mechanism.six_bar("slider", **WATT),
         ["--six-bar=slider", *(f"--{k}={joined(v)}" for k, v in WATT.items())], ValueError),
        (lambda: torvek.Mechanism.slider_crank(2, 1.5).analyse(step=1e-9),
         ["--slider-crank=2,1.5", "--step=1e-09"], ValueError),
    ]
    for call, arguments, error in refused:
        run = torvek_command("analyse", *arguments)
        with pytest.raises(error) as raised:
            call()
        assert run.status == (65 if error is torvek.CannotAssemble else 64)
        assert str(raised.value) == run.message
