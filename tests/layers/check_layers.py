#!/usr/bin/env python3
"""Checks that the source tree keeps its layers.

Usage: check_layers.py SOURCE_DIR FOLDER=LINKS...

Each FOLDER=LINKS names a source folder and the libraries its target links
directly (comma separated, as CMake lists them). A file of a folder may
include the headers of the folders its target links, directly or through
them, and no others. Only app/ and its tests include Qt, and only the
_posix and _windows files of a pair ask which platform they are built for.
Prints each breach and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)
QT_INCLUDE = re.compile(r'^\s*#\s*include\s+<Q', re.MULTILINE)
PLATFORM_TEST = re.compile(r'^\s*#\s*(?:if|ifdef|ifndef|elif)\b.*\b_WIN32\b', re.MULTILINE)
TARGET_PREFIX = "zorvan::"


def reachable(folder, links):
    """The folders whose headers `folder` may include."""
    seen = set()
    stack = [folder]
    while stack:
        for target in links.get(stack.pop(), []):
            if target in links and target not in seen:
                seen.add(target)
                stack.append(target)
    return seen


def main():
    root = pathlib.Path(sys.argv[1])
    links = {}
    for argument in sys.argv[2:]:
        folder, _, listed = argument.partition("=")
        names = [name.strip() for name in listed.split(",") if name.strip()]
        links[folder] = [name[len(TARGET_PREFIX):] for name in names if name.startswith(TARGET_PREFIX)]

    breaches = []
    for folder in links:
        allowed = reachable(folder, links) | {folder}
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8")
            name = path.relative_to(root).as_posix()
            for included in INCLUDE.findall(text):
                if included in links and included not in allowed:
                    breaches.append(f"{name}: includes {included}/, which its target does not link")
            if folder != "app" and QT_INCLUDE.search(text):
                breaches.append(f"{name}: includes a Qt header outside app/")
            if PLATFORM_TEST.search(text) and not path.stem.endswith(("_posix", "_windows")):
                breaches.append(f"{name}: tests for _WIN32 outside a _posix/_windows pair")

    for tests in sorted((root / "tests").rglob("*")):
        if tests.suffix in (".h", ".cpp") and QT_INCLUDE.search(tests.read_text(encoding="utf-8")):
            if not tests.relative_to(root).as_posix().startswith("tests/app/"):
                breaches.append(f"{tests.relative_to(root).as_posix()}: includes a Qt header outside tests/app/")

    for breach in breaches:
        print(breach)
    if breaches:
        sys.exit(1)
    print(f"{len(links)} layers keep their includes to what they link")


if __name__ == "__main__":
    main()
