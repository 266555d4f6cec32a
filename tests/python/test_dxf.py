"""The DXF drawings of `torvek analyse --dxf` and `torvek synthesise --dxf/--dxf-all`, read back
by ezdxf (Debian's python3-ezdxf): its audit finds nothing to report or mend, and the lines and
circles stand exactly on the linkage's pivots."""

import csv
import io
import json

import pytest

ezdxf = pytest.importorskip("ezdxf", reason="python3-ezdxf is not installed")

LAYERS = {"ground": 8, "links": 7, "pivots": 3, "coupler-plate": 4, "coupler-curve": 1,
          "limit-positions": 6, "centrodes": 5}

CRANK_ROCKER = ["--a0=0,0", "--a1=1,0", "--b0=4,0", "--b1=4,3"]

CASES = [
    # (id, options, $INSUNITS, a coupler plate, limit positions drawn)
    ("points in mm, the crank driving", CRANK_ROCKER + ["--p1=3,4", "--driver=crank",
                                                        "--unit=mm"], 4, True, 2),
    ("lengths in inches", ["--lengths=100,40,120,80", "--crank-angle=60",
                           "--coupler-point=60,20", "--driver=crank", "--unit=in"], 1, True, 2),
    ("the rocker through its limits, in metres", CRANK_ROCKER + [
        "--p1=3,4", "--driver=rocker", "--through-limits", "--step=0.5", "--unit=m"], 6, True, 2),
    ("no coupler point, no unit, the coupler driving", [
        "--a0=0.1,-0.3333333333333333", "--a1=0.14285714285714285,0.9", "--b0=4,1e-7",
        "--b1=1.3333333333333333,3.25", "--step=-3"], 0, False, 2),
]


def audited(path):
    doc = ezdxf.readfile(str(path))
    auditor = doc.audit()
    assert [str(e.message) for e in auditor.errors] == []
    assert [str(e.message) for e in auditor.fixes] == []
    assert doc.dxfversion == "AC1015"
    return doc


def on(doc, layer, kind):
    return [e for e in doc.modelspace() if e.dxf.layer == layer and e.dxftype() == kind]


def xy(vector):
    return (vector[0], vector[1])


def expect_pivots(doc, pivots):
    """The ground, the three links and the four pivots' circles, exactly where the pivots are."""
    a0, a1, b0, b1 = (tuple(pivots[name]) for name in ("a0", "a1", "b0", "b1"))
    (ground,) = on(doc, "ground", "LINE")
    assert (xy(ground.dxf.start), xy(ground.dxf.end)) == (a0, b0)
    links = [(xy(e.dxf.start), xy(e.dxf.end)) for e in on(doc, "links", "LINE")]
    assert links == [(a0, a1), (a1, b1), (b1, b0)]
    assert [xy(c.dxf.center) for c in on(doc, "pivots", "CIRCLE")] == [a0, b0, a1, b1]


@pytest.mark.parametrize("options,units,plate,limits", [c[1:] for c in CASES],
                         ids=[c[0] for c in CASES])
def test_analyse_draws_the_linkage_ezdxf_reads_and_audits_clean(
        tmp_path, torvek_command, options, units, plate, limits):
    drawing, saved, rows = tmp_path / "linkage.dxf", tmp_path / "linkage.json", tmp_path / "r.csv"
    run = torvek_command("analyse", *options, f"--dxf={drawing}", f"--save={saved}",
                         f"--output={rows}")
    assert run.status == 0, run.stderr
    doc = audited(drawing)
    assert doc.header["$INSUNITS"] == units
    for name, colour in LAYERS.items():
        assert doc.layers.get(name).dxf.color == colour

    # The pivots as the saved file has them: the points given, or those the lengths came out as.
    linkage = json.loads(saved.read_text())["linkage"]
    expect_pivots(doc, linkage.get("points", linkage))

    assert len(on(doc, "coupler-plate", "LWPOLYLINE")) == (1 if plate else 0)
    assert len(on(doc, "limit-positions", "LINE")) == 3 * limits
    # The coupler curve: one vertex per row, at the row's P (the CSV has 15 digits).
    table = list(csv.DictReader(io.StringIO(rows.read_text())))
    (curve,) = on(doc, "coupler-curve", "LWPOLYLINE")
    vertices = [(x, y) for x, y, *_ in curve.get_points()]
    assert len(vertices) == len(table)
    for (x, y), row in zip(vertices, table):
        assert (x, y) == pytest.approx((float(row["px"]), float(row["py"])), rel=1e-13, abs=1e-13)
    assert on(doc, "centrodes", "LWPOLYLINE")


POSES = ["--pose=2,3,31", "--pose=1,2.8,11.5", "--pose=0.3,1.4,9"]


def test_synthesise_draws_the_best_design_and_each_one(tmp_path, torvek_command):
    best, designs, rows = tmp_path / "best.dxf", tmp_path / "designs", tmp_path / "designs.csv"
    # The drawings beside the linkage files, in the one folder.
    run = torvek_command("synthesise", "motion", *POSES, "--keep=4", f"--dxf={best}",
                         f"--dxf-all={designs}", f"--save-dir={designs}", "--format=csv",
                         f"--output={rows}")
    assert run.status == 0, run.stderr
    table = list(csv.DictReader(io.StringIO(rows.read_text())))
    assert len(table) == 4
    assert sorted(p.name for p in designs.iterdir()) == sorted(
        f"{n:03}.{kind}" for n in range(1, 5) for kind in ("dxf", "json"))
    assert best.read_bytes() == (designs / "001.dxf").read_bytes()
    for n, row in enumerate(table, start=1):
        drawing = designs / f"{n:03}.dxf"
        doc = audited(drawing)
        expect_pivots(doc, {name: (float(row[name + "x"]), float(row[name + "y"]))
                            for name in ("a0", "a1", "b0", "b1")})
        # Drawn as the command draws the design's linkage file.
        again = tmp_path / f"again-{n}.dxf"
        run = torvek_command("analyse", designs / f"{n:03}.json", f"--dxf={again}",
                             "--output=/dev/null")
        assert run.status == 0, run.stderr
        assert again.read_bytes() == drawing.read_bytes()


def test_synthesise_writes_no_drawing_where_it_cannot_write_them_all(tmp_path, torvek_command):
    full = tmp_path / "full"
    full.mkdir()
    (full / "there.txt").write_text("kept\n")
    best, rows = tmp_path / "best.dxf", tmp_path / "rows.csv"
    run = torvek_command("synthesise", "motion", *POSES, f"--dxf={best}", f"--dxf-all={full}",
                         f"--output={rows}")
    assert run.status == 73, run.stderr
    assert "--dxf-all" in run.stderr and len(run.stderr.splitlines()) == 1
    assert not best.exists() and not rows.exists()
    assert [p.name for p in full.iterdir()] == ["there.txt"]
