#!/usr/bin/env python3
"""The level pictures the web page fetches only when a level opens.

Writes, for every level picture under ASSETS/levels (thumbnails aside), its
first BYTES bytes (the header: format and size, which the catalogue checks at
start) to OUT/levels/<same path>, and the list of their in-memory paths
(/assets/levels/...) to LIST.

usage: web_heads.py ASSETS OUT LIST BYTES
"""
import os
import sys


def main():
    assets, out, listing, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    levels = os.path.join(assets, "levels")
    paths = []
    for root, dirs, files in os.walk(levels):
        dirs[:] = sorted(d for d in dirs if not (root == levels and d == "thumbs"))
        for name in sorted(files):
            if not name.lower().endswith((".jpg", ".jpeg", ".png")):
                continue
            src = os.path.join(root, name)
            rel = os.path.relpath(src, assets)
            dst = os.path.join(out, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(src, "rb") as f:
                head = f.read(size)
            with open(dst, "wb") as f:
                f.write(head)
            paths.append("/assets/" + rel.replace(os.sep, "/"))
    with open(listing, "w") as f:
        f.write("".join(p + "\n" for p in paths))


if __name__ == "__main__":
    main()
