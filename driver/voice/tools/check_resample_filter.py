#!/usr/bin/env python3
"""Measures the voice engine's 71-tap resampling low-pass (ResampleFilter.cpp).

The table is read from ResampleFilter.cpp and checked for what the engine
relies on: 71 taps, symmetric (linear phase, 35 samples of delay), unity DC
gain, every third tap from index 2 zero except the centre 1/3 (so the
interpolator's third phase is a pure delay), and its response at 48 kHz:
  pass band 0 .. 6.5 kHz flat within +-0.01 dB,
  stop band from 10 kHz below -62 dB (what folds into 0..6 kHz at 16 kHz,
  and the images of the x3 interpolator).
Exits non-zero when a figure is not met; prints the response with --print.
"""
import cmath, math, os, re, sys

RATE = 48000.0

def taps():
    src = os.path.join(os.path.dirname(__file__), '..', 'ResampleFilter.cpp')
    text = open(src).read()
    body = text[text.index('kResampleFilter[kResampleTaps] = {'):]
    body = body[:body.index('};')]
    return [float(v) for v in re.findall(r'-?\d+\.\d+(?:e-?\d+)?', body)]

def gain_db(h, f):
    z = sum(c * cmath.exp(-2j * math.pi * f / RATE * k) for k, c in enumerate(h))
    return 20 * math.log10(max(abs(z), 1e-30))

def main():
    h = taps()
    failures = []
    if len(h) != 71:
        failures.append('tap count %d' % len(h))
    if any(abs(h[k] - h[70 - k]) > 0 for k in range(71)):
        failures.append('not symmetric')
    if any(h[k] != 0 for k in range(2, 71, 3) if k != 35) or abs(h[35] - 1 / 3) > 1e-7:
        failures.append('third phase is not a pure delay')
    ripple = max(abs(gain_db(h, f)) for f in range(0, 6501, 50))
    stop = max(gain_db(h, f) for f in range(10000, 24001, 50))
    print('DC gain %.6f, pass-band ripple %.4f dB (0..6.5 kHz), stop band %.1f dB (10..24 kHz)'
          % (sum(h), ripple, stop))
    if ripple > 0.01:
        failures.append('ripple %.4f dB' % ripple)
    if stop > -62:
        failures.append('stop band %.1f dB' % stop)
    if '--print' in sys.argv:
        for f in range(0, 24001, 500):
            print('%6d Hz %8.2f dB' % (f, gain_db(h, f)))
    if failures:
        print('FAILED: ' + ', '.join(failures))
        return 1
    return 0

if __name__ == '__main__':
    sys.exit(main())
