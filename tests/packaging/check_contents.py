#!/usr/bin/env python3
"""Checks packages against the table of what each must hold (contents.txt):
every path the table requires is there (a symbolic link pointing where the
table says), and nothing else is. Lists what is missing and what is extra,
and exits 1 when anything is; 2 for a package the table does not know.

    check_contents.py TABLE VERSION PACKAGE...

A PACKAGE is a .deb file (listed with dpkg-deb), or a .zip or .whl file.
"""
import fnmatch
import re
import subprocess
import sys
import zipfile

LIBDIR = r"usr/lib(?:/[a-z0-9_]+-linux-[a-z0-9_]+)?"


def row_pattern(path, version):
    """A path of the table as a regular expression over one listed path."""
    pattern = re.escape(path)
    pattern = pattern.replace(re.escape("{version}"), re.escape(version))
    pattern = pattern.replace(re.escape("{libdir}"), LIBDIR)
    # The pattern is already escaped, so the tail to find is the escaped "/**";
    # it may reach any depth (the HTML reference has a search/ folder).
    escaped_tail = re.escape("/**")
    if pattern.endswith(escaped_tail):
        pattern = pattern[:-len(escaped_tail)] + "/.+"
    pattern = pattern.replace(re.escape("*"), "[^/]+")
    return re.compile(pattern + "$")


def read_table(path, version):
    """{package: [(path, pattern, link target pattern or None, optional)]}"""
    table = {}
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split(None, 1)
            if len(fields) != 2:
                raise SystemExit("%s:%d: expected PACKAGE PATH" % (path, number))
            package, entry = fields
            package = package.replace("{version}", version)
            where, _, target = entry.partition(" -> ")
            table.setdefault(package, []).append(
                (where, row_pattern(where, version), row_pattern(target, version) if target else None,
                 where.endswith("/**")))
    return table


def deb_listing(deb):
    """The package's name and {path: link target or None} of its files and links."""
    name = subprocess.run(["dpkg-deb", "-f", deb, "Package"], check=True, capture_output=True,
                          text=True).stdout.strip()
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    entries = {}
    for line in listing.splitlines():
        # "-rw-r--r-- root/root  1234 2026-01-01 00:00 ./usr/lib/x -> y"
        mode, path = line.split()[0], line.split(None, 5)[5]
        if mode.startswith("d"):
            continue
        path, _, target = path.partition(" -> ")
        entries[path[2:] if path.startswith("./") else path] = target or None
    return name, entries


def zip_listing(archive):
    """The ZIP's (or wheel's) file name and {path: None} of its files."""
    with zipfile.ZipFile(archive) as opened:
        return archive.rsplit("/", 1)[-1], {name: None for name in opened.namelist() if not name.endswith("/")}


def check(package, entries, rows):
    """The problems of one package, as lines."""
    problems = []
    matched = set()
    for where, pattern, target, optional in rows:
        hits = [path for path in entries if pattern.match(path)]
        matched.update(hits)
        if not hits and not optional:
            problems.append("%s: missing %s" % (package, where))
        for path in hits:
            if target is not None and (entries[path] is None or not target.match(entries[path])):
                problems.append("%s: %s should point to %s, points to %s" % (package, path, target.pattern,
                                                                            entries[path]))
    for path in sorted(set(entries) - matched):
        problems.append("%s: unexpected %s" % (package, path))
    return problems


def main(arguments):
    if len(arguments) < 3:
        raise SystemExit(__doc__)
    table_path, version, packages = arguments[0], arguments[1], arguments[2:]
    table = read_table(table_path, version)
    problems = []
    for package_file in packages:
        listing = deb_listing if package_file.endswith(".deb") else zip_listing
        name, entries = listing(package_file)
        keys = [key for key in table if fnmatch.fnmatchcase(name, key)]
        if len(keys) != 1:
            print("%s: %s is not in %s once" % (package_file, name, table_path))
            return 2
        found = check(name, entries, table[keys[0]])
        problems += found
        print("%s: %d files and links, %s" % (name, len(entries), "as listed" if not found else "NOT as listed"))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
