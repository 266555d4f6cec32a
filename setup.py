"""Builds the compiled part of the Python module with the project's own CMake build, so that
pip makes the same module as `cmake --build` (the metadata is in pyproject.toml)."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(torvek VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Configures the project for the module alone (no window, tests, benchmarks or package
    data) for this interpreter, builds the module's target and copies the result."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(build), *generator,
                        "-DCMAKE_BUILD_TYPE=Release", f"-DPython_EXECUTABLE={sys.executable}",
                        "-DTORVEK_PYTHON=ON", "-DTORVEK_TESTS=OFF", "-DTORVEK_BENCH=OFF",
                        "-DTORVEK_WINDOW=OFF", "-DTORVEK_INSTALL_DATA=OFF"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 2, 8)))
        subprocess.run(["cmake", "--build", str(build), "--target", "torvek_python",
                        "--parallel", jobs], check=True)
        built = sorted((build / "python" / "torvek").glob("_torvek*.so"))
        if not built:
            raise RuntimeError(f"the build made no module in {build / 'python' / 'torvek'}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[Extension("torvek._torvek", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Out of the way of the CMake build folder build/.
    options={"build": {"build_base": "build-pip"}},
)
