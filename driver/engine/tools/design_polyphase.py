#!/usr/bin/env python3
"""Designs the two polyphase tables of the 44.1 <-> 48 kHz converters.

Each table is a Kaiser-windowed sinc prototype at the common rate
7.056 MHz (160 x 44100 = 147 x 48000) split into its phases, every phase
normalised to unity DC gain. Row f holds the taps of phase f oldest input
first: out = sum_t table[f][t] x[p - (T - 1) + t].

What must hold (the audible band is 20 Hz - 20 kHz):
  * for every input tone of 20 Hz - 20 kHz, no image or alias lands in the
    audible band above -60 dBc (relative to the tone as it comes out);
  * the pass band is within 0.5 dB up to 16 kHz.
An input tone f at rate Fi has images at k Fi +- f (k >= 1) at the common
rate; the prototype scales each by its gain there, and decimation to the
output rate Fo folds it to |g - j Fo|. Every image that folds into the
audible band must lie in the stop band; in both directions the lowest one
is at 28 kHz (44.1 - 16.1 kHz folds to 20 kHz at 48 kHz; 48 - 20 kHz folds
to 16.1 kHz at 44.1 kHz). Images that fold to 20 - 24 kHz are inaudible
and left to the transition band.

What the tap budget allows (Kaiser's estimate, A = 14.36 N df / Fi + 7.95
dB with N taps per phase and a transition df):
  44.1 -> 48 kHz, N = 20 at 44.1 kHz: A = 6.5 dB per kHz of transition +
    7.95. From 28 kHz: pass to 16 kHz gives ~86 dB, to 17 kHz ~79 dB,
    to 18.5 kHz ~70 dB, to 20 kHz ~60 dB (no margin). A 44.1 kHz input
    holds nothing above 22.05 kHz, so stopping at 28 kHz rejects every
    audible image of any input; the old design stopped at 31 kHz and let a
    15 kHz tone image to 18.9 kHz at -43 dBc.
  48 -> 44.1 kHz, N = 24 at 48 kHz: A = 7.2 dB per kHz + 7.95. From 28 kHz
    (tones up to 20 kHz): pass to 16 kHz ~94 dB, to 19 kHz ~73 dB. A 48
    kHz input may hold 20 - 24 kHz, whose images at 24 - 28 kHz fold to
    16 - 20 kHz: guarding all of it means stopping at 24.1 kHz, which
    leaves ~66 dB with the pass band ending at 16 kHz and the response
    -6 dB near 20 kHz. Between the two: stop at 26 kHz guards inputs to
    22 kHz (the most that a 44.1 kHz output can carry) with ~80 dB if the
    pass band ends at 16 kHz.

The designs compared (run with --compare; the figures are the tables'
own, evaluated from the rounded float rows: ripple over 0 - 16 kHz, the
gain at 18 and 20 kHz, "audible" the worst image of a 20 Hz - 20 kHz tone
that lands in 20 Hz - 20 kHz relative to the tone, "wide" the same for
tones of 20 Hz - 22 kHz, 48 kHz input only, "low" the summed power of all
images of a 1 or 1.5 kHz tone, which sets the noise the converter adds
under ordinary programme):

  direction  pass  stop  ripple     @18k   @20k   audible  wide  low
  44->48     17.0  31.0  0.0002 dB  -0.0   -0.3   -30 dBc  -     -107  (old)
  44->48     16.0  28.0  0.0009     -0.2   -1.6   -86      -      -96
  44->48     17.0  28.0  0.0012     -0.0   -0.9   -78      -      -86
  44->48     14.0  28.0  0.069      -0.8   -3.4   -96      -     -100
  44->48     14.0  28.5  0.055      -0.6   -3.0   -75      -     -105
  44->48     13.0  28.0  0.18       -1.3   -4.7  -102      -     -106  chosen
  48->44     16.0  28.1  0.0003     -0.1   -1.4   -83     -29    -106  (old)
  48->44     16.0  27.0  0.0007     -0.2   -2.1   -85     -40     -93
  48->44     14.5  27.0  0.043      -0.7   -3.8   -95     -44    -101
  48->44     14.5  28.0  0.025      -0.5   -2.8  -100     -34    -108  chosen
  48->44     16.0  26.0  0.0016     -0.4   -3.0   -83     -68     -86

Chosen: the designs that meet the audible bound with the most margin and
whose low-tone images stay at least 105 dB down (the old tables' level: a
full-scale tone's converted copy keeps the noise floor of 16-bit
rounding), with the pass band within 0.2 dB to 16 kHz. With 20 and 24 taps
no design has all three and a flat band to 20 kHz: moving the pass edge up
raises either the low-tone images (stop edge kept at 28 kHz) or the audible
images (stop edge moved up).
  44.1 -> 48: every audible image of any 44.1 kHz input 102 dB down (a
    15 kHz tone imaged to 18.9 kHz at -43 dBc with the old table);
    -0.18 dB at 16 kHz, -4.7 dB at 20 kHz.
  48 -> 44.1: every audible image of a tone up to 20 kHz 100 dB down; a
    21 - 22 kHz input (outside the audible band) folds to 17 - 18 kHz at
    -34 dBc or less; -0.025 dB at 16 kHz, -2.8 dB at 20 kHz.

Writes PolyphaseTables.cpp next to this folder's parent.
Usage: design_polyphase.py [--check | --compare]
  --check    prints the chosen tables' figures
  --compare  prints the figures of every design above
"""
import cmath, math, os, sys

