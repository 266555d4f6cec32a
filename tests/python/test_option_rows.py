"""Every option of the commands' tables that the module takes as a keyword argument is taken or
refused alike by the command and by the module. The tables and the keywords come from the
module itself (torvek._torvek._option_table, _keywords); each row's good values and the bad
values its kind promises to refuse go through the `torvek` binary of this build and through
the module, and the command's status and message must be the module's exception and message.
The rows the module has no keyword for are listed here, each with what stands for it."""

import json
import math
import re
from dataclasses import dataclass, field
from typing import Callable

import pytest

import torvek

COMMANDS = ("analyse", "synthesise")
TABLES = {c: json.loads(torvek._torvek._option_table(c)) for c in COMMANDS}
KEYWORDS = [dict(zip(("call", "keyword", "command", "option"), k))
            for k in torvek._torvek._keywords()]

# The rows without a keyword of the module, and what the module has instead.
WITHOUT_KEYWORD = {
    ("analyse", "--stop-at-limits"): "through_limits=False, the default",
    ("analyse", "--other-form"): "not in the module",
    ("analyse", "--format"): "a method per format (to_csv, to_json, ...)",
    ("analyse", "--output"): "the path of to_csv and to_json",
    ("analyse", "--facts"): "Result.facts_csv and Linkage.facts",
    ("analyse", "--plot"): "Result.plot_svg",
    ("analyse", "--charts"): "Result.charts_svg",
    ("analyse", "--dxf"): "not in the module",
    ("analyse", "--save"): "Linkage.save",
    ("synthesise", "--poses"): "poses, a sequence",
    ("synthesise", "--points-file"): "points, a sequence",
    ("synthesise", "--format"): "a method per format (to_csv, ...)",
    ("synthesise", "--output"): "the path of Designs.to_csv",
    ("synthesise", "--plot"): "Designs.plot_svg",
    ("synthesise", "--plot-all"): "not in the module",
    ("synthesise", "--dxf"): "not in the module",
    ("synthesise", "--dxf-all"): "not in the module",
    ("synthesise", "--save-dir"): "Candidate.save of each",
    ("synthesise", "--curves"): "not in the module",
    ("synthesise", "--help"): "help(torvek.synthesise)",
}

