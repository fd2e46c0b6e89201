#!/usr/bin/env python3
"""Draws the sample app's UI pictures into samples/app/Resources/UI/ (run it again after a change):
  common.png + common.spriteatlas  rounded panel, button, outline, shadow, bar and dot, for sliced images
  loading_bg.png                   the loading screen's picture: a night sky over hills, a moon, stars
Plain Python (zlib only), so the pictures come out the same everywhere."""
import json, math, os, random, struct, zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources", "UI")


def write_png(path, w, h, rgba):
    """rgba: bytearray of w*h*4, rows from the top."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rounded_sd(px, py, cx, cy, hw, hh, r):
    """Signed distance from (px, py) to a rounded rectangle centred at (cx, cy)."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def clamp01(v):
    return 0.0 if v < 0 else 1.0 if v > 1 else v


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 4)

    def put(self, x, y, r, g, b, a):
        i = (y * self.w + x) * 4
        self.px[i:i + 4] = bytes((r, g, b, a))


def atlas():
    size = 256
    c = Canvas(size, size)
    sprites = []

    def cell(name, x0, y0, w, h, alpha_at, border):
        # alpha_at(u, v): coverage 0..1 at the pixel centre (u, v) of the cell; white pixels.
        for y in range(h):
            for x in range(w):
                a = clamp01(alpha_at(x + 0.5, y + 0.5))
                if a > 0:
                    c.put(x0 + x, y0 + y, 255, 255, 255, int(round(a * 255)))
        # Atlas rectangles count from the bottom left.
        sprites.append({"name": name, "rect": [x0, size - y0 - h, w, h], "border": border})

    cell("panel", 0, 0, 96, 96, lambda u, v: 0.5 - rounded_sd(u, v, 48, 48, 47, 47, 36), [40, 40, 40, 40])
    cell("button", 96, 0, 96, 96, lambda u, v: 0.5 - rounded_sd(u, v, 48, 48, 47, 47, 44), [46, 46, 46, 46])
    cell("outline", 0, 96, 96, 96,
         lambda u, v: min(0.5 - rounded_sd(u, v, 48, 48, 47, 47, 44), 0.5 + rounded_sd(u, v, 48, 48, 42, 42, 39)),
         [46, 46, 46, 46])
    cell("bar", 96, 96, 48, 48, lambda u, v: 0.5 - rounded_sd(u, v, 24, 24, 23.5, 23.5, 23.5), [23, 23, 23, 23])
    cell("dot", 144, 96, 32, 32, lambda u, v: 0.5 - (math.hypot(u - 16, v - 16) - 15.5), [0, 0, 0, 0])

    # A soft shadow: black, fading out over 24 pixels around a rounded rectangle.
    x0, y0, w, h = 192, 0, 64, 64
    for y in range(h):
        for x in range(w):
            d = rounded_sd(x + 0.5, y + 0.5, 32, 32, 8, 8, 6)
            a = 0.38 * math.exp(-(max(d, 0.0) / 10.0) ** 2)
            if a > 0.004:
                c.put(x0 + x, y0 + y, 0, 0, 0, int(round(a * 255)))
    sprites.append({"name": "shadow", "rect": [x0, size - y0 - h, w, h], "border": [31, 31, 31, 31]})

    write_png(os.path.join(OUT, "common.png"), size, size, c.px)
    with open(os.path.join(OUT, "common.spriteatlas"), "w") as f:
        json.dump({"texture": "common.png", "sprites": sprites}, f, indent=1)
        f.write("\n")


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def loading_background():
    w, h = 540, 960
    c = Canvas(w, h)
    rnd = random.Random(7)
    top, mid, low = (16, 20, 58), (58, 54, 118), (224, 138, 98)
    stars = [(rnd.uniform(0, w), rnd.uniform(0, h * 0.55), rnd.uniform(0.6, 1.6), rnd.uniform(0.4, 1.0)) for _ in range(160)]
    moon = (380.0, 190.0, 46.0)

    def hill(x, base, amp, freq, phase):
        return base + amp * math.sin(x * freq + phase) + amp * 0.45 * math.sin(x * freq * 2.3 + phase * 1.7)

    for y in range(h):
        t = y / (h - 1)
        sky = mix(top, mid, t / 0.55) if t < 0.55 else mix(mid, low, min(1.0, (t - 0.55) / 0.3))
        for x in range(w):
            r, g, b = sky
            # The moon and its glow.
            dm = math.hypot(x - moon[0], y - moon[1])
            glow = max(0.0, 1 - dm / 150.0) ** 2 * 0.35
            r, g, b = mix((r, g, b), (255, 236, 190), glow)
            mc = clamp01(moon[2] - dm + 0.5)
            if mc > 0:
                r, g, b = mix((r, g, b), (255, 246, 214), mc)
            # Stars, a little blurred.
            for sx, sy, sr, sb in stars:
                if abs(x - sx) < 3 and abs(y - sy) < 3:
                    s = clamp01(sr - math.hypot(x + 0.5 - sx, y + 0.5 - sy) + 0.5) * sb
                    if s > 0:
                        r, g, b = mix((r, g, b), (255, 255, 240), s)
            # Two hills, the near one darker.
            for base, amp, freq, phase, col in ((690, 26, 0.011, 0.8, (74, 52, 110)), (760, 34, 0.008, 2.4, (38, 28, 72))):
                edge = hill(x, base, amp, freq, phase)
                cov = clamp01(y + 0.5 - edge)
                if cov > 0:
                    r, g, b = mix((r, g, b), col, cov)
            # The ground fades darker to the bottom.
            if y > 780:
                r, g, b = mix((r, g, b), (22, 16, 44), (y - 780) / 180.0 * 0.8)
            c.put(x, y, int(r), int(g), int(b), 255)
    write_png(os.path.join(OUT, "loading_bg.png"), w, h, c.px)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    atlas()
    loading_background()
