#!/usr/bin/env python3
"""The fonts the web build brings along, cut down to what the game draws: the
text faces to the Latin alphabets, punctuation and arrows, plus every
character of the levels' catalogue and the credits; the icon face to the
icons the game names (every string in the game's sources and settings that is
an icon name), with a codepoints list to match. The browser downloads these
before the first frame, so every kilobyte counts.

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
    chars = set(range(0x20, 0x250)) | set(range(0x2000, 0x2070)) | set(range(0x2190, 0x2200)) | {0x20AC, 0x2122}
    for extra in (os.path.join(assets, "levels", "catalogue.json"), os.path.join(assets, "CREDITS.md")):
        if os.path.isfile(extra):
            with open(extra, encoding="utf-8", errors="replace") as f:
                chars.update(ord(c) for c in f.read())
    for name in os.listdir(fonts):
        if name.startswith("MaterialIcons"):
            continue
        if not name.endswith(".ttf"):
            shutil.copy2(os.path.join(fonts, name), os.path.join(out, name))
            continue
        text_opts = subset.Options()
        text_opts.layout_features = ["kern", "liga"]
        text_opts.name_IDs = ["*"]
        text_opts.notdef_outline = True
        face = subset.load_font(os.path.join(fonts, name), text_opts)
        cut = subset.Subsetter(text_opts)
        cut.populate(unicodes=sorted(chars))
        cut.subset(face)
        subset.save_font(face, os.path.join(out, name), text_opts)
    print(f"Icon face cut to {len(used)} icons, text faces to {len(chars)} characters")


if __name__ == "__main__":
    main()
