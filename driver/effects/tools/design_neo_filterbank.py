#!/usr/bin/env python3
"""Designs the prototype window of the frequency-steered decoder's 32-band
filter bank (NeoFilterBank) and writes NeoFilterBankWindow.cpp.

The bank is a pseudo-QMF cosine-modulated filter bank, M = 32 bands,
prototype length N = 512 = 16 M:

  analysis  h_k[n] = 2 p[n] cos((2k + 1) pi / 2M (n - (N - 1) / 2) + (-1)^k pi / 4)
  synthesis f_k[n] = 2 p[n] cos((2k + 1) pi / 2M (n - (N - 1) / 2) - (-1)^k pi / 4)

With N = 16 M both phases reduce to the cosine kernel of a 32-point DCT-IV
at offsets n + 16 (analysis) and n - 16 (synthesis) (NeoFilterBank.cpp).

Prototype: the Kaiser window approach (Y.-P. Lin, P. P. Vaidyanathan, "A
Kaiser window approach for the design of prototype filters of cosine
modulated filterbanks", IEEE Signal Processing Letters 5(6), 1998):
p[n] = sin(wc (n - (N-1)/2)) / (pi (n - (N-1)/2)) x Kaiser(n, beta); the
cut-off wc is searched (golden section) to minimise
max_{n >= 1} |g[2 M n]| / g[0] with g = p * p, the time-domain form of the
power-complementary condition |P(w)|^2 + |P(pi/M - w)|^2 = const that makes
the bank nearly perfectly reconstructing (aliasing between neighbours
cancels by the phases above; the rest is attenuated by the stop band).

Stored window: w[n] = S x 2 p[n] x (-1)^floor(n / 64). The sign of each
64-sample block belongs to the modulation (the kernel changes sign every
2M samples) and is folded into the table, which makes it antisymmetric
about its centre (w[511 - n] = -w[n]) with its largest magnitude at the
centre and the sign change between entries 255 and 256. S makes the round
trip of the decoder unity: the decoder scales its input by 2^21.5 before
the analysis and the synthesis by 2^-16, so S^2 T0 2^5.5 = 1, where T0 is
the gain of the unscaled bank's distortion function at its delay N - 1.

Meets (printed by --check): power-complementary error below 5e-4 of g[0],
stop-band attenuation of the prototype beyond 2 pi / 2M of at least 85 dB;
the reconstruction SNR of the bank is measured by the decoder's tests
(NeoDecoder_test: above 60 dB on white noise; 63.7 dB with beta 8).

Usage: design_neo_filterbank.py [--check]
"""
import math, os, sys

M, N, BETA = 32, 512, 8.0

def bessel_i0(x):
    s, term, k = 1.0, 1.0, 1
    while True:
        term *= (x / (2.0 * k)) ** 2
        s += term
        if term < 1e-20 * s:
            return s
        k += 1

I0_BETA = bessel_i0(BETA)
KAISER = [bessel_i0(BETA * math.sqrt(max(0.0, 1.0 - ((2.0 * n - (N - 1)) / (N - 1)) ** 2))) / I0_BETA
          for n in range(N)]

def prototype(wc):
    p = []
    for n in range(N):
        t = n - (N - 1) / 2.0
        p.append(math.sin(wc * t) / (math.pi * t) * KAISER[n])
    return p

def autocorrelation(p, lag):
    return sum(p[i] * p[i + lag] for i in range(N - lag))

def objective(wc):
    p = prototype(wc)
    g0 = autocorrelation(p, 0)
    return max(abs(autocorrelation(p, 2 * M * n)) for n in range(1, N // (2 * M))) / g0

def golden(f, lo, hi, steps=60):
    r = (math.sqrt(5.0) - 1.0) / 2.0
    a, b = lo, hi
    c, d = b - r * (b - a), a + r * (b - a)
    fc, fd = f(c), f(d)
    for _ in range(steps):
        if fc < fd:
            b, d, fd = d, c, fc
            c = b - r * (b - a)
            fc = f(c)
        else:
            a, c, fc = c, d, fd
            d = a + r * (b - a)
            fd = f(d)
    return (a + b) / 2.0

WC = golden(objective, 0.7 * math.pi / (2 * M), 1.3 * math.pi / (2 * M))
P = prototype(WC)
norm = math.sqrt(autocorrelation(P, 0) * 2 * M)
P = [v / norm for v in P]  # g[0] = 1 / 2M

def kernel(k, m):
    return math.cos((2 * k + 1) * (2 * m + 1) * math.pi / (4 * M))

# Distortion function at its delay: T0 = (1/M) sum_k sum_n f_k[N-1-n] h_k[n].
T0 = 0.0
for k in range(M):
    for n in range(N):
        T0 += (2 * P[N - 1 - n] * kernel(k, N - 1 - n - 16)) * (2 * P[n] * kernel(k, n + 16))
T0 /= M
SCALE = math.sqrt(2.0 ** -5.5 / T0)
WINDOW = [SCALE * 2.0 * P[n] * (-1.0 if (n // 64) % 2 else 1.0) for n in range(N)]

def response_db(w):
    re = sum(P[n] * math.cos(w * n) for n in range(N))
    im = sum(P[n] * math.sin(w * n) for n in range(N))
    return 20.0 * math.log10(max(1e-300, math.hypot(re, im)))

def check():
    g0 = autocorrelation(P, 0)
    err = max(abs(autocorrelation(P, 2 * M * n)) for n in range(1, N // (2 * M))) / g0
    dc = response_db(0.0)
    stop = max(response_db(math.pi / M * (1.0 + i / 50.0)) for i in range(0, 200)) - dc
    print("cut-off %.6f x pi/2M, power-complementary error %.2e, stop band %.1f dB, T0 %.6f, scale %.6f"
          % (WC / (math.pi / (2 * M)), err, stop, T0, SCALE))
    print("window: first %.4e, centre %.9f %.9f, peak %.9f" % (WINDOW[0], WINDOW[255], WINDOW[256],
                                                                max(abs(v) for v in WINDOW)))
    ok = err < 5e-4 and stop < -85.0
    print("meets" if ok else "FAILS")
    return ok

def write():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(os.path.dirname(here), "NeoFilterBankWindow.cpp")
    with open(out, "w") as f:
        f.write("// Written by tools/design_neo_filterbank.py: the prototype window of the\n")
        f.write("// 32-band filter bank (Kaiser-window design, beta %.1f, cut-off %.6f x pi/64),\n"
                % (BETA, WC / (math.pi / (2 * M))))
        f.write("// with the modulation's block signs folded in. Do not edit.\n")
        f.write('#include "NeoFilterBank.h"\n\n')
        f.write("const double g_NeoWindow[kNeoTaps] = {\n")
        for i in range(0, N, 4):
            f.write("    " + ", ".join("%.17g" % v for v in WINDOW[i:i + 4]) + ",\n")
        f.write("};\n")
    print("wrote", out)

if __name__ == "__main__":
    if "--check" in sys.argv:
        sys.exit(0 if check() else 1)
    check()
    write()
