#!/usr/bin/env python3
"""The linkage file's JSON Schema: itself a valid schema, it accepts the documented examples,
every file given on the command line and the files the program saves (with --program PATH),
and refuses files that the program refuses."""
import json
import os
import subprocess
import sys
import tempfile

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed: skipped")
    sys.exit(77)

arguments = sys.argv[1:]
program = None
if arguments[:1] == ["--program"]:
    program, arguments = arguments[1], arguments[2:]
schema_path, *good_files = arguments
scratch = tempfile.TemporaryDirectory()
if program:
    # What --save writes, from points and from lengths with every field given.
    saves = {
        "points.json": ["--a0", "0,0", "--a1", "0,3", "--b0", "4,0", "--b1", "1,3", "--p1", "2,4",
                        "--driver", "rocker", "--range", "30", "--step", "-0.5", "--unit", "mm", "--speed", "-1"],
        "lengths.json": ["--lengths", "100,40,120,80", "--crank-angle", "60", "--assembly",
                         "crossed", "--a0", "1,2", "--ground-angle", "15", "--coupler-point",
                         "60,20", "--driver", "crank", "--through-limits", "--speed", "2",
                         "--acceleration", "0.5"],
    }
    # And what it writes for a mechanism of each kind.
    six = ["--a0", "0,0", "--a1", "0,1", "--b0", "4,0", "--b1", "3,3.2"]
    saves.update({
        "slider-crank.json": ["--slider-crank", "1,4,0.5", "--crank-angle", "30", "--input", "slider",
                              "--range", "1", "--step", "0.1", "--unit", "mm"],
        "inverted.json": ["--inverted-slider-crank", "1,2,4", "--ground-angle", "-90"],
        "watt-ii.json": ["--six-bar", "watt-ii", *six, "--c1", "4.5,1.5", "--d1", "7,2.5", "--d0", "7.5,-0.5"],
        "stephenson-iii.json": ["--six-bar", "stephenson-iii", *six, "--p1", "2,4", "--d1", "5,5", "--d0", "6,2"],
        "slider-six-bar.json": ["--six-bar", "slider", *six, "--p1", "1.5,3.8", "--d1", "4.5,5.5",
                                "--slide-angle", "15", "--through-limits"],
    })
    for name, options in saves.items():
        path = os.path.join(scratch.name, name)
        run = subprocess.run([program, "analyse", *options, "--save", path, "--output",
                              os.devnull], stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            print(f"torvek analyse ... --save {name} ended with {run.returncode}: {run.stderr}")
            sys.exit(1)
        good_files.append(path)
with open(schema_path, encoding="utf-8") as f:
    schema = json.load(f)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)

failures = 0
for path in good_files:
    with open(path, encoding="utf-8") as f:
        errors = [e.message for e in validator.iter_errors(json.load(f))]
    if errors:
        print(f"{path}: refused by the schema: {errors}")
        failures += 1

points = {"a0": [0, 0], "a1": [0, 3], "b0": [4, 0], "b1": [1, 3]}
lengths = {"lengths": {"ground": 4, "crank": 1, "coupler": 3, "rocker": 3}}
bad = {
    "newer version": {"torvek": 3, "linkage": points},
    "no version": {"linkage": points},
    "no linkage": {"torvek": 1},
    "unknown field": {"torvek": 1, "linkage": points, "colour": "red"},
    "missing pivot": {"torvek": 1, "linkage": {k: v for k, v in points.items() if k != "b1"}},
    "point of three": {"torvek": 1, "linkage": {**points, "a0": [0, 0, 0]}},
    "text for a number": {"torvek": 1, "linkage": {**points, "a1": [0, "3"]}},
    "crank angle with points": {"torvek": 1, "linkage": {**points, "crank_angle": 30}},
    "length of zero": {"torvek": 1, "linkage": {"lengths": {**lengths["lengths"], "crank": 0}}},
    "unknown assembly": {"torvek": 1, "linkage": {**lengths, "assembly": "twisted"}},
    "two coupler points": {"torvek": 1, "linkage": {**points, "p1": [1, 1], "coupler_point": [1, 1]}},
    "zero step": {"torvek": 1, "linkage": points, "motion": {"step": 0}},
    "unknown driver": {"torvek": 1, "linkage": points, "motion": {"driver": "ground"}},
    "unknown motion field": {"torvek": 1, "linkage": points, "motion": {"stpe": 5}},
    "unit with a comma": {"torvek": 1, "linkage": points, "unit": "a,b"},
    "unit too long": {"torvek": 1, "linkage": points, "unit": "x" * 17},
}
slider_crank = {"kind": "slider-crank", "lengths": {"crank": 1, "rod": 3}}
bad.update({
    "a mechanism of version 1": {"torvek": 1, "mechanism": slider_crank},
    "a mechanism and a linkage": {"torvek": 2, "mechanism": slider_crank, "linkage": points},
    "a mechanism with a task": {"torvek": 2, "mechanism": slider_crank, "task": {"pairs": [[1, 2]]}},
    "a mechanism's motion with a driver": {"torvek": 2, "mechanism": slider_crank,
                                           "motion": {"driver": "crank"}},
    "an unknown kind": {"torvek": 2, "mechanism": {**slider_crank, "kind": "five-bar"}},
    "a rod of no length": {"torvek": 2, "mechanism": {**slider_crank, "lengths": {"crank": 1, "rod": 0}}},
    "a slider-crank's ground angle": {"torvek": 2, "mechanism": {**slider_crank, "ground_angle": 5}},
    "a six-bar without D0": {"torvek": 2, "mechanism": {"kind": "watt-ii", "points": {
        **points, "c1": [4, 1], "d1": [7, 2]}}},
})
for what, document in bad.items():
    if validator.is_valid(document):
        print(f"the schema accepts a file with {what}")
        failures += 1
for what, document in {"points": {"torvek": 1, "linkage": points},
                       "lengths": {"torvek": 1, "linkage": lengths, "unit": "\u00b5m"},
                       "a four-bar of version 2": {"torvek": 2, "linkage": points},
                       "a slider-crank": {"torvek": 2, "mechanism": slider_crank}}.items():
    if not validator.is_valid(document):
        print(f"the schema refuses the smallest file by {what}")
        failures += 1
sys.exit(1 if failures else 0)
