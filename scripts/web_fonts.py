#!/usr/bin/env python3
"""The fonts the web build brings along: the text faces as they are, and the
icon face cut down to the icons the game names (every string in the game's
sources and settings that is an icon name), with a codepoints list to match.
The browser downloads these before the first frame, so every kilobyte counts.

usage: web_fonts.py ASSET_DIR SOURCE_DIR... OUT_DIR
"""
import os
import re
import shutil
import sys

try:
    from fontTools import subset
except ImportError:  # Debian's python3-fonttools is missing: the whole face goes along
    subset = None


def main():
    assets, sources, out = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    fonts = os.path.join(assets, "fonts")
    os.makedirs(out, exist_ok=True)
    codepoints = {}
    with open(os.path.join(fonts, "MaterialIcons-Regular.codepoints")) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2:
                codepoints[parts[0]] = parts[1]
    words = set()
    literal = re.compile(r'"([a-z][a-z0-9_]*)"')
    for root in sources:
        for d, _, files in os.walk(root):
            for name in files:
                if name.endswith((".cpp", ".h", ".json")):
                    with open(os.path.join(d, name), encoding="utf-8", errors="replace") as f:
                        words.update(literal.findall(f.read()))
    used = sorted(w for w in words if w in codepoints)
    with open(os.path.join(out, "MaterialIcons-Regular.codepoints"), "w") as f:
        for w in used:
            f.write(f"{w} {codepoints[w]}\n")
    if subset is None:
        print("web_fonts.py: python3-fonttools is missing; the icon face is not cut down", file=sys.stderr)
        for name in os.listdir(fonts):
            shutil.copy2(os.path.join(fonts, name), os.path.join(out, name))
        return
    opts = subset.Options()
    opts.layout_features = []
    opts.name_IDs = ["*"]
    opts.notdef_outline = True
    font = subset.load_font(os.path.join(fonts, "MaterialIcons-Regular.ttf"), opts)
    sub = subset.Subsetter(opts)
    sub.populate(unicodes=sorted({int(codepoints[w], 16) for w in used}))
    sub.subset(font)
    subset.save_font(font, os.path.join(out, "MaterialIcons-Regular.ttf"), opts)
    for name in os.listdir(fonts):
        if name.startswith("MaterialIcons"):
            continue
        shutil.copy2(os.path.join(fonts, name), os.path.join(out, name))
    print(f"Icon face cut to {len(used)} icons")


if __name__ == "__main__":
    main()