HIGH_RATE = 7056000.0
AUDIBLE_LOW, AUDIBLE_HIGH = 20.0, 20000.0

def bessel_i0(x):
    s, term, k = 1.0, 1.0, 1
    while True:
        term *= (x / (2.0 * k)) ** 2
        s += term
        if term < 1e-20 * s:
            return s
        k += 1

def kaiser_beta(atten):
    if atten > 50:
        return 0.1102 * (atten - 8.7)
    return 0.5842 * (atten - 21) ** 0.4 + 0.07886 * (atten - 21)

def design(phases, taps, f_pass, f_stop):
    """Rows in the kernel's order (oldest input first), rounded to float."""
    import struct
    n = phases * taps
    fc = 0.5 * (f_pass + f_stop) / HIGH_RATE
    atten = 14.36 * n * (f_stop - f_pass) / HIGH_RATE + 7.95
    beta = kaiser_beta(atten)
    centre = (n - 1) / 2.0
    i0b = bessel_i0(beta)
    h = []
    for m in range(n):
        x = m - centre
        s = 2 * fc if x == 0 else math.sin(2 * math.pi * fc * x) / (math.pi * x)
        r = 2.0 * m / (n - 1) - 1.0
        w = bessel_i0(beta * math.sqrt(max(0.0, 1 - r * r))) / i0b
        h.append(s * w)
    table = []
    for f in range(phases):
        row = [phases * h[t * phases + f] for t in range(taps)]
        dc = sum(row)
        row = [struct.unpack("f", struct.pack("f", v / dc))[0] for v in row]
        table.append(row[::-1])
    return table

def prototype(table):
    """The prototype at the common rate reassembled from the rows."""
    phases, taps = len(table), len(table[0])
    h = [0.0] * (phases * taps)
    for f, row in enumerate(table):
        for t in range(taps):
            h[(taps - 1 - t) * phases + f] = row[t] / phases
    return h

