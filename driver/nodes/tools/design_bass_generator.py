#!/usr/bin/env python3
"""Designs the per-cut-off coefficient sets of the harmonic bass generator.

The generator works on the bass band at one eighth of the node's rate. Two
rate families: 44100 Hz (the sets serve 44.1 and 48 kHz nodes) and 32000 Hz
(8 and 16 kHz streams run their node at 32 kHz). With fd = family rate / 8
and fc the cut-off, every set follows one rule (Butterworth sections by the
bilinear transform, pre-warped at their corner; the FIR by a Hamming-windowed
sinc with unit gain at DC):

  fc < 200 Hz (100, 150; generator A)
    low band     4th-order low-pass at fc                        (fd)
    feedback     2nd-order high-pass at 0.6 fc                   (fd)
    main         4th-order high-pass at fc: the harmonics above fc
  fc >= 200 Hz (200, 300, 400)
    path 1       33-tap FIR low-pass at fc, generator B:
                 feedback high-pass at 0.6 fc, main high-pass at fc
    path 2       two 4th-order low-passes at fc/4 (the lowest octaves),
                 generator C: feedback high-pass at 0.3 fc, main high-pass at
                 fc/2: their harmonics from fc/2 up, their fundamentals out
    post filter  (300, 400 Hz only) 2nd-order low-pass at 2 fc   (family rate)

The one set the generator is given, 100 Hz of the 44.1 kHz family, follows
the same rule: its low-pass is the fixed 100 Hz low-pass, its feedback
section the 60 Hz high-pass and its main section the 100 Hz high-pass
sharing the low-pass's poles. The script designs it too and checks it
against the given numbers (--check); the table keeps the given digits.

The delays (the dry path's, and path 2's against path 1) are the
generator's own table. --check prints what each set meets (the low band at
fc and 2 fc, the main section below and above its corner, path 2's band,
the post filter) and that every section is stable.

Writes BassGeneratorTables.cpp next to this folder's parent.
Usage: design_bass_generator.py [--check]
"""
import cmath, math, os, struct, sys

FAMILIES = [(44100.0, "44.1 and 48 kHz"), (32000.0, "32 kHz")]
CUTOFFS = [100, 150, 200, 300, 400]
FIR_TAPS = 33
# The generator's own delay table: (dry delay, path-2 delay) by family and cut-off.
DELAYS = {
    0: {100: (184, 0), 150: (160, 0), 200: (290, 90), 300: (270, 90), 400: (240, 90)},
    1: {100: (104, 0), 150: (120, 0), 200: (180, 30), 300: (150, 10), 400: (140, 0)},
}
# The given 100 Hz set of the 44.1 kHz family.
GIVEN_LOW_B = [9.1278762e-06, 3.6511505e-05, 5.4767257e-05, 3.6511505e-05, 9.1278762e-06]
GIVEN_LOW_A = [1.0, -3.7022319, 5.1502299, -3.1901274, 0.74227536]
GIVEN_FEEDBACK_B = [0.95279211, -1.9055842, 0.95279211]
GIVEN_FEEDBACK_A = [1.0, -1.9033543, 0.90781403]
GIVEN_MAIN_B = [0.86155403, -3.4462161, 5.1693244, -3.4462161, 0.86155403]


def polymul(p, q):
    r = [0.0] * (len(p) + len(q) - 1)
    for i, a in enumerate(p):
        for j, b in enumerate(q):
            r[i + j] += a * b
    return r


def butterworth(order, hz, rate, high):
    """b, a (order + 1 taps each, a[0] = 1) in powers of z^-1."""
    k = math.tan(math.pi * hz / rate)
    num, den = [1.0 + 0j], [1.0 + 0j]
    for m in range(order):
        p = cmath.exp(1j * math.pi * (2 * m + order + 1) / (2 * order))  # analog pole, unit corner
        if high:
            # s -> 1 / s: a zero at s = 0 and the pole 1 / p; s = (1 - z^-1) / (k (1 + z^-1)).
            num = polymul(num, [1.0, -1.0])
            den = polymul(den, [1.0 - k / p, -1.0 - k / p])
        else:
            num = polymul(num, [k, k])
            den = polymul(den, [1.0 - p * k, -1.0 - p * k])
    g = den[0]
    b = [(x / g).real for x in num]
    a = [(x / g).real for x in den]
    if high:
        # Unit gain at the Nyquist frequency.
        nyq = abs(response(b, a, 0.5, 1.0))
        b = [x / nyq for x in b]
    else:
        dc = sum(b) / sum(a)
        b = [x / dc for x in b]
    return b, a


