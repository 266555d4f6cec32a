"""What the module's tests share: the command of the same build, run as a process."""

import os
import subprocess
from pathlib import Path

import pytest

BINARY = os.environ.get("TORVEK_BINARY", "")
SOURCE_DIR = Path(os.environ.get("TORVEK_SOURCE_DIR", Path(__file__).resolve().parents[2]))


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr.decode()

    @property
    def message(self):
        """The one line of a refusal, without the command's name before it."""
        line = self.stderr.strip()
        prefix = "torvek analyse: "
        return line[len(prefix):] if line.startswith(prefix) else line


@pytest.fixture(scope="session")
def torvek_command():
    """Runs `torvek ARGS` (the binary of this build) and returns its status and outputs."""
    if not BINARY or not os.access(BINARY, os.X_OK):
        pytest.fail("TORVEK_BINARY must name the torvek program of this build")

    def run(*arguments, cwd=None):
        return Run(subprocess.run([BINARY, *map(str, arguments)], capture_output=True,
                                  cwd=cwd, timeout=300, stdin=subprocess.DEVNULL))

    return run


def point_option(name, point):
    return f"--{name}={point[0]!r},{point[1]!r}"
