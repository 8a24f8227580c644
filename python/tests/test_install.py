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
