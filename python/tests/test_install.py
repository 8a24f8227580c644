"""The package installs with pip from the source folder, offline, with the
system's setuptools, and imports from where it was installed."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import support

# What an offline pip install of the source folder needs, with the Debian
# package that provides it.
INSTALL_TOOLS = [("pip", "python3-pip"), ("setuptools", "python3-setuptools"), ("wheel", "python3-wheel")]


class InstallTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name

    def test_pip_installs_the_package_offline(self):
        missing = [package for module, package in INSTALL_TOOLS if importlib.util.find_spec(module) is None]
        if missing:
            self.skipTest("an offline install needs %s (Debian) for %s" % (" ".join(missing), sys.executable))
        # A copy, so the build's scratch folders stay out of the source tree.
        source = os.path.join(self.folder, "source")
        shutil.copytree(support.PACKAGE_ROOT, source,
                        ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
        target = os.path.join(self.folder, "site")
        install = subprocess.run(
            [sys.executable, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--no-deps",
             "--target", target, source],
            capture_output=True, text=True, cwd=self.folder,
            env=dict(os.environ, PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1"),
        )
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        check = subprocess.run(
            [sys.executable, "-c",
             "import vorpel, vorpel.sim, vorpel.constants; print(vorpel.__file__); print(vorpel.library_version())"],
            capture_output=True, text=True, cwd=self.folder, env=dict(os.environ, PYTHONPATH=target),
        )
        self.assertEqual(check.returncode, 0, check.stderr)
        where, version = check.stdout.split()
        self.assertTrue(where.startswith(target), where)
        self.assertEqual(version, "1.1.1381")

    def test_cmake_install_places_a_package_that_finds_its_library(self):
        build = os.environ.get("VORPEL_BUILD_DIR")
        cmake = os.environ.get("VORPEL_CMAKE", "cmake")
        if not build:
            self.skipTest("run by ctest, which names the build tree in VORPEL_BUILD_DIR")
        prefix = os.path.join(self.folder, "prefix")
        install = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        self.assertEqual(install.returncode, 0, install.stdout + install.stderr)
        # Moved after installing: the package finds the library relative to itself.
        moved = os.path.join(self.folder, "moved")
        shutil.move(prefix, moved)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("VORPEL_")}
        environment["PYTHONPATH"] = os.path.join(moved, "lib", "python3", "dist-packages")
        check = subprocess.run(
            [sys.executable, "-c",
             "import vorpel\nwith vorpel.sim.open(reset=False) as card: print(vorpel.library()._name)"],
            capture_output=True, text=True, cwd=self.folder, env=environment,
        )
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertTrue(check.stdout.strip().splitlines()[-1].startswith(os.path.join(moved, "lib")), check.stdout)
