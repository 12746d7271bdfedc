#!/usr/bin/env python3
"""Fails naming every .cpp and .h under the code folders that no build file names.

The targets list their sources by name, so a file nobody lists would drop out
of the build (or a test out of its binary) without a word. A file counts as
named when a CMakeLists.txt or *.cmake file in its folder or a folder above it
names its path relative to that build file's folder (or to one above it).
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CODE = ["engine", "game", "app", "tests", "bench", "fuzz", "tools"]
SKIP_DIRS = {"node_modules", "build", "corpus", "fixtures"}
# path -> why no build file names it
UNLISTED = {}


def build_files():
    found = [os.path.join(ROOT, "CMakeLists.txt")]
    for top in CODE + ["cmake"]:
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
            found += [os.path.join(dirpath, f) for f in files if f == "CMakeLists.txt" or f.endswith(".cmake")]
    return found


def names(path):
    """The words of a build file, comments left out."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"(^|\s)#.*", " ", f.read())
    words = set()
    for w in re.split(r'[\s()"]+', text):
        words.add(w)
        # ${SOME_DIR}/ui/button.cpp names ui/button.cpp
        m = re.match(r"^\$\{[A-Za-z0-9_]+\}/(.+)$", w)
        if m:
            words.add(m.group(1))
    return words


def main():
    named = {}  # folder (relative to ROOT, "" for the top) -> words of the build files there and below it
    for b in build_files():
        rel = os.path.relpath(os.path.dirname(b), ROOT)
        folder = "" if rel == "." else rel.replace(os.sep, "/")
        named.setdefault(folder, set()).update(names(b))
    missing = []
    for top in CODE:
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, f), ROOT).replace(os.sep, "/")
                if path in UNLISTED:
                    continue
                if not any(path.startswith(folder + "/" if folder else "") and
                           any(path[len(base) + 1 if base else 0:] in named[folder]
                               for base in bases(folder))
                           for folder in named):
                    missing.append(path)
    if missing:
        print("Sources: these files are named by no CMakeLists.txt (add each to its target's list):", file=sys.stderr)
        for m in missing:
            print("  " + m, file=sys.stderr)
        return 1
    print("Sources: every .cpp and .h under " + ", ".join(CODE) + " is named by a build file")
    return 0


def bases(folder):
    """The folder and every folder above it: a build file names paths relative to any of them."""
    out = [folder]
    while folder:
        folder = folder.rsplit("/", 1)[0] if "/" in folder else ""
        out.append(folder)
    return out


if __name__ == "__main__":
    sys.exit(main())
