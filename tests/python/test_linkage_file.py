"""Linkages by their lengths, and the linkage file: what the module saves the command opens,
what the command saves the module loads, and both refuse the same files with the same words."""

import json

import pytest

import torvek
from conftest import point_option

# (id, from_lengths() keywords, the command's options for the same first position)
BY_LENGTHS = [
    ("crank-rocker, open", dict(ground=4, crank=1, coupler=3.5, rocker=3, crank_angle=30),
     ["--lengths=4,1,3.5,3", "--crank-angle=30"]),
    ("crossed, a coupler point in the coupler's frame, A0 and ground moved",
     dict(ground=5, crank=2, coupler=4, rocker=3.5, crank_angle=100, assembly="crossed",
          coupler_point=(1.5, 0.75), a0=(1, -2), ground_angle=15),
     ["--lengths=5,2,4,3.5", "--crank-angle=100", "--assembly=crossed",
      "--coupler-point=1.5,0.75", "--a0=1,-2", "--ground-angle=15"]),
    ("a coupler point in the fixed plane", dict(ground=4, crank=1.5, coupler=4, rocker=3,
                                                 crank_angle=-45, p1=(3, 4)),
     ["--lengths=4,1.5,4,3", "--crank-angle=-45", "--p1=3,4"]),
]


@pytest.mark.parametrize("keywords,options", [c[1:] for c in BY_LENGTHS],
                         ids=[c[0] for c in BY_LENGTHS])
def test_from_lengths_gives_the_commands_linkage(tmp_path, torvek_command, keywords, options):
    motion = ["--driver=crank", "--step=5", "--format=csv"]
    run = torvek_command("analyse", *options, *motion)
    assert run.status == 0, run.stderr
    linkage = torvek.Linkage.from_lengths(**keywords)
    assert linkage.analyse(driver="crank", step=5).to_csv().encode() == run.stdout
    lengths = linkage.lengths()
    for name in ("ground", "crank", "coupler", "rocker"):
        assert lengths[name] == pytest.approx(keywords[name], rel=1e-12)
    # Saved by the module, the file gives the command the same linkage and motion, and the
    # points the lengths came out as.
    saved = tmp_path / "by-lengths.json"
    linkage.save(saved, driver="crank", step=5)
    document = json.loads(saved.read_text())
    assert document["linkage"]["lengths"]["coupler"] == keywords["coupler"]
    assert document["linkage"]["points"]["b1"] == list(linkage.b1)
    run_file = torvek_command("analyse", saved, "--format=csv")
    assert run_file.status == 0, run_file.stderr
    assert run_file.stdout == run.stdout


def test_a_file_saved_by_the_module_opens_in_the_command_and_back(tmp_path, torvek_command):
    linkage = torvek.Linkage(a0=(0, 0), a1=(0.5, 1.25), b0=(4, 0.5), b1=(3.25, 3.5),
                             p1=(2.5, 4.25))
    linkage.name = "Four-bar, \"quoted\" and ünïcode"
    linkage.notes = "two lines\nof notes"
    linkage.unit = "mm"
    motion = dict(driver="rocker", step=0.75, speed=2.0, acceleration=0.5, through_limits=True)
    saved = tmp_path / "module.json"
    linkage.save(saved, **motion)
    # The command opens it: the same rows.
    run = torvek_command("analyse", saved, "--format=csv")
    assert run.status == 0, run.stderr
    result = linkage.analyse(**motion)
    assert result.to_csv().encode() == run.stdout
    # ... saves it again, and the module loads that.
    again = tmp_path / "command.json"
    assert torvek_command("analyse", saved, f"--save={again}", "--output=/dev/null").status == 0
    loaded = torvek.load(again)
    assert (loaded.a0, loaded.a1, loaded.b0, loaded.b1, loaded.p1) == (
        linkage.a0, linkage.a1, linkage.b0, linkage.b1, linkage.p1)
    assert (loaded.name, loaded.notes, loaded.unit) == (linkage.name, linkage.notes, "mm")
    assert loaded.coupler_point_given
    assert loaded.motion == dict(motion, range=None)
    assert loaded.analyse(**loaded.motion).to_csv() == result.to_csv()


def test_a_file_saved_by_the_command_loads_in_the_module(tmp_path, torvek_command):
    saved = tmp_path / "command.json"
    run = torvek_command("analyse", "--lengths=4,1,3.5,3", "--crank-angle=60",
                         "--coupler-point=1,1", "--driver=crank", "--range=90", "--step=3",
                         "--unit=in", f"--save={saved}", "--format=csv")
    assert run.status == 0, run.stderr
    loaded = torvek.load(saved)
    assert loaded.motion == dict(driver="crank", range=90.0, step=3.0, speed=1.0,
                                 acceleration=0.0, through_limits=False)
    assert loaded.unit == "in"
    assert loaded.analyse(**loaded.motion).to_csv().encode() == run.stdout


