#!/usr/bin/env python3
"""Writes the page's PNG icons (the shape of web/icon.svg) at the given sizes,
and their maskable forms: the background reaching every edge, the piece well
inside the circle a launcher may cut the icon to.

usage: web_icon.py OUT_DIR SIZE...   -> OUT_DIR/icon-SIZE.png, OUT_DIR/icon-maskable-SIZE.png
"""
import struct
import sys
import zlib


def inside_round_rect(x, y, r=112, s=512):
    cx = min(max(x, r), s - r)
    cy = min(max(y, r), s - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_circle(x, y, cx, cy, r=40):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_piece(x, y):
    body = 136 <= x <= 360 and 176 <= y <= 400
    tabs = in_circle(x, y, 248, 176) or in_circle(x, y, 360, 288)
    holes = in_circle(x, y, 248, 400) or in_circle(x, y, 136, 288)
    return (body or tabs) and not holes


def png(size, maskable=False):
    k = 512.0 / size
    n = 4  # samples per side per pixel
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            bg = white = 0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * k
                    y = (py + (sy + 0.5) / n) * k
                    if maskable:
                        # The launcher's mask keeps at least the middle 80%: the piece is scaled into it.
                        x, y = 268 + (x - 256) / 0.72, 268 + (y - 256) / 0.72
                    if maskable or inside_round_rect(x, y):
                        if in_piece(x, y):
                            white += 1
                        else:
                            bg += 1
            total = n * n
            a = (bg + white) / total
            if a == 0:
                row += bytes((0, 0, 0, 0))
                continue
            t = white / (bg + white)
            rgb = [round(c0 + (255 - c0) * t) for c0 in (0x6C, 0x4E, 0xE0)]
            row += bytes(rgb + [round(a * 255)])
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    for s in sys.argv[2:]:
        with open(f"{out}/icon-{s}.png", "wb") as f:
            f.write(png(int(s)))
        with open(f"{out}/icon-maskable-{s}.png", "wb") as f:
            f.write(png(int(s), maskable=True))


if __name__ == "__main__":
    main()