def fft(values):
    """Iterative radix-2 FFT of a power-of-two list of complex values."""
    a = list(values)
    n = len(a)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        w = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [w ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                u = a[start + k]
                v = a[start + k + half] * twiddles[k]
                a[start + k] = u + v
                a[start + k + half] = u - v
        size *= 2
    return a

class Response:
    """|H| of a table's prototype on a fine grid (about 13.5 Hz)."""

    def __init__(self, table, points=1 << 19):
        h = prototype(table)
        spectrum = fft(h + [0.0] * (points - len(h)))
        self.step = HIGH_RATE / points
        self.mag = [abs(v) for v in spectrum[: points // 2 + 1]]

    def gain(self, freq):
        x = abs(freq) / self.step
        i = int(x)
        if i + 1 >= len(self.mag):
            return self.mag[-1]
        # Sidelobe peaks can fall between two bins: take the larger.
        return max(self.mag[i], self.mag[i + 1])

    def db(self, freq):
        return 20 * math.log10(max(self.gain(freq), 1e-15))

def exact_db(h, freq):
    """|H| at one frequency straight from the prototype (pass band)."""
    a = -2 * math.pi * freq / HIGH_RATE
    re = sum(v * math.cos(a * m) for m, v in enumerate(h))
    im = sum(v * math.sin(a * m) for m, v in enumerate(h))
    return 20 * math.log10(max(math.hypot(re, im), 1e-15))

def fold(freq, rate):
    freq = math.fmod(abs(freq), rate)
    return rate - freq if freq > rate / 2 else freq

def worst_image_dbc(response, rate_in, rate_out, tone_high):
    """Worst image of a tone in 20 Hz .. tone_high that lands audibly."""
    worst = -300.0
    tones = [AUDIBLE_LOW] + [100.0 * k for k in range(1, int(tone_high / 100) + 1)]
    for f in tones:
        carrier = response.gain(f)
        k = 1
        while k * rate_in - tone_high < HIGH_RATE / 2:
            for g in (k * rate_in - f, k * rate_in + f):
                out = fold(g, rate_out)
                if AUDIBLE_LOW <= out <= AUDIBLE_HIGH:
                    worst = max(worst, 20 * math.log10(max(response.gain(g), 1e-15) / carrier))
            k += 1
    return worst

def low_tone_images_dbc(response, rate_in, tone=1000.0):
    """Summed power of every image of a low tone, relative to the tone: what
    the converter adds to the noise floor under a plain signal."""
    power, k = 0.0, 1
    while k * rate_in - tone < HIGH_RATE / 2:
        for g in (k * rate_in - tone, k * rate_in + tone):
            power += response.gain(g) ** 2
        k += 1
    return 10 * math.log10(max(power, 1e-30))

def figures(table, rate_in, rate_out):
    r = Response(table)
    h = prototype(table)
    band = [exact_db(h, 16000.0 * i / 64) for i in range(65)]
    wide = worst_image_dbc(r, rate_in, rate_out, 22000.0) if rate_in > rate_out else None
    return {
        "ripple": max(band) - min(band),
        "passband": max(abs(v) for v in band),
        "at18k": exact_db(h, 18000.0),
        "at20k": exact_db(h, 20000.0),
        "audible": worst_image_dbc(r, rate_in, rate_out, AUDIBLE_HIGH),
        "wide": wide,
        "low": max(low_tone_images_dbc(r, rate_in, f) for f in (1000.0, 1500.0)),
    }

UP = (160, 20, 44100.0, 48000.0)
DOWN = (147, 24, 48000.0, 44100.0)
CHOSEN_UP = (13000.0, 28000.0)
CHOSEN_DOWN = (14500.0, 28000.0)
COMPARED = [
    ("44->48", UP, 17000.0, 31000.0),
    ("44->48", UP, 16000.0, 28000.0),
    ("44->48", UP, 17000.0, 28000.0),
    ("44->48", UP, 14000.0, 28000.0),
    ("44->48", UP, 14000.0, 28500.0),
    ("44->48", UP, 13000.0, 28000.0),
    ("48->44", DOWN, 16000.0, 28100.0),
    ("48->44", DOWN, 16000.0, 27000.0),
    ("48->44", DOWN, 14500.0, 27000.0),
    ("48->44", DOWN, 14500.0, 28000.0),
    ("48->44", DOWN, 16000.0, 26000.0),
]

def report(name, shape, f_pass, f_stop):
    phases, taps, rate_in, rate_out = shape
    x = figures(design(phases, taps, f_pass, f_stop), rate_in, rate_out)
    wide = "-" if x["wide"] is None else "%.0f" % x["wide"]
    print("%-7s %5.1f %5.1f  ripple %.4f dB  @18k %5.1f  @20k %5.1f  audible %6.1f dBc  wide %s  low %6.1f dBc" %
          (name, f_pass / 1000, f_stop / 1000, x["ripple"], x["at18k"], x["at20k"], x["audible"], wide, x["low"]))
    sys.stdout.flush()

def emit(out, name, table):
    out.write("const float %s[%d][%d] = {\n" % (name, len(table), len(table[0])))
    for row in table:
        out.write("    {" + ", ".join("%.9gf" % v for v in row) + "},\n")
    out.write("};\n\n")

def main():
    if "--compare" in sys.argv:
        for name, shape, f_pass, f_stop in COMPARED:
            report(name, shape, f_pass, f_stop)
        return
    if "--check" in sys.argv:
        report("44->48", UP, *CHOSEN_UP)
        report("48->44", DOWN, *CHOSEN_DOWN)
        return
    up = design(UP[0], UP[1], *CHOSEN_UP)
    down = design(DOWN[0], DOWN[1], *CHOSEN_DOWN)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "PolyphaseTables.cpp")
    with open(path, "w") as out:
        out.write("// Generated by tools/design_polyphase.py; do not edit by hand.\n")
        out.write("// Kaiser-windowed sinc prototypes at 7.056 MHz split into phases, each\n")
        out.write("// row oldest input first; every phase sums to 1.\n")
        out.write("//   44.1 -> 48 kHz: pass band to %.0f Hz, stop band from %.0f Hz.\n" % CHOSEN_UP)
        out.write("//   48 -> 44.1 kHz: pass band to %.0f Hz, stop band from %.0f Hz.\n" % CHOSEN_DOWN)
        out.write('#include "PolyphaseTables.h"\n\n')
        emit(out, "g_Polyphase44To48", up)
        emit(out, "g_Polyphase48To44", down)

if __name__ == "__main__":
    main()