def windowed_sinc(hz, rate, taps):
    mid = (taps - 1) / 2.0
    h = []
    for n in range(taps):
        t = n - mid
        x = 2.0 * hz / rate * (math.sin(2.0 * math.pi * hz / rate * t) / (2.0 * math.pi * hz / rate * t) if t else 1.0)
        h.append(x * (0.54 - 0.46 * math.cos(2.0 * math.pi * n / (taps - 1))))
    s = sum(h)
    return [x / s for x in h]


def response(b, a, hz, rate):
    z = cmath.exp(-2j * math.pi * hz / rate)
    return sum(c * z ** i for i, c in enumerate(b)) / sum(c * z ** i for i, c in enumerate(a))


def design_set(family, fc):
    rate = FAMILIES[family][0]
    fd = rate / 8.0
    s = {"cutoff": fc, "delay": DELAYS[family][fc][0], "path2_delay": DELAYS[family][fc][1]}
    if fc < 200:
        s["low"] = butterworth(4, fc, fd, False)
        s["gen1"] = (butterworth(2, 0.6 * fc, fd, True), butterworth(4, fc, fd, True))
        if family == 0 and fc == 100:
            s["low"] = (GIVEN_LOW_B, GIVEN_LOW_A)
            s["gen1"] = ((GIVEN_FEEDBACK_B, GIVEN_FEEDBACK_A), (GIVEN_MAIN_B, GIVEN_LOW_A))
    else:
        s["fir"] = windowed_sinc(fc, fd, FIR_TAPS)
        s["gen1"] = (butterworth(2, 0.6 * fc, fd, True), butterworth(4, fc, fd, True))
        s["path2"] = (butterworth(4, fc / 4.0, fd, False), butterworth(4, fc / 4.0, fd, False))
        s["gen2"] = (butterworth(2, 0.3 * fc, fd, True), butterworth(4, fc / 2.0, fd, True))
        if fc > 200:
            s["post"] = butterworth(2, 2.0 * fc, rate, False)
    return s


def literal(v):
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def fmt(values):
    return ", ".join(literal(v) for v in values)


def emit_sections(name, pair, n_b, n_a):
    (b, a) = pair
    return "{{%s}, {%s}}" % (fmt(b[:n_b]), fmt(a[1:n_a]))


def emit(sets):
    out = []
    out.append("// Generated by tools/design_bass_generator.py; do not edit by hand (the method is")
    out.append("// in the script and in BassGeneratorTables.h).")
    out.append('#include "BassGeneratorTables.h"')
    out.append("")
    out.append("const BASS_GENERATOR_SET g_BassGeneratorSets[kBassFamilies][kBassCutOffCount] = {")
    for family, rows in enumerate(sets):
        out.append("    // %s" % FAMILIES[family][1])
        out.append("    {")
        for s in rows:
            fir = s.get("fir", [0.0] * FIR_TAPS)
            low = s.get("low", ([0.0] * 5, [1.0] + [0.0] * 4))
            zero2 = ([0.0] * 3, [1.0, 0.0, 0.0])
            zero4 = ([0.0] * 5, [1.0] + [0.0] * 4)
            gen2 = s.get("gen2", (zero2, zero4))
            path2 = s.get("path2", (zero4, zero4))
            post = s.get("post", zero2)
            out.append("        {%d, %d, %d, %s," % (s["cutoff"], s["delay"], s["path2_delay"],
                                                 "TRUE" if "fir" in s else "FALSE"))
            out.append("         {%s}," % fmt(fir))
            out.append("         %s," % emit_sections("low", low, 5, 5))
            out.append("         {%s, %s}," % (emit_sections("fb", s["gen1"][0], 3, 3),
                                              emit_sections("main", s["gen1"][1], 5, 5)))
            out.append("         {%s, %s}," % (emit_sections("fb", gen2[0], 3, 3), emit_sections("main", gen2[1], 5, 5)))
            out.append("         {%s, %s}," % (emit_sections("p2a", path2[0], 5, 5),
                                              emit_sections("p2b", path2[1], 5, 5)))
            out.append("         %s, %s}," % ("TRUE" if "post" in s else "FALSE", emit_sections("post", post, 3, 3)))
        out.append("    },")
    out.append("};")
    return "\n".join(out) + "\n"


