"""Bad input is a ValueError, a linkage that cannot be assembled a torvek.CannotAssemble, each
with the message the command gives for the same input."""

import math

import pytest

import torvek
from conftest import point_option

CRANK_ROCKER = dict(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))

# (id, linkage, analyse() keywords, the command's options for the same)
REFUSED = [
    ("zero step", CRANK_ROCKER, dict(step=0), ["--step=0"]),
    ("infinite speed", CRANK_ROCKER, dict(speed=math.inf), ["--speed=inf"]),
    ("acceleration not a number", CRANK_ROCKER, dict(acceleration=math.nan),
     ["--acceleration=nan"]),
    ("infinite range", CRANK_ROCKER, dict(range=-math.inf), ["--range=-inf"]),
    ("unknown driver", CRANK_ROCKER, dict(driver="wheel"), ["--driver=wheel"]),
    ("too many positions", CRANK_ROCKER, dict(step=1e-5), ["--step=1e-05"]),
    ("billions of positions", CRANK_ROCKER, dict(step=1e-12, range=1e6),
     ["--step=1e-12", "--range=1000000.0"]),
]

CANNOT_ASSEMBLE = [
    ("a crank of no length", dict(CRANK_ROCKER, a1=(0, 0)), dict(driver="crank")),
    ("a coupler of no length", dict(CRANK_ROCKER, b1=(1, 0)), dict(driver="coupler")),
    ("a first position at the rocker's limit",
     dict(a0=(0, 0), a1=(0.6, 0.8), b0=(4, 0), b1=(2.4, 3.2)), dict(driver="rocker")),
]


def command_options(linkage):
    return [point_option(name, point) for name, point in linkage.items()]


@pytest.mark.parametrize("linkage,keywords,options", [c[1:] for c in REFUSED],
                         ids=[c[0] for c in REFUSED])
def test_bad_input_is_a_value_error_with_the_commands_message(torvek_command, linkage,
                                                              keywords, options):
    driver = [] if "driver" in keywords else ["--driver=crank"]  # the module's default
    run = torvek_command("analyse", *command_options(linkage), *driver, *options,
                         "--output=/dev/null")
    assert run.status == 64, run.stderr
    with pytest.raises(ValueError) as refused:
        torvek.Linkage(**linkage).analyse(**keywords)
    assert not isinstance(refused.value, torvek.CannotAssemble)
    assert str(refused.value) == run.message


@pytest.mark.parametrize("linkage,keywords", [c[1:] for c in CANNOT_ASSEMBLE],
                         ids=[c[0] for c in CANNOT_ASSEMBLE])
def test_a_linkage_that_cannot_be_assembled_is_refused_as_the_command_refuses_it(
        torvek_command, linkage, keywords):
    run = torvek_command("analyse", *command_options(linkage), f"--driver={keywords['driver']}",
                         "--output=/dev/null")
    assert run.status == 65, run.stderr
    linkage_ = torvek.Linkage(**linkage)
    with pytest.raises(torvek.CannotAssemble) as refused:
        linkage_.analyse(**keywords)
    assert str(refused.value) == run.message
    assert run.message.startswith("the linkage cannot be assembled in its first position: ")
    # A ValueError too, so that one except clause takes every refusal of bad input.
    assert isinstance(refused.value, ValueError)
    with pytest.raises(torvek.CannotAssemble, match="cannot be assembled"):
        linkage_.facts(driver=keywords["driver"])


@pytest.mark.parametrize("point,option_text", [((math.inf, 0), "inf,0"), ((0, math.nan), "0,nan")])
def test_a_pivot_that_is_not_finite_is_refused_with_the_commands_message(torvek_command, point,
                                                                         option_text):
    run = torvek_command("analyse", "--a0", option_text, "--a1=1,0", "--b0=4,0", "--b1=3,3",
                         "--output=/dev/null")
    assert run.status == 64
    with pytest.raises(ValueError) as refused:
        torvek.Linkage(a0=point, a1=(1, 0), b0=(4, 0), b1=(3, 3))
    assert str(refused.value) == run.message


@pytest.mark.parametrize("value", [(1, 2, 3), "1,2", 5, (1, "x"), None])
def test_a_pivot_must_be_two_numbers(value):
    with pytest.raises((ValueError, TypeError), match="--b1 wants two numbers X,Y"):
        torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=value)


# A text of two digits is a sequence of two one-digit texts, each a number to float(): still
# not a point.
@pytest.mark.parametrize("value", ["00", "12"])
def test_a_text_of_two_digits_is_not_a_pivot(value):
    with pytest.raises(ValueError, match=f"--a0 wants two numbers X,Y, not '{value}'"):
        torvek.Linkage(a0=value, a1=(1, 0), b0=(4, 0), b1=(3, 3))
