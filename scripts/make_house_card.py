#!/usr/bin/env python3
"""Writes content/ads/house_card.png, the artwork of the game's own advert card.

A late-afternoon race off the Island: a warm sky over a teal sea, the sun low on the right with
its glitter on the water, the island's hills on the left, and a powerboat crossing from the right
with its wake fanning out behind it. Drawn at twice the size and averaged down, so edges are
smooth. Standard library only, so it runs anywhere the build does.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

W, H = 384, 216  # the PNG (16:9)
S = 2  # supersampling
HORIZON = 0.56  # share of the height above the sea


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(lerp(c0[i], c1[i], t) for i in range(3))


def hexc(h):
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


SKY_TOP, SKY_MID, SKY_LOW = hexc("1d3f7a"), hexc("4f86c6"), hexc("f6c27a")
SEA_FAR, SEA_NEAR = hexc("2a8fa3"), hexc("0b3d5c")
HILL_FAR, HILL_NEAR, BEACH = hexc("3f6f58"), hexc("24503c"), hexc("e8d3a2")
HULL, TRIM, DECK, FOAM = hexc("f7f7f2"), hexc("e63946"), hexc("30343a"), hexc("eef8fb")
SUN = (0.78, 0.28)  # of width, height


def hills(x):
    """Height of the island's skyline above the horizon, in shares of the height (0: none)."""
    u = x / W
    if u > 0.52:
        return 0.0
    a = 0.16 * math.exp(-((u - 0.16) / 0.12) ** 2) + 0.09 * math.exp(-((u - 0.36) / 0.09) ** 2)
    return a * max(0.0, 1.0 - (u / 0.52) ** 6)


def boat_shape(x, y):
    """What of the boat is at (x, y): 'hull', 'trim', 'deck', 'cockpit' or None."""
    bx, by = 0.60 * W, 0.76 * H  # the waterline's midpoint
    length, height = 0.26 * W, 0.075 * H
    u = (x - bx) / length  # -0.5 (stern, right) .. 0.5 (bow, left): the boat heads left
    v = (by - y) / height  # 0 at the waterline, 1 at the deck edge
    if -0.5 <= u <= 0.5 and 0 <= v <= 1:
        # The bow rises and comes to a point; the stern is square.
        bow = u + 0.5  # 0 at the bow
        top = 1.0 if bow > 0.25 else 0.35 + 0.65 * (bow / 0.25)
        bottom = 0.0 if bow > 0.18 else 0.55 * (1 - bow / 0.18)
        if bottom <= v <= top:
            return "trim" if 0.45 <= v <= 0.62 else "hull"
    # The cockpit screen and the driver above the deck, near the middle.
    if -0.18 <= u <= 0.1 and 1.0 < v <= 1.55:
        slope = (u + 0.18) / 0.28  # the screen leans back
        if v - 1.0 <= 0.55 * (1 - slope * 0.6):
            return "cockpit"
    if 0.12 <= u <= 0.22 and 1.0 < v <= 1.9:
        return "deck"  # the driver, a dark figure behind the screen
    return None


def wake(x, y):
    """Foam strength of the wake at (x, y), 0..1."""
    sx, sy = 0.73 * W, 0.765 * H  # the stern
    if x <= sx - 2:
        return 0.0
    d = x - sx
    spread = 0.22 * d  # the V opens behind the boat
    off = abs(y - sy)
    churn = 0.75 + 0.25 * math.sin(d * 0.9 + off * 1.3) * math.sin(d * 0.37 - off * 0.6)
    edge = math.exp(-((off - spread) / (1.2 + 0.06 * d)) ** 2)
    core = math.exp(-(off / (1.5 + 0.04 * d)) ** 2) * 0.8
    return max(edge, core) * churn * math.exp(-d / (0.4 * W))


def colour(px, py):
    x, y = px / S, py / S
    hy = HORIZON * H
    if y < hy:
        t = y / hy
        c = mix(SKY_TOP, SKY_MID, t / 0.55) if t < 0.55 else mix(SKY_MID, SKY_LOW, (t - 0.55) / 0.45)
        dx, dy = x - SUN[0] * W, y - SUN[1] * H
        r = math.hypot(dx, dy)
        glow = math.exp(-r / (0.09 * W))
        c = mix(c, (1.0, 0.93, 0.75), glow * 0.75)
        if r < 0.045 * W:
            c = (1.0, 0.98, 0.9)
        h = hills(x) * H
        if h > 0 and y > hy - h:
            c = mix(HILL_FAR, HILL_NEAR, (y - (hy - h)) / max(h, 1.0))
        return c
    t = (y - hy) / (H - hy)
    c = mix(SEA_FAR, SEA_NEAR, t ** 0.8)
    # A sandy edge under the island where it meets the sea.
    if hills(x) > 0.01 and y < hy + 2.0:
        c = mix(c, BEACH, 0.8)
    # The sun's glitter: broken bright streaks under it, wider towards us.
    dx = abs(x - SUN[0] * W)
    width = 0.03 * W + 0.2 * W * t
    if dx < width:
        ripple = 0.5 + 0.5 * math.sin(y * 1.7 + math.sin(x * 0.35) * 2.0)
        c = mix(c, (1.0, 0.9, 0.7), (1 - dx / width) ** 2 * ripple * (0.85 - 0.5 * t))
    # Swell: darker troughs between crests, closer together towards the horizon.
    c = mix(c, SEA_NEAR, 0.12 * (0.5 + 0.5 * math.sin(y * (0.9 - 0.5 * t) * 1.6 + x * 0.04)))
    c = mix(c, FOAM, wake(x, y))
    part = boat_shape(x, y)
    if part == "hull":
        shade = 0.85 + 0.15 * ((0.76 * H - y) / (0.075 * H))
        c = tuple(v * shade for v in HULL)
    elif part == "trim":
        c = TRIM
    elif part == "deck":
        c = DECK
    elif part == "cockpit":
        c = mix(hexc("9fd3e6"), hexc("5b8fa8"), 0.4)
    # A white splash where the bow meets the water.
    bow = (0.60 * W - 0.115 * W, 0.758 * H)
    splash = math.exp(-(((x - bow[0]) / 7.0) ** 2 + ((y - bow[1]) / 2.0) ** 2))
    return mix(c, FOAM, splash * 0.9)


def render():
    big = [[colour(px + 0.5, py + 0.5) for px in range(W * S)] for py in range(H * S)]
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            acc = [0.0, 0.0, 0.0]
            for j in range(S):
                for i in range(S):
                    p = big[y * S + j][x * S + i]
                    for k in range(3):
                        acc[k] += p[k]
            row += bytes(int(round(max(0.0, min(1.0, a / (S * S))) * 255)) for a in acc) + b"\xff"
        rows.append(bytes(row))
    return rows


def png(width, height, rows_top_first):
    raw = b"".join(b"\x00" + row for row in rows_top_first)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    default = Path(__file__).resolve().parent.parent / "content/ads/house_card.png"
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png(W, H, render()))
    print(out)


if __name__ == "__main__":
    main()
