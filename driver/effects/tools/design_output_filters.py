#!/usr/bin/env python3
"""Designs the output-rate filters of the effect chain.

Both are Kaiser-windowed sinc low-passes:

  4x interpolator (48 -> 192 kHz, 44.1 -> 176.4 kHz): 32 taps per phase,
      cut-off at the input's Nyquist frequency, so phase 0 is a pure delay
      of 15 input samples; window half-length 16.25 input samples, beta 8.4.
      Pass band 0..20 kHz, stop band from 28 kHz (at 48 kHz input).
      Tap t of phase p weighs window[t], the output lying 15 + p/4 samples
      after window[0]. Phase 3 is phase 1 reversed; rows keep phases 3, 2, 1.
  6x decimator (48 -> 8 kHz): 72 taps, cut-off 4 kHz, beta 4.6.
      Pass band 0..3 kHz, stop band from 5 kHz (what folds back lands at
      3 kHz and above).

Writes OutputFilterTables.cpp next to this folder's parent.
Usage: design_output_filters.py [--check]   (--check prints the responses)
"""
import math, os, sys

def bessel_i0(x):
    s, term, k = 1.0, 1.0, 1
    while True:
        term *= (x / (2.0 * k)) ** 2
        s += term
        if term < 1e-20 * s:
            return s
        k += 1

def kaiser(t, half, beta):
    r = t / half
    if abs(r) >= 1.0:
        return 0.0
    return bessel_i0(beta * math.sqrt(1.0 - r * r)) / bessel_i0(beta)

def sinc(x):
    return 1.0 if x == 0.0 else math.sin(math.pi * x) / (math.pi * x)

# Interpolator phases 1..3, 32 taps each.
INTERP_HALF, INTERP_BETA = 16.25, 8.4
phases = {}
for p in (1, 2, 3):
    taps = [sinc(15 + p / 4.0 - t) * kaiser(15 + p / 4.0 - t, INTERP_HALF, INTERP_BETA) for t in range(32)]
    s = sum(taps)
    phases[p] = [v / s for v in taps]

# Decimator, 72 taps, linear phase (centre between taps 35 and 36).
DEC_TAPS, DEC_CUTOFF, DEC_BETA, DEC_RATE = 72, 4000.0, 4.6, 48000.0
centre = (DEC_TAPS - 1) / 2.0
fc = DEC_CUTOFF / DEC_RATE
dec = [2 * fc * sinc(2 * fc * (k - centre)) * kaiser(k - centre, centre + 1.0, DEC_BETA) for k in range(DEC_TAPS)]
s = sum(dec)
dec = [v / s for v in dec]

def response(taps, f, rate):
    re = sum(t * math.cos(2 * math.pi * f / rate * k) for k, t in enumerate(taps))
    im = sum(t * math.sin(2 * math.pi * f / rate * k) for k, t in enumerate(taps))
    return math.hypot(re, im)

if '--check' in sys.argv:
    # high-rate prototype: y[4j+p] = sum_t w[j+t] g_p[t]  ->  h[4(31-t)+p]
    proto = [0.0] * 128
    for t in range(32):
        proto[4 * (31 - t)] = 1.0 if t == 15 else 0.0
        for p in (1, 2, 3):
            proto[4 * (31 - t) + p] = phases[p][t]
    proto = [v / 4.0 for v in proto]  # unity pass-band gain at the high rate
    pb = max(abs(20 * math.log10(response(proto, f, 192000.0))) for f in range(0, 20001, 250))
    sb = max(20 * math.log10(max(response(proto, f, 192000.0), 1e-12)) for f in range(28000, 96001, 250))
    print('interpolator: pass-band ripple %.4f dB, stop band %.1f dB' % (pb, sb))
    pb = max(abs(20 * math.log10(response(dec, f, DEC_RATE))) for f in range(0, 3001, 50))
    sb = max(20 * math.log10(max(response(dec, f, DEC_RATE), 1e-12)) for f in range(5000, 24001, 50))
    print('decimator: pass-band ripple %.4f dB, stop band %.1f dB' % (pb, sb))
    sys.exit(0)

def fmt(v):
    return '%.9ef' % v

out = []
out.append('// Output-rate filter tables; tools/design_output_filters.py designs them.')
out.append('#include "OutputRateConverters.h"')
out.append('')
out.append('const float g_Interpolator4xRows[kInterpolatorRows][3] = {')
for t in range(1, 32):
    out.append('    {%s, %s, %s},' % (fmt(phases[3][t]), fmt(phases[2][t]), fmt(phases[1][t])))
out.append('};')
out.append('')
out.append('const float g_Interpolator4xFirstTap[3] = {%s, %s, %s};' % (fmt(phases[1][0]), fmt(phases[2][0]), fmt(phases[3][0])))
out.append('')
out.append('const float g_Decimator6xTaps[kDecimatorTaps] = {')
for i in range(0, DEC_TAPS, 4):
    out.append('    ' + ', '.join(fmt(v) for v in dec[i:i + 4]) + ',')
out.append('};')
path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'OutputFilterTables.cpp')
with open(path, 'w') as f:
    f.write('\n'.join(out) + '\n')
