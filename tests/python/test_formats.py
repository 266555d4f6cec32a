"""Every format of the command's registry of writers reached from the module by its name:
Result.to() and Designs.to() give the bytes of the command's output of that format, as text
or into a file, and a name that is no format of the result is refused."""

import pytest

import torvek
from torvek.synthesise import function, motion
from conftest import point_option

LINKAGE = dict(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3), p1=(2.5, 1.5))
ANALYSE = ["analyse"] + [point_option(n, p) for n, p in LINKAGE.items()] + [
    "--driver=rocker", "--step=2", "--through-limits"]

# (format, the command's options that write it into FILE, the file's extension)
ANALYSIS_FORMATS = [
    ("table", ["--format=table", "--output=FILE"], ".txt"),
    ("csv", ["--format=csv", "--output=FILE"], ".csv"),
    ("json", ["--format=json", "--output=FILE"], ".json"),
    ("facts", ["--facts=FILE", "--output=/dev/null"], ".csv"),
    ("plot", ["--plot=FILE", "--output=/dev/null"], ".svg"),
    ("charts", ["--charts=FILE", "--output=/dev/null"], ".svg"),
    ("dxf", ["--dxf=FILE", "--output=/dev/null"], ".dxf"),
]


@pytest.mark.parametrize("name,options,extension", ANALYSIS_FORMATS,
                         ids=[f[0] for f in ANALYSIS_FORMATS])
def test_result_to_a_format_is_the_commands_output(tmp_path, torvek_command, name, options,
                                                    extension):
    command_file = tmp_path / f"command{extension}"
    run = torvek_command(*ANALYSE, *[o.replace("FILE", str(command_file)) for o in options])
    assert run.status == 0, run.stderr
    result = torvek.Linkage(**LINKAGE).analyse(driver="rocker", step=2, through_limits=True)
    module_file = tmp_path / f"module{extension}"
    assert result.to(name, module_file) is None
    assert module_file.read_bytes() == command_file.read_bytes()
    assert result.to(name) == command_file.read_text()


def test_result_to_takes_the_columns_as_to_csv_does(tmp_path):
    result = torvek.Linkage(**LINKAGE).analyse(driver="crank", step=30)
    for name, old in (("csv", result.to_csv), ("json", result.to_json)):
        assert result.to(name, columns=["step", "pv"]) == old(columns="step,pv")
    assert result.to("table", columns="step,pv").splitlines()[-1] != ""


@pytest.mark.parametrize("name", ["xml", "CSV", "curves", "png", ""])
def test_result_to_refuses_a_name_that_is_no_format_of_an_analysis(tmp_path, name):
    result = torvek.Linkage(**LINKAGE).analyse(driver="crank", step=30)
    with pytest.raises(ValueError, match="table, csv, json, facts, plot, charts, dxf$"):
        result.to(name, tmp_path / "x")
    assert not (tmp_path / "x").exists()


FOUR_POSES = [(0, 0, 0), (1, 0.4, 15), (1.8, 0.5, 35), (2.5, 0.2, 60)]
DESIGN_TASKS = [
    ("motion, four poses", lambda: motion(FOUR_POSES, keep=5),
     ["motion", "--keep=5"] + [f"--pose={x},{y},{a}" for x, y, a in FOUR_POSES]),
    ("function by pairs", lambda: function([(0, 0), (30, 25), (60, 55)], keep_defective=True),
     ["function", "--pair=0,0", "--pair=30,25", "--pair=60,55", "--keep-defective"]),
]
DESIGN_FORMATS = [
    ("table", ["--format=table", "--output=FILE"]),
    ("csv", ["--format=csv", "--output=FILE"]),
    ("json", ["--format=json", "--output=FILE"]),
    ("plot", ["--plot=FILE", "--output=/dev/null"]),
    ("plot-all", ["--plot-all=FILE", "--output=/dev/null"]),
    ("dxf", ["--dxf=FILE", "--output=/dev/null"]),
    ("curves", ["--curves=FILE", "--output=/dev/null"]),
]


@pytest.mark.parametrize("call,options", [t[1:] for t in DESIGN_TASKS],
                         ids=[t[0] for t in DESIGN_TASKS])
def test_designs_to_a_format_is_the_commands_output(tmp_path, torvek_command, call, options):
    designs = call()
    for name, written in DESIGN_FORMATS:
        command_file = tmp_path / f"command-{name}"
        run = torvek_command("synthesise", *options,
                             *[o.replace("FILE", str(command_file)) for o in written])
        if name == "dxf" and run.status == 65:
            # A design the analysis cannot run is drawn by neither, in the same words.
            reason = run.stderr.strip().removeprefix("torvek synthesise: ")
            with pytest.raises(RuntimeError) as refused:
                designs.to(name)
            assert str(refused.value) == reason
            continue
        assert run.status == 0, run.stderr
        module_file = tmp_path / f"module-{name}"
        assert designs.to(name, module_file) is None
        assert module_file.read_bytes() == command_file.read_bytes(), name
        assert designs.to(name) == command_file.read_text(), name
    assert designs.to("csv") == designs.to_csv()


def test_designs_to_refuses_what_the_command_refuses():
    designs = motion([(0, 0, 0), (1, 0.5, 20), (2, 0.6, 45)])
    with pytest.raises(ValueError, match="4 or 5 poses"):
        designs.to("curves")
    for name in ("facts", "charts", "xml"):
        with pytest.raises(ValueError, match="table, csv, json, plot, plot-all, dxf, curves$"):
            designs.to(name)
