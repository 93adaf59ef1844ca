#!/usr/bin/env python3
"""Draws the launcher's icon: a velvet planet in a golden orbit with a moon.

Writes an .ico with four images: 48x48 at 24 bits per pixel (transparency
through the AND mask), 32x32, 24x24 and 16x16 at 32 bits with alpha; or,
for the Linux desktop, PNGs of the same drawing in the hicolor sizes.
Usage: draw_icon.py OUTPUT.ico
       draw_icon.py --png FOLDER     writes FOLDER/<size>.png for each PNG_SIZES
The output depends on nothing but this script: the same bytes every time.
"""
import math
import os
import struct
import sys
import zlib

SIZES = [(48, 24), (32, 32), (24, 32), (16, 32)]
PNG_SIZES = [16, 24, 32, 48, 256]
SAMPLES = 4  # per pixel and axis, for smooth edges

PLANET = (0.0, 0.05, 0.50)
MOON = (0.66, -0.62, 0.15)
RING_A, RING_B, RING_WIDTH, RING_TILT = 0.92, 0.30, 0.075, math.radians(-22)


def over(top, bottom):
    """Porter-Duff 'over' for (r, g, b, a) in 0..1."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda t, b: (t * ta + b * ba * (1 - ta)) / a
    return (mix(top[0], bottom[0]), mix(top[1], bottom[1]), mix(top[2], bottom[2]), a)


def planet(x, y):
    cx, cy, r = PLANET
    dx, dy = (x - cx) / r, (y - cy) / r
    if dx * dx + dy * dy > 1:
        return None
    # Lit from the upper left, with a soft band across the middle.
    light = max(0.0, 1 - math.hypot(dx + 0.45, dy + 0.45) / 1.6)
    band = 0.12 if abs(dy - 0.15 * dx) < 0.18 else 0.0
    return (0.36 + 0.45 * light + band, 0.10 + 0.25 * light, 0.52 + 0.40 * light + band, 1.0)


def ring(x, y, front):
    c, s = math.cos(RING_TILT), math.sin(RING_TILT)
    rx, ry = x * c - y * s, x * s + y * c
    if (ry > 0) != front:
        return None
    d = math.hypot(rx / RING_A, ry / RING_B)
    if abs(d - 1) * RING_B > RING_WIDTH * 0.5:
        return None
    shade = 0.85 + 0.15 * (rx / RING_A)
    return (0.98 * shade, 0.76 * shade, 0.28 * shade, 1.0)


def moon(x, y):
    cx, cy, r = MOON
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    return (0.90, 0.90, 0.97, 1.0)


def sample(x, y):
    colour = (0.0, 0.0, 0.0, 0.0)
    for layer in (lambda: ring(x, y, False), lambda: planet(x, y), lambda: ring(x, y, True), lambda: moon(x, y)):
        painted = layer()
        if painted is not None:
            colour = over(painted, colour)
    return colour


def render(size):
    samples = SAMPLES if size <= 48 else 2  # plenty at that size, and quick
    pixels = []
    for row in range(size):
        line = []
        for col in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = ((col + (sx + 0.5) / samples) / size) * 2 - 1
                    y = ((row + (sy + 0.5) / samples) / size) * 2 - 1
                    r, g, b, a = sample(x, y)
                    acc = [acc[0] + r * a, acc[1] + g * a, acc[2] + b * a, acc[3] + a]
            n = samples * samples
            a = acc[3] / n
            rgb = [c / acc[3] if acc[3] else 0.0 for c in acc[:3]]
            line.append(tuple(round(min(1.0, v) * 255) for v in (*rgb, a)))
        pixels.append(line)
    return pixels


def dib(size, bits):
    pixels = render(size)
    xor_stride = (size * bits // 8 + 3) // 4 * 4
    and_stride = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        bitmask = bytearray(and_stride)
        for col, (r, g, b, a) in enumerate(row):
            transparent = a < 128 if bits == 24 else a == 0
            if bits == 24:
                line += bytes((0, 0, 0)) if transparent else bytes((b, g, r))
            else:
                line += bytes((b, g, r, a))
            if transparent:
                bitmask[col // 8] |= 0x80 >> (col % 8)
        xor += line + bytes(xor_stride - len(line))
        mask += bitmask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def main(output):
    images = [(size, bits, dib(size, bits)) for size, bits in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, bits, data in images:
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(output, "wb") as out:
        out.write(directory)
        for _, _, data in images:
            out.write(data)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in render(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main_png(folder):
    os.makedirs(folder, exist_ok=True)
    for size in PNG_SIZES:
        with open(os.path.join(folder, f"{size}.png"), "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    if sys.argv[1] == "--png":
        main_png(sys.argv[2])
    else:
        main(sys.argv[1])
