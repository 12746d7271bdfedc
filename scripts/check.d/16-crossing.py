#!/usr/bin/env python3
"""Fails on an include that crosses a layer.

  engine/            includes no game/ or app/ header;
  engine/ outside platform/ includes no platform library (SDL, curl, SQLite,
                     Emscripten) and no engine/platform/ header: it runs the
                     same on every platform;
  engine/platform/desktop and engine/platform/web include nothing of each other;
  game/              includes no platform library and no engine/platform/
                     header: it never knows which platform runs it;
  app/, packaging/   include no SDL, curl, SQLite or X11 header: the window,
                     the main loop and the services are the platform's (the
                     web program's main, app/web/, may use Emscripten's own
                     header to talk to its page).

Tests and benchmarks may use the libraries to drive the platform they test.

The build refuses most of these already (each layer has its own include root,
and only the platform targets see the libraries' headers); this catches the
rest, such as <sqlite3.h>, which sits in the system's own include folder.
Reads the includes only.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
PLATFORM_LIBRARY = re.compile(r"^(SDL2?/|SDL[_.A-Za-z0-9]*\.h$|curl/|sqlite3|emscripten|X11/)")
# The desktop platform's libraries, which only engine/platform/desktop/ uses.
DESKTOP_LIBRARY = re.compile(r"^(SDL2?/|SDL[_.A-Za-z0-9]*\.h$|curl/|sqlite3|X11/)")


def rules(path):
    """The (test, reason) pairs a file at `path` must pass."""
    out = []
    if path.startswith("engine/"):
        out.append((lambda q, h: q == '"' and h.startswith(("game/", "app/")), "the engine includes no game or app header"))
        if path.startswith("engine/platform/desktop/"):
            out.append((lambda q, h: h.startswith("engine/platform/web/"), "the desktop platform includes nothing of the web one"))
        elif path.startswith("engine/platform/web/"):
            out.append((lambda q, h: h.startswith("engine/platform/desktop/"), "the web platform includes nothing of the desktop one"))
        elif not path.startswith("engine/platform/"):
            out.append((lambda q, h: q == "<" and PLATFORM_LIBRARY.match(h), "only engine/platform/ uses a platform library"))
            out.append((lambda q, h: h.startswith("engine/platform/"), "the portable engine includes no platform header"))
    if path.startswith("game/"):
        out.append((lambda q, h: q == "<" and PLATFORM_LIBRARY.match(h), "the game uses no platform library"))
        out.append((lambda q, h: h.startswith("engine/platform/"), "the game includes no platform header"))
        out.append((lambda q, h: q == '"' and h.startswith("app/"), "the game includes no app header"))
    if path.startswith(("app/", "packaging/")):
        if path.startswith("app/web/"):
            out.append((lambda q, h: q == "<" and DESKTOP_LIBRARY.match(h), "only engine/platform/ uses a platform library"))
        else:
            out.append((lambda q, h: q == "<" and PLATFORM_LIBRARY.match(h), "only engine/platform/ uses a platform library"))
    return out


def main():
    problems = []
    for top in ("engine", "game", "app", "packaging"):
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, name)
                path = os.path.relpath(full, ROOT).replace(os.sep, "/")
                checks = rules(path)
                with open(full, encoding="utf-8") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    quote, header = m.group(1), m.group(2)
                    for test, reason in checks:
                        if test(quote, header):
                            line = text.count("\n", 0, m.start()) + 1
                            bracket = f"<{header}>" if quote == "<" else f'"{header}"'
                            problems.append(f"{path}:{line} includes {bracket}: {reason}")
    if problems:
        print("Layers: includes that cross a layer:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        return 1
    print("Layers: no include crosses a layer (engine, its platforms, game, app)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
