"""The paths the module writes and reads are taken as open() takes them: str, bytes and
os.PathLike name the same file, and a name with a NUL byte in it is a ValueError, not a
shorter name."""

import os
import pathlib

import pytest

import torvek
from torvek.synthesise import motion

LINKAGE = dict(a0=(0, 0), a1=(1, 0), b0=(4, 0), b1=(3, 3), p1=(2.5, 1.5))


class Named(os.PathLike):
    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def spellings(path):
    return [str(path), os.fsencode(str(path)), pathlib.Path(path), Named(str(path)),
            Named(os.fsencode(str(path)))]


@pytest.fixture
def result():
    return torvek.Linkage(**LINKAGE).analyse(driver="crank", step=30)


@pytest.fixture
def designs():
    return motion([(0, 0, 0), (1, 0.4, 15), (1.8, 0.5, 35)], keep=2)


WRITERS = [
    ("Result.to_csv", lambda r, d, p: r.to_csv(p)),
    ("Result.to", lambda r, d, p: r.to("json", p)),
    ("Designs.to_csv", lambda r, d, p: d.to_csv(p)),
    ("Designs.to", lambda r, d, p: d.to("json", p)),
    ("Linkage.save", lambda r, d, p: torvek.Linkage(**LINKAGE).save(p)),
]


@pytest.mark.parametrize("name,write", WRITERS, ids=[w[0] for w in WRITERS])
def test_every_spelling_of_a_path_writes_that_file(tmp_path, result, designs, name, write):
    for i in range(len(spellings(tmp_path))):
        target = tmp_path / f"x{i}.csv"
        path = spellings(target)[i]
        assert write(result, designs, path) is None
        assert sorted(p.name for p in tmp_path.iterdir()) == [f"x{j}.csv" for j in range(i + 1)], \
            (name, path)


@pytest.mark.parametrize("name,write", WRITERS, ids=[w[0] for w in WRITERS])
def test_a_nul_in_the_path_is_a_value_error_and_writes_nothing(tmp_path, result, designs, name,
                                                               write):
    for path in (str(tmp_path / "a\0b.csv"), os.fsencode(str(tmp_path / "a\0b.csv"))):
        with pytest.raises(ValueError, match="null byte"):
            write(result, designs, path)
    assert list(tmp_path.iterdir()) == []


def test_load_takes_bytes_and_refuses_a_nul(tmp_path):
    torvek.Linkage(**LINKAGE).save(tmp_path / "k.json")
    for path in spellings(tmp_path / "k.json"):
        assert torvek.load(path).a1 == torvek.load(tmp_path / "k.json").a1
    with pytest.raises(ValueError, match="null byte"):
        torvek.load(str(tmp_path / "k.json") + "\0x")


def test_what_is_no_path_is_a_type_error(result):
    with pytest.raises(TypeError):
        result.to_csv(3.5)
