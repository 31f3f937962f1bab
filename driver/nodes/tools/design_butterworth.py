#!/usr/bin/env python3
"""Designs the third-order Butterworth sections of the effect-node framework.

Each row is the bilinear transform of the analog third-order Butterworth
prototype 1 / (s^3 + 2 s^2 + 2 s + 1) (low-pass) or s^3 / (...) (high-pass)
at the normalised cut-off Wn (1 = the Nyquist frequency), pre-warped:
s = (1 / K) (1 - z^-1) / (1 + z^-1) with K = tan(pi Wn / 2).

  LowPassTable row r  (ratio r + 1):  Wn = 1 / (r + 2)   -> 1/2, 1/3, 1/4, 1/5
  HighPassTable row r (ratio r + 2):  Wn = 1 / (r + 2)   -> 1/2, 1/3, 1/4

The resampler of a node at an integer ratio R filters with low-pass row R - 1
(applied forward and backward, so its magnitude is squared and its phase
zero); the split band's high-pass uses row R - 2, whose corner is the lower
rate's Nyquist frequency.

Writes ButterworthTables.cpp next to this folder's parent.
Usage: design_butterworth.py [--check]   (--check prints what the rows meet:
the forward-backward gain at the pass-band edge and at the lower rate's
Nyquist frequency, and the largest pole radius with its decay over the
zero-phase filter's 64-sample run-in)
"""
import cmath, math, os, sys

LOW_ROWS = [2, 3, 4, 5]   # Wn = 1 / value
HIGH_ROWS = [2, 3, 4]


def polymul(p, q):
    r = [0.0] * (len(p) + len(q) - 1)
    for i, a in enumerate(p):
        for j, b in enumerate(q):
            r[i + j] += a * b
    return r


def polypow(p, n):
    r = [1.0]
    for _ in range(n):
        r = polymul(r, p)
    return r


def design(wn, high):
    """b, a (4 taps each, a[0] = 1) in powers of z^-1."""
    k = math.tan(math.pi * wn / 2.0)
    minus, plus = [1.0, -1.0], [1.0, 1.0]
    # s^m (1 + z^-1)^3 K^3 = K^(3-m) (1 - z^-1)^m (1 + z^-1)^(3-m)
    def term(m):
        t = polymul(polypow(minus, m), polypow(plus, 3 - m))
        return [v * k ** (3 - m) for v in t]
    analog_den = [1.0, 2.0, 2.0, 1.0]   # coefficients of s^3, s^2, s, 1
    den = [0.0] * 4
    for c, m in zip(analog_den, (3, 2, 1, 0)):
        den = [d + c * t for d, t in zip(den, term(m))]
    num = term(3) if high else term(0)
    return [v / den[0] for v in num], [v / den[0] for v in den]


def response(b, a, w):
    z = cmath.exp(-1j * w)
    n = sum(c * z ** i for i, c in enumerate(b))
    d = sum(c * z ** i for i, c in enumerate(a))
    return abs(n / d)


def pole_radius(a):
    # largest root magnitude of z^3 + a1 z^2 + a2 z + a3 (Durand-Kerner)
    roots = [complex(0.4, 0.9) ** i for i in range(3)]
    for _ in range(200):
        new = []
        for i, r in enumerate(roots):
            num = r ** 3 + a[1] * r ** 2 + a[2] * r + a[3]
            den = 1.0
            for j, s in enumerate(roots):
                if j != i:
                    den *= r - s
            new.append(r - num / den)
        roots = new
    return max(abs(r) for r in roots)


low = [design(1.0 / v, False) for v in LOW_ROWS]
high = [design(1.0 / v, True) for v in HIGH_ROWS]

if '--check' in sys.argv:
    for r, (b, a) in enumerate(low):
        ratio = r + 1
        wn = 1.0 / LOW_ROWS[r]
        radius = pole_radius(a)
        line = ('low-pass row %d (ratio %d, Wn %.3f): forward-backward %.2f dB at half the cut-off, %.2f dB at it'
                % (r, ratio, wn, 40 * math.log10(response(b, a, math.pi * wn / 2)),
                   40 * math.log10(response(b, a, math.pi * wn))))
        if ratio > 1:
            line += ', %.1f dB at the lower Nyquist' % (40 * math.log10(response(b, a, math.pi / ratio)))
        print(line + '; pole radius %.4f, run-in decay %.1f dB' % (radius, 20 * 64 * math.log10(radius)))
    for r, (b, a) in enumerate(high):
        ratio = r + 2
        print('high-pass row %d (ratio %d): forward-backward %.2f dB at the lower Nyquist, %.1f dB at half of it'
              % (r, ratio, 40 * math.log10(response(b, a, math.pi / ratio)),
                 40 * math.log10(response(b, a, math.pi / ratio / 2))))
    sys.exit(0)


def fmt(v):
    if abs(v) < 1e-12:   # rounding residue of an exact zero
        v = 0.0
    t = '%.9g' % v
    return (t if ('.' in t or 'e' in t) else t + '.0') + 'f'


def rows(table):
    out = []
    for b, a in table:
        out.append('    {{%s}, {%s}},' % (', '.join(fmt(v) for v in b), ', '.join(fmt(v) for v in a)))
    return out


text = ['// Third-order Butterworth sections of the effect-node framework;',
        '// tools/design_butterworth.py designs them (bilinear, pre-warped).',
        '#include "ButterworthTables.h"',
        '',
        '// Rows 0..3: Wn 1/2, 1/3, 1/4, 1/5 (resampling ratios 1..4).',
        'const BUTTERWORTH_SECTION g_LowPassTable[kLowPassRows] = {']
text += rows(low)
text += ['};', '',
         '// Rows 0..2: Wn 1/2, 1/3, 1/4 (split-band ratios 2..4).',
         'const BUTTERWORTH_SECTION g_HighPassTable[kHighPassRows] = {']
text += rows(high)
text += ['};', '']
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'ButterworthTables.cpp')
with open(path, 'w') as f:
    f.write('\n'.join(text))