OUT = "--output=/dev/null"
CRANK_ROCKER = dict(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
POINTS = ["--a0=0,0", "--a1=1,0", "--b0=4,0", "--b1=3,3"]
MOTION = ["--driver=crank", "--step=10"]
POSES = [(0, 0, 0), (1, 0.5, 20), (2, 0.6, 45)]
PAIRS = [(0, 0), (30, 40), (60, 70)]
PATH = [(0, 0), (1, 1), (2, 1), (3, 0)]


def listed(option, values):
    return [f"{option}={','.join(map(str, v))}" for v in values]


def with_unit(keywords):
    linkage = torvek.Linkage(**CRANK_ROCKER)
    linkage.unit = keywords["unit"]
    return linkage.analyse(driver="crank", step=10)


@dataclass
class Face:
    """A call of the module and the command line that asks the same: the options and the
    keywords that every case starts from, its own value put over them."""
    arguments: list
    keywords: dict
    call: Callable
    # The calls whose keywords are those of this one (the same function reads them).
    sharing: list = field(default_factory=list)


FACES = {
    "Linkage": Face(["analyse", *POINTS, *MOTION, OUT], dict(CRANK_ROCKER),
                    lambda k: torvek.Linkage(**k).analyse(driver="crank", step=10)),
    "Linkage.from_lengths": Face(
        ["analyse", "--lengths=4,1,3.5,3", "--crank-angle=30", *MOTION, OUT],
        dict(ground=4, crank=1, coupler=3.5, rocker=3, crank_angle=30),
        lambda k: torvek.Linkage.from_lengths(**k).analyse(driver="crank", step=10)),
    "Linkage.unit": Face(["analyse", *POINTS, *MOTION, OUT], {}, with_unit),
    "Linkage.analyse": Face(["analyse", *POINTS, *MOTION, OUT], dict(driver="crank", step=10),
                            lambda k: torvek.Linkage(**CRANK_ROCKER).analyse(**k),
                            ["Linkage.facts", "Linkage.save"]),
    "Result.to_csv": Face(["analyse", *POINTS, *MOTION, "--format=csv", OUT], {},
                          lambda k: torvek.Linkage(**CRANK_ROCKER).analyse(
                              driver="crank", step=10).to_csv(**k),
                          ["Result.to_json"]),
    "Mechanism.slider_crank": Face(["analyse", "--slider-crank=1,3", OUT], dict(crank=1, rod=3),
                                   lambda k: torvek.Mechanism.slider_crank(**k)),
    "Mechanism.inverted_slider_crank": Face(
        ["analyse", "--inverted-slider-crank=1,2,4", OUT], dict(crank=1, ground=2, slot=4),
        lambda k: torvek.Mechanism.inverted_slider_crank(**k)),
    "Mechanism.six_bar": Face(["analyse", "--six-bar=watt-ii", *POINTS, "--c1=4.5,1.5",
                               "--d1=7,2.5", "--d0=7.5,-0.5", OUT],
                              dict(kind="watt-ii", **CRANK_ROCKER, c1=(4.5, 1.5), d1=(7, 2.5),
                                   d0=(7.5, -0.5)),
                              lambda k: torvek.Mechanism.six_bar(**k)),
    "Mechanism.analyse": Face(["analyse", "--slider-crank=1,3", OUT], {},
                              lambda k: torvek.Mechanism.slider_crank(1, 3).analyse(**k)),
    "synthesise.motion": Face(["synthesise", "motion", *listed("--pose", POSES), OUT],
                              dict(poses=POSES), lambda k: torvek.synthesise.motion(**k)),
    "synthesise.function": Face(
        ["synthesise", "function", "--function=x", "--x=1,2", "--input-range=60",
         "--output-range=60", OUT],
        dict(function="x", x=(1, 2), input_range=60, output_range=60),
        lambda k: torvek.synthesise.function(**k)),
    "synthesise.path": Face(
        ["synthesise", "path", *listed("--point", PATH), "--time=0.05", "--threads=1", OUT],
        dict(points=PATH, time=0.05, threads=1), lambda k: torvek.synthesise.path(**k)),
}
# The precision pairs are the other form of a function task.
PAIRS_FACE = Face(["synthesise", "function", *listed("--pair", PAIRS), OUT], dict(pairs=PAIRS),
                  lambda k: torvek.synthesise.function(**k))

# The rows of a text: what their kind does not say.
TEXT_CASES = {
    "--unit": (["mm", "in"], ["a,b", "x" * 17, "<b>"]),
    "--columns": (["step,crank_deg", "all"], ["step,omega", ""]),
    "--function": (["x", "log10(x)"], ["x +* 2"]),
}


def row_of(command, option):
    return next(r for r in TABLES[command] if r["name"] == option)


def number_cases(row):
    """(command text, Python value) pairs: the good ones and the bad ones of a row's kind."""
    kind, inf = row["kind"], math.inf
    finite = [("inf", inf), ("nan", math.nan), ("-inf", -inf)]
    if kind == "number":
        return [("-25.0", -25.0)], finite
    if kind == "step":
        return [("-5.0", -5.0)], [("0", 0), ("inf", inf)]
    if kind == "positive":
        return [("2.0", 2.0)], [("0", 0), ("-1", -1), ("inf", inf)]
    if kind == "seconds":
        return [("0.25", 0.25)], [("0", 0), ("-1", -1), ("86401", 86401), ("inf", inf)]
    if kind == "count":
        least, most = row["least"], row["most"]
        return [(str(least), least)], [(str(least - 1), least - 1), (str(most + 1), most + 1),
                                       (f"{least}.5", least + 0.5), ("inf", inf)]
    raise AssertionError(kind)


def sequence_cases(row):
    kind = row["kind"]
    least, most = (2, 2) if kind == "point" else (row.get("least"), row.get("most"))
    if kind == "lengths":
        least = most = 4
    numbers = [4, 1, 3.5, 3] if kind == "lengths" else [1, -2.5, 3, 4, 5, 6]

    def case(values):
        return ",".join(map(str, values)), tuple(values)

    good = [case(numbers[:least]), case(numbers[:most])]
    bad = [case(numbers[:most - 1] + [math.inf])]
    if kind == "lengths":
        bad += [case([4, 0, 3.5, 3]), case([4, 1, 3.5, -3])]
    else:
        bad += [case(numbers[:most + 1])] + ([case(numbers[:least - 1])] if least > 1 else [])
    return list(dict.fromkeys(good)), bad


def cases_of(row):
    kind = row["kind"]
    if kind in ("number", "step", "positive", "seconds", "count"):
        return number_cases(row)
    if kind in ("point", "numbers", "lengths"):
        return sequence_cases(row)
    if kind == "word":
        return [(w, w) for w in row["words"]], [("wheel", "wheel")]
    if kind == "flag":
        return [(None, True)], []
    if kind == "text":
        good, bad = TEXT_CASES[row["name"]]
        return [(t, t) for t in good], [(t, t) for t in bad]
    raise AssertionError(f"{row['name']}: no cases for a {kind}")


def mapped():
    """The keywords of each (call, option): several for the four lengths."""
    out = {}
    for k in KEYWORDS:
        out.setdefault((k["call"], k["command"], k["option"]), []).append(k["keyword"])
    return out


def case_list():
    cases = []
    for (call, command, option), keywords in mapped().items():
        good, bad = cases_of(row_of(command, option))
        for refused, values in ((False, good), (True, bad)):
            for text, value in values:
                cases.append(pytest.param(call, command, option, keywords, text, value, refused,
                                          id=f"{call} {'/'.join(keywords)}={text!r}"))
    for (command, option), instead in WITHOUT_KEYWORD.items():
        cases.append(pytest.param(None, command, option, [], None, None, False,
                                  id=f"{command} {option}",
                                  marks=pytest.mark.skip(reason=f"no keyword: {instead}")))
    return cases


def given(face, option, keywords, text, value, repeats):
    """The face's options and keywords with the case's value put over them."""
    prefix = option + "="
    arguments = list(face.arguments)
    theirs = [i for i, a in enumerate(arguments) if a.startswith(prefix) or a == option]
    if repeats:
        del arguments[theirs[-1]]
    else:
        arguments = [a for i, a in enumerate(arguments) if i not in theirs]
    arguments.insert(len(arguments) - 1, option if text is None else prefix + text)
    call_keywords = dict(face.keywords)
    if len(keywords) > 1:  # the lengths, one by one
        call_keywords.update(zip(keywords, value))
    elif repeats:
        call_keywords[keywords[0]] = list(call_keywords[keywords[0]])[:-1] + [value]
    else:
        call_keywords[keywords[0]] = value
    return arguments, call_keywords


def command_outcome(run, command):
    message = run.stderr.strip()
    prefix = f"torvek {command}: "
    message = message[len(prefix):] if message.startswith(prefix) else message
    if run.status == 64:
        return "refused", message
    if run.status == 65 and command == "analyse":
        return "cannot assemble", message
    assert run.status in (0, 65), (run.status, run.stderr)  # 65: no design passed
    return "taken", None


def module_outcome(call, keywords):
    try:
        call(keywords)
    except torvek.CannotAssemble as e:
        return "cannot assemble", str(e)
    except ValueError as e:
        return "refused", str(e)
    return "taken", None


@pytest.mark.parametrize("call,command,option,keywords,text,value,refused", case_list())
def test_command_and_module_take_or_refuse_a_value_alike(torvek_command, call, command, option,
                                                         keywords, text, value, refused):
    face = PAIRS_FACE if option == "--pair" else FACES[call]
    row = row_of(command, option)
    if len(keywords) > 1 and (len(value) > len(keywords)
                              or any(k in face.keywords for k in keywords[len(value):])):
        pytest.skip(f"{call} takes one number a keyword: {len(value)} numbers for {keywords}")
    arguments, call_keywords = given(face, option, keywords, text, value, row["repeats"])
    expected = command_outcome(torvek_command(*arguments), command)
    if refused:
        assert expected[0] == "refused", f"the command took {option} {text}"
    assert module_outcome(face.call, call_keywords) == expected


def test_the_rows_without_a_keyword_are_the_listed_ones():
    with_keyword = {(k["command"], k["option"]) for k in KEYWORDS}
    every = {(c, r["name"]) for c in COMMANDS for r in TABLES[c]}
    assert every - with_keyword == set(WITHOUT_KEYWORD)
    assert with_keyword <= every


# The keywords of the calls above that are not options: where a result is written.
NOT_OPTIONS = {("Linkage.save", "path"), ("Result.to_csv", "path"), ("Result.to_json", "path")}
FUNCTIONS = {
    "Linkage": torvek.Linkage.__init__, "Linkage.from_lengths": torvek.Linkage.from_lengths,
    "Linkage.analyse": torvek.Linkage.analyse, "Linkage.facts": torvek.Linkage.facts,
    "Linkage.save": torvek.Linkage.save, "Result.to_csv": torvek.Result.to_csv,
    "Result.to_json": torvek.Result.to_json, "synthesise.motion": torvek.synthesise.motion,
    "synthesise.function": torvek.synthesise.function, "synthesise.path": torvek.synthesise.path,
    "Mechanism.slider_crank": torvek.Mechanism.slider_crank,
    "Mechanism.inverted_slider_crank": torvek.Mechanism.inverted_slider_crank,
    "Mechanism.six_bar": torvek.Mechanism.six_bar, "Mechanism.analyse": torvek.Mechanism.analyse,
}


def signature_keywords(function):
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(") ->")]
    return [n for n in re.findall(r"(?:^|, )(\w+): ", inside) if n != "self"]


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_every_keyword_of_a_call_is_read_by_a_row_or_is_where_it_writes(name):
    reading = next([c] + f.sharing for c, f in FACES.items() if c == name or name in f.sharing)
    rows = {k["keyword"] for k in KEYWORDS if k["call"] == reading[0]}
    for keyword in signature_keywords(FUNCTIONS[name]):
        assert keyword in rows or (name, keyword) in NOT_OPTIONS, f"{name}({keyword}=...)"
