"""The package installs with pip from the source folder, offline, with the
system's setuptools, and imports from where it was installed."""
import os
import shutil
import subprocess
import sys

import pytest

from conftest import PACKAGE_ROOT


def test_pip_installs_the_package_offline(tmp_path):
    pip = subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True)
    if pip.returncode != 0:
        pytest.skip("pip is not installed for %s (python3-pip)" % sys.executable)
    # A copy, so the build's scratch folders stay out of the source tree.
    source = tmp_path / "source"
    shutil.copytree(PACKAGE_ROOT, str(source), ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    target = tmp_path / "site"
    install = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--no-deps",
         "--target", str(target), str(source)],
        capture_output=True, text=True, cwd=str(tmp_path),
        env=dict(os.environ, PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1"),
    )
    assert install.returncode == 0, install.stdout + install.stderr
    check = subprocess.run(
        [sys.executable, "-c",
         "import vorpel, vorpel.sim, vorpel.constants; print(vorpel.__file__); print(vorpel.library_version())"],
        capture_output=True, text=True, cwd=str(tmp_path), env=dict(os.environ, PYTHONPATH=str(target)),
    )
    assert check.returncode == 0, check.stderr
    where, version = check.stdout.split()
    assert where.startswith(str(target))
    assert version == "1.1.1381"


def test_cmake_install_places_a_package_that_finds_its_library(tmp_path):
    build = os.environ.get("VORPEL_BUILD_DIR")
    cmake = os.environ.get("VORPEL_CMAKE", "cmake")
    if not build:
        pytest.skip("run by ctest, which names the build tree in VORPEL_BUILD_DIR")
    prefix = tmp_path / "prefix"
    install = subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], capture_output=True, text=True)
    assert install.returncode == 0, install.stdout + install.stderr
    # Moved after installing: the package finds the library relative to itself.
    moved = tmp_path / "moved"
    shutil.move(str(prefix), str(moved))
    environment = {k: v for k, v in os.environ.items() if not k.startswith("VORPEL_")}
    environment["PYTHONPATH"] = str(moved / "lib" / "python3" / "dist-packages")
    check = subprocess.run(
        [sys.executable, "-c",
         "import vorpel\nwith vorpel.sim.open(reset=False) as card: print(vorpel.library()._name)"],
        capture_output=True, text=True, cwd=str(tmp_path), env=environment,
    )
    assert check.returncode == 0, check.stderr
    assert check.stdout.strip().splitlines()[-1].startswith(str(moved / "lib"))
