"""What a task's Designs carry beside the candidates: the poles, Burmester points and curves of
motion, the constants, pairs and structural error of a function, the end of a path search, each
as the command writes it and each what it says it is; and a candidate's facts over its own
motion."""

import csv
import io
import itertools
import json
import math

import pytest

import torvek
from torvek.synthesise import function, motion, path

FOUR_POSES = [(0, 0, 0), (1, 0.4, 15), (1.8, 0.5, 35), (2.5, 0.2, 60)]
FIVE_POSES = [(0, 0, 0), (2, 1, 30), (3, 3, 70), (4, 4, 100), (5, 4, 130)]
LOG_TASK = dict(function="log10(x)", x=(1, 10), input_range=60, output_range=90, input_start=300,
                output_start=0)

TASKS = [
    ("four poses", lambda: motion(FOUR_POSES, keep_defective=True)),
    ("five poses", lambda: motion(FIVE_POSES, keep_defective=True)),
    ("three poses", lambda: motion([(0, 0, 0), (2, 1, 30), (3, 3, 70)])),
    ("function by an expression", lambda: function(**LOG_TASK)),
    ("function by pairs", lambda: function([(0, 0), (30, 25), (60, 55)], keep_defective=True)),
    ("timed path", lambda: path([(3, 3, 0), (2.759, 3.363, 15), (2.372, 3.663, 30),
                                 (1.890, 3.862, 45), (1.355, 3.943, 60)],
                                threads=1, time=0.5, keep=3, keep_defective=True)),
]


def as_lists(value):
    """JSON's arrays for the module's tuples."""
    if isinstance(value, (list, tuple)):
        return [as_lists(v) for v in value]
    if isinstance(value, dict):
        return {k: as_lists(v) for k, v in value.items()}
    return value


@pytest.mark.parametrize("call", [t[1] for t in TASKS], ids=[t[0] for t in TASKS])
def test_designs_carry_what_the_commands_json_and_curves_write(call):
    designs = call()
    written = json.loads(designs.to("json"))
    assert as_lists(designs.poles) == written.get("poles", [])
    assert as_lists(designs.burmester_points) == written.get("burmester_points", [])
    assert as_lists(designs.pairs) == written.get("pairs")
    assert as_lists(designs.freudenstein) == written.get("freudenstein")
    assert designs.largest_structural_error == written.get("largest_structural_error")
    assert designs.search == written.get("search")
    # Per design, the errors at each target and the largest (JSON's null for one not finite).
    def as_written(x):
        return x if math.isfinite(x) else None

    for candidate, row in zip(designs, written["candidates"], strict=True):
        assert [as_written(e) for e in candidate.errors] == row["errors"]
        assert as_written(candidate.error) == row["error"]
    if designs.curves is None:
        with pytest.raises(ValueError):
            designs.to("curves")
        return
    table = list(csv.reader(io.StringIO(designs.to("curves"))))
    assert list(designs.curves) == table[0]
    for i, name in enumerate(table[0]):
        assert designs.curves[name].tolist() == [float(row[i]) for row in table[1:]]


def displaced(poses, i, j, point):
    """Where the coupler point that is at `point` in pose i is in pose j."""
    (xi, yi, ai), (xj, yj, aj) = poses[i], poses[j]
    turn = math.radians(aj - ai)
    dx, dy = point[0] - xi, point[1] - yi
    return (xj + dx * math.cos(turn) - dy * math.sin(turn),
            yj + dx * math.sin(turn) + dy * math.cos(turn))


def expect_on_a_circle(poses, circle_point, centre_point):
    radii = [math.dist(displaced(poses, 0, j, circle_point), centre_point)
             for j in range(len(poses))]
    assert max(radii) - min(radii) == pytest.approx(0, abs=1e-6 * max(radii))


def test_the_poles_and_burmester_points_are_what_they_say():
    designs = motion(FIVE_POSES, keep_defective=True)
    # Pole Pij is the point the displacement from pose i to pose j leaves where it is.
    pairs = list(itertools.combinations(range(5), 2))
    assert len(designs.poles) == len(pairs)
    for (i, j), pole in zip(pairs, designs.poles):
        assert displaced(FIVE_POSES, i, j, pole) == pytest.approx(pole, abs=1e-9)
    # A Burmester point's five places lie on a circle about its centre point; there are at
    # most four.
    assert 0 < len(designs.burmester_points) <= 4
    for b in designs.burmester_points:
        expect_on_a_circle(FIVE_POSES, b["circle_point"], b["centre_point"])
    curves = designs.curves
    assert curves["circle_x"].tolist() == [b["circle_point"][0] for b in designs.burmester_points]


def test_the_burmester_curves_of_four_poses_are_circle_and_centre_points():
    curves = motion(FOUR_POSES, keep_defective=True).curves
    assert len(curves["line_angle"]) > 20
    for k in range(0, len(curves["line_angle"]), max(1, len(curves["line_angle"]) // 25)):
        expect_on_a_circle(FOUR_POSES, (curves["circle_x"][k], curves["circle_y"][k]),
                           (curves["centre_x"][k], curves["centre_y"][k]))


def test_the_structural_error_is_the_followers_angle_against_the_functions():
    designs = function(**LOG_TASK)
    c = designs.curves
    assert len(c["x"]) > 100
    assert c["x"][0] == pytest.approx(1) and c["x"][-1] == pytest.approx(10)
    assert c["input"] == pytest.approx(300 + 60 * (c["x"] - 1) / 9)
    wanted = [90 * math.log10(x) for x in c["x"]]
    assert [(w - v + 180) % 360 - 180 for w, v in zip(c["wanted_output"], wanted)] == \
        pytest.approx([0] * len(wanted), abs=1e-9)
    assert c["error"] == pytest.approx(c["actual_output"] - c["wanted_output"], abs=1e-9)
    assert designs.largest_structural_error == pytest.approx(max(abs(e) for e in c["error"]))
    assert len(designs.pairs) == 3


def same_facts(a, b):
    assert a.keys() == b.keys()
    for name in a:
        if isinstance(a[name], float) and math.isnan(a[name]):
            assert math.isnan(b[name]), name
        else:
            assert a[name] == b[name], name


def test_a_candidates_facts_are_those_of_its_own_driver_and_motion(tmp_path, torvek_command):
    # Two poses: the ring of moving pivots gives designs driven either way (three poses are
    # searched, and their designs are arranged to be driven by A0A1).
    poses = [(0, 0, 0), (2, 1, 30)]
    folder = tmp_path / "designs"
    run = torvek_command("synthesise", "motion", *[f"--pose={x},{y},{a}" for x, y, a in poses],
                         "--keep=300", "--keep-defective", f"--save-dir={folder}",
                         "--output=/dev/null")
    assert run.status == 0, run.stderr
    designs = motion(poses, keep=300, keep_defective=True)
    assert {c.driver for c in designs} == {"crank", "rocker"}, "both drivers are to be tried"
    for rank, candidate in enumerate(designs, start=1):
        facts = candidate.facts()
        assert facts["driver"] == candidate.driver
        # As the command's file of the design gives them.
        saved = torvek.load(folder / f"{rank:03}.json")
        same_facts(facts, saved.facts(**saved.motion))
        # A keyword given replaces that part of the motion alone.
        other = "crank" if candidate.driver == "rocker" else "rocker"
        try:
            by_other = candidate.facts(driver=other)
        except torvek.CannotAssemble:
            continue
        assert by_other["driver"] == other
        motion_given = dict(saved.motion, driver=other)
        same_facts(by_other, saved.facts(**motion_given))