def check(sets):
    ok = True
    # The given set against the rule.
    b, a = butterworth(4, 100, 5512.5, False)
    fb, fa = butterworth(2, 60, 5512.5, True)
    mb, ma = butterworth(4, 100, 5512.5, True)
    worst = max(max(abs(x - y) / max(abs(y), 1e-9) for x, y in zip(b, GIVEN_LOW_B)),
                max(abs(x - y) for x, y in zip(a, GIVEN_LOW_A)),
                max(abs(x - y) for x, y in zip(fb, GIVEN_FEEDBACK_B)),
                max(abs(x - y) for x, y in zip(fa, GIVEN_FEEDBACK_A)),
                max(abs(x - y) / max(abs(y), 1e-9) for x, y in zip(mb, GIVEN_MAIN_B)),
                max(abs(x - y) for x, y in zip(ma, GIVEN_LOW_A)))
    print("given 100 Hz set (44.1 kHz family) against the rule: largest difference %.2e" % worst)
    ok = ok and worst < 1e-4
    worst_radius = 0.0
    for family, rows in enumerate(sets):
        rate = FAMILIES[family][0]
        fd = rate / 8.0
        for s in rows:
            fc = s["cutoff"]
            db = lambda pair, hz, r=fd: 20 * math.log10(abs(response(pair[0], pair[1], hz, r)))
            low = (s["fir"], [1.0]) if "fir" in s else s["low"]
            line = "%-16s %3d Hz: low band %+6.1f dB at fc, %+6.1f at 2 fc; main %+6.1f dB at fc/2, %+5.1f at 2 fc" % (
                FAMILIES[family][1], fc, db(low, fc), db(low, 2 * fc), db(s["gen1"][1], fc / 2.0),
                db(s["gen1"][1], 2 * fc))
            if "path2" in s:
                line += "; path 2 %+5.1f dB at fc/4, %+5.1f at fc/2" % (
                    db(s["path2"][0], fc / 4.0) + db(s["path2"][1], fc / 4.0),
                    db(s["path2"][0], fc / 2.0) + db(s["path2"][1], fc / 2.0))
            if "post" in s:
                line += "; post %+5.1f dB at 4 fc" % db(s["post"], 4 * fc, rate)
            print(line)
            # Every section stable with its taps rounded to float.
            for pair in [s["gen1"][0], s["gen1"][1]] + ([s["low"]] if "low" in s else []) + \
                    (list(s["path2"]) + list(s["gen2"]) + ([s["post"]] if "post" in s else []) if "path2" in s else []):
                radius = max(abs(r) for r in roots([to_float(v) for v in pair[1]]))
                worst_radius = max(worst_radius, radius)
                ok = ok and radius < 1
    print("every section stable with float taps (largest pole radius %.6f)" % worst_radius if ok else "FAILED")
    return ok


def to_float(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def roots(a):
    """Roots of a[0] + a[1] x^-1 + ... (poles in z), by Durand-Kerner."""
    n = len(a) - 1
    coeffs = [c / a[0] for c in a]
    z = [complex(0.4, 0.9) ** k for k in range(n)]
    for _ in range(500):
        for i in range(n):
            num = sum(c * z[i] ** (n - k) for k, c in enumerate(coeffs))
            den = 1.0
            for j in range(n):
                if j != i:
                    den *= z[i] - z[j]
            z[i] -= num / den
    return z


def main():
    sets = [[design_set(f, fc) for fc in CUTOFFS] for f in range(len(FAMILIES))]
    if "--check" in sys.argv:
        sys.exit(0 if check(sets) else 1)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "BassGeneratorTables.cpp")
    with open(path, "w") as f:
        f.write(emit(sets))


if __name__ == "__main__":
    main()
