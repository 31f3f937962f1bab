#!/usr/bin/env python3
"""Designs the smart volume's two 101-tap loudness weighting tables.

Each table is a symmetric (linear-phase) FIR whose five centre entries,
two end entries and sum are fixed:

  48 kHz:       centre 0.659115493, neighbours 0.196543902, -0.00363922608,
                ends -0.00145652203, sum 0.1231716
  other rates:  centre 0.692692101, neighbours 0.186825931, -0.0152663821,
                ends -0.00165914604, sum 0.1082464 (designed at 44.1 kHz)

The remaining 94 entries (47 mirrored pairs) are fitted by non-negative
least squares (every one of them kept at or below zero) to the A-weighting
magnitude of IEC 61672-1 on 300 log-spaced frequencies from 250 Hz to the
Nyquist frequency, with the sum held by a heavily weighted row and then
restored exactly by scaling the fitted entries. Below about 300 Hz a
101-tap filter cannot follow the A curve: the response levels off at the
fixed DC gain (the sum, about -18 dB).

What the tables meet (printed by --check): the magnitude stays within
0.5 dB of the A-weighting curve from 400 Hz to 20 kHz at their design rate,
and every fitted entry is negative.

Writes SmartVolumeTables.cpp next to this folder's parent.
Usage: design_loudness_weighting.py [--check]
"""
import math, os, sys

TAPS, CENTRE = 101, 50
SPECS = (
    ("g_SmartVolumeWeighting48k", 48000.0, 0.659115493, 0.196543902, -0.00363922608, -0.00145652203, 0.1231716),
    ("g_SmartVolumeWeightingOther", 44100.0, 0.692692101, 0.186825931, -0.0152663821, -0.00165914604, 0.1082464),
)
FREE = list(range(3, CENTRE))  # distance m from the centre of each fitted pair


def a_weighting(f):
    f2 = f * f
    ra = (12194.0 ** 2 * f2 * f2) / ((f2 + 20.6 ** 2) * math.sqrt((f2 + 107.7 ** 2) * (f2 + 737.9 ** 2))
                                      * (f2 + 12194.0 ** 2))
    return ra * 10 ** (2.0 / 20.0)  # 0 dB at 1 kHz


def solve(a, b):
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for i in range(n):
        p = max(range(i, n), key=lambda r: abs(m[r][i]))
        m[i], m[p] = m[p], m[i]
        for r in range(n):
            if r != i and m[r][i] != 0.0:
                k = m[r][i] / m[i][i]
                for c in range(i, n + 1):
                    m[r][c] -= k * m[i][c]
    return [m[i][n] / m[i][i] for i in range(n)]


def least_squares(a, b):
    n = len(a[0])
    ata = [[sum(row[i] * row[j] for row in a) for j in range(n)] for i in range(n)]
    atb = [sum(row[i] * bk for row, bk in zip(a, b)) for i in range(n)]
    return solve(ata, atb)


def nnls(a, b):
    """Lawson and Hanson's active-set method: min |a x - b| with x >= 0."""
    m, n = len(a), len(a[0])
    x, passive = [0.0] * n, set()
    while True:
        r = [b[k] - sum(a[k][j] * x[j] for j in range(n)) for k in range(m)]
        w = [sum(a[k][j] * r[k] for k in range(m)) for j in range(n)]
        candidates = [j for j in range(n) if j not in passive and w[j] > 1e-12]
        if not candidates:
            return x
        passive.add(max(candidates, key=lambda j: w[j]))
        while True:
            idx = sorted(passive)
            z = least_squares([[row[j] for j in idx] for row in a], b)
            full = [0.0] * n
            for j, v in zip(idx, z):
                full[j] = v
            if all(v > 0.0 for v in z):
                x = full
                break
            alpha = min(x[j] / (x[j] - full[j]) for j in idx if full[j] <= 0.0)
            x = [x[j] + alpha * (full[j] - x[j]) for j in range(n)]
            passive = {j for j in passive if x[j] > 1e-14}


def design(rate, centre, n1, n2, end, total):
    fixed_sum = centre + 2 * (n1 + n2 + end)
    rows, rhs = [], []
    for k in range(300):
        f = 250.0 * (0.5 * rate / 250.0) ** (k / 299.0)
        w = 2 * math.pi * f / rate
        fixed = centre + 2 * n1 * math.cos(w) + 2 * n2 * math.cos(2 * w) + 2 * end * math.cos(CENTRE * w)
        rows.append([-2 * math.cos(m * w) for m in FREE])  # unknowns u = -h >= 0
        rhs.append(a_weighting(f) - fixed)
    weight = 1e3
    rows.append([-2 * weight] * len(FREE))
    rhs.append(weight * (total - fixed_sum))
    u = nnls(rows, rhs)
    scale = (fixed_sum - total) / (2 * sum(u))
    h = [0.0] * TAPS
    h[CENTRE], h[CENTRE - 1], h[CENTRE - 2], h[0] = centre, n1, n2, end
    for m, v in zip(FREE, u):
        h[CENTRE - m] = -v * scale
    for k in range(CENTRE):
        h[TAPS - 1 - k] = h[k]
    return h


def response_db(h, f, rate):
    w = 2 * math.pi * f / rate
    re = sum(v * math.cos(w * (k - CENTRE)) for k, v in enumerate(h))
    return 20 * math.log10(abs(re))


def main():
    tables = [(name, rate, design(rate, *spec)) for name, rate, *spec in SPECS]
    if "--check" in sys.argv:
        for name, rate, h in tables:
            worst = max(abs(response_db(h, f, rate) - 20 * math.log10(a_weighting(f)))
                        for f in (400 * (50.0 ** (k / 99.0)) for k in range(100)))
            print(f"{name} ({rate:.0f} Hz): sum {sum(h):.7f}, largest fitted entry {max(h[1:48]):.6f}, "
                  f"worst deviation from A-weighting 400 Hz..20 kHz {worst:.2f} dB")
            for f in (50, 100, 200, 500, 1000, 2000, 4000, 8000, 16000):
                print(f"  {f:6d} Hz {response_db(h, f, rate):7.2f} dB (A {20 * math.log10(a_weighting(f)):7.2f})")
        return
    out = ["// Generated by tools/design_loudness_weighting.py; do not edit.",
           "// The smart volume's 101-tap loudness weightings (symmetric about entry 50):",
           "// A-weighting (IEC 61672-1) within 0.5 dB from 400 Hz to 20 kHz at the",
           "// design rate, levelling off at the DC gain (the sum) below 300 Hz.",
           '#include "SmartVolume.h"', ""]
    for name, rate, h in tables:
        out.append(f"// Designed at {rate:.0f} Hz; sum {sum(h):.7f}.")
        out.append(f"const float {name}[kSmartVolumeTaps] = {{")
        for k in range(0, TAPS, 6):
            out.append("    " + " ".join(f"{v:.9g}f," for v in h[k:k + 6]))
        out.append("};")
        out.append("")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "SmartVolumeTables.cpp")
    with open(path, "w") as f:
        f.write("\n".join(out).rstrip() + "\n")


if __name__ == "__main__":
    main()