BAD_FILES = [
    ("not JSON", "{ \"torvek\": 1,"),
    ("an unknown field", json.dumps({"torvek": 1, "linkage": {
        "points": {"a0": [0, 0], "a1": [1, 0], "b0": [4, 0], "b1": [3, 3]}}, "colour": "red"})),
    ("a length of no size", json.dumps({"torvek": 1, "linkage": {
        "lengths": {"ground": 4, "crank": 0, "coupler": 3, "rocker": 3}}})),
    ("points that the lengths do not give", json.dumps({"torvek": 1, "linkage": {
        "lengths": {"ground": 4, "crank": 1, "coupler": 3.5, "rocker": 3},
        "points": {"a0": [0, 0], "a1": [1, 0], "b0": [4, 0], "b1": [3, 3]}}})),
    ("a newer version", json.dumps({"torvek": 99, "linkage": {}})),
]


@pytest.mark.parametrize("text", [c[1] for c in BAD_FILES], ids=[c[0] for c in BAD_FILES])
def test_a_bad_file_is_refused_as_the_command_refuses_it(tmp_path, torvek_command, text):
    path = tmp_path / "bad.json"
    path.write_text(text)
    run = torvek_command("analyse", path, "--output=/dev/null")
    assert run.status == 64, run.stderr
    with pytest.raises(ValueError) as refused:
        torvek.load(path)
    assert str(refused.value) == run.message
    assert str(path) in str(refused.value)


def test_lengths_that_do_not_close_are_refused_as_the_command_refuses_them(torvek_command):
    run = torvek_command("analyse", "--lengths=4,1,1.5,1.2", "--crank-angle=0",
                         "--output=/dev/null")
    assert run.status == 65, run.stderr
    with pytest.raises(torvek.CannotAssemble) as refused:
        torvek.Linkage.from_lengths(4, 1, 1.5, 1.2, crank_angle=0)
    assert str(refused.value) == run.message


@pytest.mark.parametrize("keywords,options", [
    (dict(crank=0), ["--lengths=4,0,3.5,3"]),
    (dict(rocker=-3), ["--lengths=4,1,3.5,-3"]),
    (dict(assembly="twisted"), ["--lengths=4,1,3.5,3", "--assembly=twisted"]),
    (dict(coupler_point=(1, 1), p1=(2, 2)),
     ["--lengths=4,1,3.5,3", "--coupler-point=1,1", "--p1=2,2"]),
], ids=["a crank of no length", "a negative length", "an unknown assembly", "two coupler points"])
def test_bad_lengths_are_refused_with_the_commands_message(torvek_command, keywords, options):
    run = torvek_command("analyse", *options, "--crank-angle=30", "--output=/dev/null")
    assert run.status == 64, run.stderr
    given = dict(ground=4, crank=1, coupler=3.5, rocker=3, crank_angle=30)
    given.update(keywords)
    with pytest.raises(ValueError) as refused:
        torvek.Linkage.from_lengths(**given)
    assert str(refused.value) == run.message


def test_an_unusable_unit_is_refused_with_the_commands_message(torvek_command):
    run = torvek_command("analyse", point_option("a0", (0, 0)), "--a1=1,0", "--b0=4,0",
                         "--b1=3,3", "--unit=a,b", "--output=/dev/null")
    assert run.status == 64
    linkage = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    with pytest.raises(ValueError) as refused:
        linkage.unit = "a,b"
    assert str(refused.value) == run.message


def test_files_that_cannot_be_read_or_written_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        torvek.load(tmp_path / "none.json")
    linkage = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    with pytest.raises(OSError, match="none"):
        linkage.save(tmp_path / "none" / "linkage.json")
    with pytest.raises(OSError):
        linkage.analyse(step=30).to_csv(tmp_path / "none" / "table.csv")
    assert list(tmp_path.iterdir()) == []


def test_a_unit_given_can_be_cleared_again(tmp_path, torvek_command):
    linkage = torvek.Linkage(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3))
    plain = tmp_path / "plain.json"
    linkage.save(plain)
    linkage.unit = "mm"
    linkage.unit = ""
    assert linkage.unit == ""
    cleared = tmp_path / "cleared.json"
    linkage.save(cleared)
    assert cleared.read_bytes() == plain.read_bytes()
    assert torvek.load(cleared).unit == ""


def test_a_mechanisms_file_is_refused_as_the_interactive_program_refuses_it(tmp_path,
                                                                            torvek_command):
    path = tmp_path / "slider-crank.json"
    saved = torvek_command("analyse", "--slider-crank=1,3,1", f"--save={path}",
                           "--output=/dev/null")
    assert saved.status == 0, saved.stderr
    interactive = torvek_command("--headless", "--keys=/dev/null", f"--linkage={path}")
    assert interactive.status == 64, interactive.stderr
    with pytest.raises(ValueError) as refused:
        torvek.load(path)
    assert str(refused.value) == f"{path}:3: mechanism: holds a slider-crank, not a four-bar " \
                                 "(torvek analyse FILE opens it)"
    assert interactive.stderr == f"torvek: {refused.value}\n"
