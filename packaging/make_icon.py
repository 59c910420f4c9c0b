#!/usr/bin/env python3
"""Draws the program's icon as koeki.svg and koeki.png (256 px) from one set of shapes:
a green rounded square, an open ledger with ruled lines and a gold coin."""
import struct, zlib

SIZE = 256
# (kind, fill, geometry) in a 256 × 256 box, painted in order.
SHAPES = [
    ("rrect", (46, 125, 50), (8, 8, 240, 240, 40)),
    ("rrect", (250, 250, 245), (40, 56, 84, 150, 8)),
    ("rrect", (250, 250, 245), (132, 56, 84, 150, 8)),
    ("rect", (46, 125, 50), (126, 56, 4, 150)),
    *[("rect", (120, 144, 156), (52, 84 + 22 * i, 60, 5)) for i in range(5)],
    *[("rect", (120, 144, 156), (144, 84 + 22 * i, 60, 5)) for i in range(3)],
    ("circle", (255, 193, 7), (178, 182, 40)),
    ("circle", (255, 160, 0), (178, 182, 30)),
    ("rect", (255, 236, 179), (170, 164, 16, 36)),
]


def inside(kind, g, x, y):
    if kind == "rect":
        gx, gy, w, h = g
        return gx <= x < gx + w and gy <= y < gy + h
    if kind == "circle":
        cx, cy, r = g
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    gx, gy, w, h, r = g
    if not (gx <= x < gx + w and gy <= y < gy + h):
        return False
    nx = min(max(x, gx + r), gx + w - r)
    ny = min(max(y, gy + r), gy + h - r)
    return (x - nx) ** 2 + (y - ny) ** 2 <= r * r


def svg():
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">']
    for kind, (r, g, b), geo in SHAPES:
        fill = f"#{r:02x}{g:02x}{b:02x}"
        if kind == "circle":
            out.append(f'  <circle cx="{geo[0]}" cy="{geo[1]}" r="{geo[2]}" fill="{fill}"/>')
        elif kind == "rect":
            out.append(f'  <rect x="{geo[0]}" y="{geo[1]}" width="{geo[2]}" height="{geo[3]}" fill="{fill}"/>')
        else:
            out.append(f'  <rect x="{geo[0]}" y="{geo[1]}" width="{geo[2]}" height="{geo[3]}" '
                       f'rx="{geo[4]}" fill="{fill}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def png():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            px = (0, 0, 0, 0)
            # Four samples per pixel smooth the edges.
            acc = [0, 0, 0, 0]
            for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
                colour = None
                for kind, fill, geo in SHAPES:
                    if inside(kind, geo, x + sx, y + sy):
                        colour = fill
                if colour:
                    acc = [acc[0] + colour[0], acc[1] + colour[1], acc[2] + colour[2], acc[3] + 255]
            n = acc[3] // 255
            px = (acc[0] // n, acc[1] // n, acc[2] // n, acc[3] // 4) if n else (0, 0, 0, 0)
            row += bytes(px)
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "koeki.svg"), "w") as f:
        f.write(svg())
    with open(os.path.join(here, "koeki.png"), "wb") as f:
        f.write(png())
