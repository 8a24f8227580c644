"""The wheel the build writes (VORPEL_WHEEL, set by ctest) installs with pip
into a plain virtual environment, offline and without the system's site
packages, and the package it installs opens the simulated card with the
libraries inside itself, no environment variable needed; VORPEL_LIBRARY
still wins when it is set."""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WHEEL = os.environ.get("VORPEL_WHEEL")

# The package's own paths and versions as the installed package reports them.
REPORT = """
import os, vorpel
card = vorpel.sim.open(reset=False)
print(os.path.dirname(vorpel.__file__))
print(vorpel.library()._name)
print(vorpel.sim.library_path())
print(vorpel.__version__, vorpel.library_version())
card.close()
"""


@unittest.skipUnless(WHEEL, "run by ctest, which names the built wheel in VORPEL_WHEEL")
@unittest.skipIf(importlib.util.find_spec("ensurepip") is None,
                 "a virtual environment with pip needs python3-venv (Debian) for %s" % sys.executable)
class WheelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        venv = os.path.join(cls.folder, "venv")
        subprocess.run([sys.executable, "-m", "venv", venv], check=True, capture_output=True)
        cls.python = os.path.join(venv, "bin", "python")
        install = subprocess.run([cls.python, "-m", "pip", "install", "--no-index", "--no-cache-dir", WHEEL],
                                 capture_output=True, text=True,
                                 env=dict(cls.environment(), PIP_DISABLE_PIP_VERSION_CHECK="1"))
        if install.returncode != 0:
            raise AssertionError("pip install %s failed:\n%s%s" % (WHEEL, install.stdout, install.stderr))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    @staticmethod
    def environment(**settings):
        """This environment without anything that points at a library or a package."""
        kept = {k: v for k, v in os.environ.items() if not k.startswith("VORPEL_") and k != "PYTHONPATH"}
        kept.update(VORPEL_SIM_STATE="", VORPEL_TRACE="off", **settings)
        return kept

    def report(self, **settings):
        run = subprocess.run([self.python, "-c", REPORT], capture_output=True, text=True, cwd=self.folder,
                             env=self.environment(**settings))
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.split("\n")

    def test_the_installed_package_uses_the_libraries_inside_it(self):
        package, library, simcard, versions = self.report()[:4]
        self.assertTrue(package.startswith(os.path.join(self.folder, "venv")), package)
        self.assertEqual(library, os.path.join(package, "libvorpel.so.1"))
        self.assertEqual(simcard, os.path.join(package, "libvorpel-simcard.so"))
        # One version: the wheel's name, the package's and the library's.
        package_version, library_version = versions.split()
        self.assertEqual(package_version, library_version)
        self.assertIn("vorpel-%s-" % package_version, os.path.basename(WHEEL))

    def test_vorpel_library_wins_over_the_library_inside(self):
        package = self.report()[0]
        elsewhere = os.path.join(self.folder, "elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        copy = shutil.copy(os.path.join(package, "libvorpel.so.1"), elsewhere)
        self.assertEqual(self.report(VORPEL_LIBRARY=copy)[1], copy)


if __name__ == "__main__":
    unittest.main()
