"""torvek.facts_many against Linkage.facts one linkage at a time, on a seeded table of random
lengths of every Grashof type, both assemblies, every driver and both directions: the same
linkages close, and each row holds the facts that Linkage.from_lengths(...).facts() gives.
The facts found in closed form by both are equal to the last bit; the transmission angle round
the circuit, which facts() finds by a sampled search refined between samples, to 1e-9 degree
and its place to 1e-5 degree (the search places a flat extreme only to the square root of the
rounding), or, where the extreme is reached at both limits, at one of them."""

import math

import numpy as np
import pytest

import torvek

NUMBERS = [
    "ground", "crank", "coupler", "rocker", "s_plus_l", "p_plus_q", "limit_counter_clockwise",
    "limit_clockwise", "circuit", "driver_range", "rocker_extreme_1_crank",
    "rocker_extreme_1_crank_travel", "rocker_extreme_1_rocker", "rocker_extreme_1_coupler",
    "rocker_extreme_2_crank", "rocker_extreme_2_crank_travel", "rocker_extreme_2_rocker",
    "rocker_extreme_2_coupler", "rocker_swing", "time_ratio", "faster_stroke_crank_travel",
    "slower_stroke_crank_travel"]
WORDS = ["condition", "type", "barker", "shortest", "longest"]
TRANSMISSION = ["circuit_transmission_smallest", "circuit_transmission_largest"]


def table(seed, rows):
    rng = np.random.default_rng(seed)
    return rng.uniform(0.2, 2.0, (rows, 4)), rng.uniform(-180, 180, rows)


def one_by_one(lengths, angle, assembly, driver, step):
    try:
        linkage = torvek.Linkage.from_lengths(*lengths, crank_angle=angle, assembly=assembly)
        return linkage.facts(driver=driver, step=step)
    except torvek.CannotAssemble:
        return None


@pytest.mark.parametrize("driver,step,assembly", [
    ("crank", 1.0, "open"), ("crank", -1.0, "crossed"), ("rocker", 1.0, "crossed"),
    ("coupler", -1.0, "open")])
def test_each_row_is_the_facts_of_its_linkage(driver, step, assembly):
    lengths, angles = table(35, 150)
    many = torvek.facts_many(lengths, crank_angle=angles, assembly=assembly, driver=driver,
                             step=step)
    assert all(len(column) == len(lengths) for column in many.values())
    kinds = set()
    for i, (row, angle) in enumerate(zip(lengths, angles)):
        facts = one_by_one(row, angle, assembly, driver, step)
        assert bool(many["assembles"][i]) == (facts is not None), i
        if facts is None:
            assert all(math.isnan(many[name][i]) for name in NUMBERS + TRANSMISSION), i
            continue
        kinds.add((facts["type"], facts["driver_turns_fully"]))
        for name in NUMBERS:
            expected = facts.get(name, math.nan)
            assert many[name][i] == expected or (math.isnan(expected) and
                                                 math.isnan(many[name][i])), (i, name)
        for name in WORDS:
            assert many[name][i] == facts[name], (i, name)
        assert bool(many["driver_turns_fully"][i]) == facts["driver_turns_fully"], i
        for name in TRANSMISSION:
            assert many[name][i] == pytest.approx(facts[name], abs=1e-9), (i, name)
            at, sampled_at = many[name + "_at_driver"][i], facts[name + "_at_driver"]
            limits = (facts.get("limit_counter_clockwise"), facts.get("limit_clockwise"))
            assert at == pytest.approx(sampled_at, abs=1e-5) or (
                at in limits and sampled_at in limits), (i, name)
        assert many["circuit_transmission_worst_deviation"][i] == pytest.approx(
            facts["circuit_transmission_worst_deviation"], abs=1e-9), i
    # The table reaches cranks that turn fully and cranks that stop, of several types.
    assert len({turns for _, turns in kinds}) == 2 and len(kinds) >= 4, kinds


def test_one_crank_angle_for_every_row_and_lists_as_input():
    lengths = [[100, 40, 120, 80], [4, 1, 3.5, 3], [1, 1, 1, 5]]
    many = torvek.facts_many(lengths, crank_angle=30)
    assert list(many["assembles"]) == [True, True, False]
    assert list(many["type"][:2]) == ["crank-rocker", "crank-rocker"]
    one = torvek.Linkage.from_lengths(4, 1, 3.5, 3, crank_angle=30).facts()
    assert many["time_ratio"][1] == one["time_ratio"]
    assert many["rocker_swing"][1] == one["rocker_swing"]
    assert len(torvek.facts_many(np.empty((0, 4)))["type"]) == 0


@pytest.mark.parametrize("call,message", [
    (lambda: torvek.facts_many([[1, 2, 3]]), "rows GROUND,CRANK,COUPLER,ROCKER"),
    (lambda: torvek.facts_many([[1, 2, 3, 4]] * 2, crank_angle=[1, 2, 3]),
     "one for each row"),
    (lambda: torvek.facts_many([[1, 2, 3, 4]], driver="slider"), "slider"),
    (lambda: torvek.facts_many([[1, 2, 3, 4]], step=0), "step"),
    (lambda: torvek.facts_many([[1, 2, 3, 4]], assembly="both"), "both")])
def test_bad_input_is_refused_with_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()
