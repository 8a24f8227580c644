"""Writes the Python package as a wheel with the driver's libraries inside.

    write_wheel.py --project DIR --version VERSION --out DIR FILE=NAME...
    write_wheel.py --project DIR --version VERSION --name-only

DIR is the package's project folder (python/: pyproject.toml, README.md and
the package folder vorpel/). Every FILE is copied into the package folder
as NAME (libvorpel.so.1, libvorpel-simcard.so), where the package's loader
looks first. The wheel is tagged for any Python 3 on this platform (the
package is pure Python over ctypes, the libraries are this machine's) and
written as OUT/vorpel-VERSION-py3-none-PLATFORM.whl, byte for byte the same
from the same inputs. Prints the wheel's path; with --name-only, only the
wheel's file name, writing nothing.

The version is the build's: the package's own vorpel/_version.py must say
the same, so the wheel and an install from the source folder never differ.
"""
import argparse
import base64
import hashlib
import os
import re
import sys
import sysconfig
import tomllib
import zipfile

# Every entry gets this time, so the same files make the same wheel.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o644 << 16


def platform_tag():
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode()


def metadata(project, readme, version):
    """The core metadata (METADATA) from pyproject.toml's [project] table."""
    lines = ["Metadata-Version: 2.1", "Name: " + project["name"], "Version: " + version,
             "Summary: " + project["description"], "Requires-Python: " + project["requires-python"]]
    lines += ["Classifier: " + classifier for classifier in project.get("classifiers", [])]
    lines += ["Requires-Dist: " + requirement for requirement in project.get("dependencies", [])]
    for extra, requirements in sorted(project.get("optional-dependencies", {}).items()):
        lines.append("Provides-Extra: " + extra)
        lines += ['Requires-Dist: %s ; extra == "%s"' % (requirement, extra) for requirement in requirements]
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + readme


def package_files(folder, package):
    """[(path in the wheel, path on disk)] of the package's Python sources."""
    found = []
    for directory, subdirectories, files in os.walk(os.path.join(folder, package)):
        subdirectories[:] = sorted(d for d in subdirectories if d != "__pycache__")
        for name in sorted(files):
            if name.endswith(".py"):
                path = os.path.join(directory, name)
                found.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return found


def source_version(folder, package):
    text = open(os.path.join(folder, package, "_version.py"), encoding="utf-8").read()
    match = re.search(r'^__version__ = "([^"]+)"$', text, re.MULTILINE)
    return match.group(1) if match else None


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--project", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out")
    parser.add_argument("--name-only", action="store_true")
    parser.add_argument("libraries", nargs="*", metavar="FILE=NAME")
    options = parser.parse_args(arguments)

    with open(os.path.join(options.project, "pyproject.toml"), "rb") as toml:
        project = tomllib.load(toml)["project"]
    package = project["name"]
    tag = "py3-none-" + platform_tag()
    name = "%s-%s-%s.whl" % (package, options.version, tag)
    if options.name_only:
        print(name)
        return 0
    if not options.out or not options.libraries:
        parser.error("--out and the libraries are needed to write the wheel")
    said = source_version(options.project, package)
    if said != options.version:
        print("%s/%s/_version.py says %s; the project's version is %s: make them the same"
              % (options.project, package, said, options.version), file=sys.stderr)
        return 1
    with open(os.path.join(options.project, project["readme"]), encoding="utf-8") as readme:
        description = readme.read()

    entries = [(name, open(path, "rb").read()) for name, path in package_files(options.project, package)]
    for library in options.libraries:
        path, _, inside = library.partition("=")
        entries.append(("%s/%s" % (package, inside), open(path, "rb").read()))
    info = "%s-%s.dist-info" % (package, options.version)
    entries += [
        (info + "/METADATA", metadata(project, description, options.version).encode()),
        (info + "/WHEEL", ("Wheel-Version: 1.0\nGenerator: vorpel write_wheel.py\nRoot-Is-Purelib: false\n"
                           "Tag: %s\n" % tag).encode()),
        (info + "/top_level.txt", (package + "\n").encode()),
    ]
    record = "".join("%s,%s,%d\n" % (name, record_hash(data), len(data)) for name, data in entries)
    entries.append((info + "/RECORD", (record + info + "/RECORD,,\n").encode()))

    os.makedirs(options.out, exist_ok=True)
    wheel = os.path.join(options.out, name)
    # Written beside and renamed, so a wheel is never seen half written.
    partial = wheel + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, FIXED_TIME)
            entry.external_attr = FILE_MODE
            entry.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(entry, data)
    os.replace(partial, wheel)
    print(wheel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
