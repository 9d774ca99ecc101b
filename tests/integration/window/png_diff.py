#!/usr/bin/env python3
"""Compares two PNG pictures (8-bit RGB or RGBA, as the app saves them) pixel by pixel.
usage: png_diff.py A.png B.png [--tolerance T] [--max-share S]
Exits 0 when they have one size and at most S (a share, default 0.001) of the pixels differ
by more than T (default 8) in a colour channel."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": only 8-bit RGB/RGBA without interlacing")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, bpp, rows


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    tolerance, share = 8, 0.001
    for i, a in enumerate(argv):
        if a == "--tolerance":
            tolerance = int(argv[i + 1])
        elif a == "--max-share":
            share = float(argv[i + 1])
    args = [a for a in args if a not in (str(tolerance), str(share))]
    w1, h1, b1, one = read_png(args[0])
    w2, h2, b2, two = read_png(args[1])
    if (w1, h1) != (w2, h2):
        print("sizes differ: %dx%d and %dx%d" % (w1, h1, w2, h2))
        return 1
    differing = worst = 0
    for y in range(h1):
        r1, r2 = one[y], two[y]
        for x in range(w1):
            d = max(abs(r1[x * b1 + c] - r2[x * b2 + c]) for c in range(3))
            worst = max(worst, d)
            differing += d > tolerance
    print("%d of %d pixels differ by more than %d (worst %d)" % (differing, w1 * h1, tolerance, worst))
    return 0 if differing <= share * w1 * h1 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
