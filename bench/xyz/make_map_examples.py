#!/usr/bin/env python3
"""Writes the point files the depth-map pictures in docs/ are taken of.

  spikes.xyz  336,000 soundings of -33 to -75 m on a sloping seabed with
              sand waves, and six spikes of -134 to -174 m
  sparse.xyz  20 points spread over 1.4 km
  lines.xyz   24 multibeam lines 25 m apart: beams 1.6 m apart across a
              32 m swath, pings every 0.5 m along the line

Usage: bench/xyz/make_map_examples.py OUTPUT_FOLDER
"""
import math
import os
import random
import sys


def depth(e, n):
    # A slope from -33 m to -75 m with sand waves and a channel.
    d = -33.0 - 40.0 * (e / 1400.0) + 1.5 * math.sin(n / 18.0 + e / 90.0)
    d -= 5.0 * math.exp(-((n - 300.0 - 0.2 * e) / 60.0) ** 2)
    return max(-75.0, min(-33.0, d))


def write(path, points):
    with open(path, "w") as f:
        for e, n, z in points:
            f.write(f"{500000 + e:.2f} {6200000 + n:.2f} {z:.2f}\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)

    points = []
    for k in range(336_000):
        e = rng.uniform(0, 1400)
        n = rng.uniform(0, 600)
        points.append((e, n, depth(e, n) + rng.gauss(0, 0.15)))
    for k, z in enumerate([-134.0, -141.5, -150.2, -158.0, -166.7, -174.0]):
        points[k * 50_000 + 17] = (200.0 + 180.0 * k, 120.0 + 60.0 * k, z)
    write(os.path.join(out, "spikes.xyz"), points)

    write(os.path.join(out, "sparse.xyz"),
          [(e, n, depth(e, n)) for e, n in ((rng.uniform(0, 1400), rng.uniform(0, 600)) for _ in range(20))])

    points = []
    for line in range(24):
        centre = 25.0 * line
        for ping in range(800):
            n = 0.5 * ping
            for beam in range(21):
                e = centre + (beam - 10) * 1.6 + rng.gauss(0, 0.05)
                points.append((e, n, depth(e * 2, n) + rng.gauss(0, 0.1)))
    write(os.path.join(out, "lines.xyz"), points)


if __name__ == "__main__":
    main()
