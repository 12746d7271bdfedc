#!/usr/bin/env python3
"""Fails when the include graph between the folders of game/ has a cycle.

Every folder of game/ is a node; a file in folder A that includes a header of
folder B is an edge A -> B. The folders must form layers: no cycle of any
length, and the lowest ones (core, data) include no folder above them.
The files directly in game/ (the program's entry, game.h / game.cpp) stand
above every folder and are no node.

A few headers are shared by every scene builder and may be included from any
folder: they are listed in SHARED with the reason, and they themselves may
include only the folders below every builder (checked too).
"""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GAME = os.path.join(ROOT, "game")
INCLUDE = re.compile(r'^\s*#\s*include\s+"game/([^"/]+)/([^"]+)"', re.M)

# header -> why every folder may include it
SHARED = {
    "scene/scene_context.h": "the canvases and draw orders every scene builder (ads, audio, board, ui, scene) "
    "fills in while the scene is put together",
}
# folders that sit below everything else: they may include only each other
BOTTOM = ["core", "data"]


def edges():
    out = {}  # (from, to) -> first "file: line" seen
    for folder in sorted(os.listdir(GAME)):
        base = os.path.join(GAME, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, GAME).replace(os.sep, "/")
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    to, header = m.group(1), m.group(1) + "/" + m.group(2)
                    if to == folder:
                        continue
                    if header in SHARED and not rel in SHARED:
                        continue
                    line = text.count("\n", 0, m.start()) + 1
                    out.setdefault((folder, to), f"game/{rel}:{line} includes game/{header}")
    return out


def cycles(graph):
    """Every elementary cycle through the folder graph, each once (smallest node first)."""
    found = []
    nodes = sorted(graph)

    def walk(start, node, path, seen):
        for nxt in sorted(graph.get(node, ())):
            if nxt == start:
                found.append(path + [start])
            elif nxt > start and nxt not in seen:
                walk(start, nxt, path + [nxt], seen | {nxt})

    for n in nodes:
        walk(n, n, [n], {n})
    return found


def main():
    e = edges()
    graph = {}
    for a, b in e:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    problems = []
    for a, b in sorted(e):
        if a in BOTTOM and b not in BOTTOM:
            problems.append(f"game/{a} sits below every other folder but includes game/{b}: {e[(a, b)]}")
        if a in BOTTOM and b in BOTTOM and BOTTOM.index(b) > BOTTOM.index(a):
            problems.append(f"game/{a} sits below game/{b} but includes it: {e[(a, b)]}")
    for header in SHARED:
        folder = header.split("/")[0]
        for (a, b), where in sorted(e.items()):
            if a == folder and where.startswith(f"game/{header}:") and b not in BOTTOM:
                problems.append(f"the shared header game/{header} may include only {', '.join(BOTTOM)}: {where}")
    for c in cycles(graph):
        steps = [e[(c[i], c[i + 1])] for i in range(len(c) - 1)]
        problems.append("include cycle " + " -> ".join("game/" + n for n in c) + ":\n    " + "\n    ".join(steps))
    if problems:
        print("Layers: the folders of game/ include each other the wrong way:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    order = " < ".join(layers(graph))
    print(f"Layers: no include cycle between the folders of game/ ({order})")
    return 0


def layers(graph):
    """The folders, lowest first (a folder after everything it includes)."""
    done, out = set(), []

    def visit(n):
        if n in done:
            return
        done.add(n)
        for m in sorted(graph.get(n, ())):
            visit(m)
        out.append(n)

    for n in sorted(graph):
        visit(n)
    return out


if __name__ == "__main__":
    sys.exit(main())
