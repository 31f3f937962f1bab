#!/usr/bin/env python3
"""Designs the SFX virtualiser's filter sets and crosstalk filters.

Everything is computed from published models, at 44100 Hz:

Head model (both tables): the spherical-head model of C. P. Brown and
R. O. Duda, "A structural model for binaural sound synthesis" (IEEE Trans.
Speech and Audio Processing 6(5), 1998): for the angle theta between the
source and an ear's axis, a one-pole/one-zero head-shadow filter
    H(s) = (1 + alpha(theta) s / (2 w0)) / (1 + s / (2 w0)),  w0 = c / a,
    alpha(theta) = (1 + amin/2) + (1 - amin/2) cos(theta / thetamin * 180 deg),
    amin = 0.1, thetamin = 150 deg,
(bilinear transform) and the delay -a/c cos(theta) for theta < 90 deg,
a/c (theta - pi/2) beyond; a = 8.75 cm, c = 343 m/s. Fractional delays are
Hann-windowed sincs of 17 taps (family 0) or third-order Lagrange
interpolators (family 1, causal, so the nearest ear's response starts at
tap 0).

Early filters (SfxFilterSetTable, 1024 taps; filter 2s + e is source s to
ear e, ears 0 left, 1 right): the direct sound of each virtual source
through the head model plus the six first-order reflections of a shoebox
room (image-source method, J. B. Allen and D. A. Berkley, JASA 65(4),
1979), each from its image's azimuth, attenuated by 1/distance and a wall
reflection factor of 0.7 with a one-pole high-frequency loss. Sources: 0
front left at -angle, 1 front right at +angle, 2 centre at 0, 3 back left
at -110, 4 back right at +110 degrees, all 2 m from the listener; the
front angle is the set's speaker angle (25, 30, 35, 40 degrees). Each
source's direct sound reaches its nearer ear at tap 8 (family 0) or tap 0
(family 1); the far ear hears it the head model's interaural delay later.
Family 0 (sets 24, 29, 34, 39) puts the listener on the room's centre line
of a 5 x 4 x 2.6 m room, so its filters are exact left-right mirror images
(written once and mirrored); family 1 (sets 25, 30, 35, 40) moves the
listener 0.6 m off the centre line, so the reflections differ between the
sides.
Set 31 is family 0 at 30 degrees in a larger room (8 x 6 x 3 m). The last
64 taps fade out (half Hann); the tail carries on from there.

Tails (2 filters, one per ear, applied from tap 1024 on to the sum of the
sources): decorrelated Gaussian noise in two bands (one-pole split at about
700 Hz), each band decaying exponentially with its own reverberation time
(the decaying-noise model of late reverberation, J. A. Moorer, "About this
reverberation business", CMJ 3(2), 1979), the last quarter faded out (half
Hann), scaled to a direct-to-reverberant energy ratio against the direct
sound of the front source: length class 3 (room 0) T60 0.6 s / 0.3 s,
DRR 3 dB; class 2 (room 1) 0.4 s / 0.2 s, 6 dB; class 1 (room 2) 0.25 s /
0.12 s, 9 dB; set 31 0.8 s / 0.4 s, 2 dB in every class. Lengths follow the
engine's table (3072 to 7168 taps).

Level: one scale for every filter, chosen so that the front-left source's
left-ear energy (early filter 0 plus the left tail) of set 29, class 2, is
1/16: the engine doubles its output and the chain's default output gain is
6 dB, so a front-left signal leaves about as loud as its dry fold.

Crosstalk filters (SfxCrosstalkTable, spans 5, 10, 15, 20, 30 = speakers
at +-span degrees): the inverse of the symmetric two-speaker plant
[Hi Hc; Hc Hi] of the head model through its sum and difference channels,
1 / (Hi + Hc) and 1 / (Hi - Hc), by frequency-domain regularised inversion
(O. Kirkeby, P. A. Nelson, H. Hamada, F. Orduna-Bustamante, "Fast
deconvolution of multichannel systems using regularization", IEEE Trans.
Speech and Audio Processing 6(2), 1998): C = conj(P) / (|P|^2 + beta) with
a modelling delay of 115 taps, beta 0.02 from 250 Hz to 7 kHz rising to 1
outside (bounding the boost where the plant cannot be inverted), 1024-point
design, cut to 256 taps with 16-tap half-Hann ends. Direct = (S + D) / 2,
cross = (S - D) / 2.

Filters are stored as 16-bit integers with one float scale each (tap =
value x scale): the quantisation lies 96 dB below each filter's peak.

The head model and the room's numerics are driver/effects/tools/head_model.py,
shared with the virtual surround engines' tables.

Writes SfxFilterSetTable.cpp and SfxCrosstalkTable.cpp next to this
folder's parent (their types: SfxFilterSetTable.h).
Usage: design_sfx_filters.py [--check]   (--check prints what the tables
meet: mirror symmetry, where the direct and cross filters begin and peak,
the tails' reverberation times and energy ratios, and the crosstalk
filters' separation of the modelled plant)
"""
import cmath, math, os, sys

FS = 44100.0
HEAD_RADIUS = 0.0875
SOUND_SPEED = 343.0
EARLY_TAPS = 1024
SOURCE_DISTANCE = 2.0
SOURCE_AZIMUTHS = lambda angle: [-angle, angle, 0.0, -110.0, 110.0]
FAMILY_LEAD = {0: 8.0, 1: 0.0}
SMALL_ROOM = (5.0, 4.0, 2.6)   # width (x), depth (y), height (z)
LARGE_ROOM = (8.0, 6.0, 3.0)
LISTENER_HEIGHT = 1.2
WALL_FACTOR = 0.7
WALL_LOSS_POLE = 0.35
CROSSTALK_TAPS = 256
CROSSTALK_DELAY = 115
CROSSTALK_SPANS = [5, 10, 15, 20, 30]

# (length class, family) -> tail length; family 2 is set 31.
TAIL_LENGTHS = {(3, 0): 7168, (2, 0): 3072, (1, 0): 3072,
                (3, 1): 7168, (2, 1): 5120, (1, 1): 3072,
                (3, 2): 6144, (2, 2): 6144, (1, 2): 6144}
TAIL_SHAPES = {3: (0.5, 3.0), 2: (0.35, 6.0), 1: (0.22, 9.0)}   # T60 (s), DRR (dB)
HALL_SHAPE = (0.7, 2.0)
TAIL_TILT_POLE = 0.5
SETS = [(24, 0, 25), (29, 0, 30), (34, 0, 35), (39, 0, 40),
        (25, 1, 25), (30, 1, 30), (35, 1, 35), (40, 1, 40), (31, 2, 30)]


# ---- numerics ---------------------------------------------------------------

class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def uniform(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return (self.state + 0.5) / 4294967296.0

    def gauss(self):
        u, v = self.uniform(), self.uniform()
        return math.sqrt(-2.0 * math.log(u)) * math.cos(2.0 * math.pi * v)


# ---- head model (driver/effects/tools/head_model.py) -----------------------------

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'effects', 'tools'))
import head_model  # noqa: E402
from head_model import add_into, convolve, fft, head_delay, ifft, incidence  # noqa: E402,F401
from head_model import hann_fade_out as hann_fade, one_pole_loss  # noqa: E402

FAMILY_KIND = {0: 'sinc', 1: 'lagrange'}


def ear_response(azimuth, ear, delay_samples, family, length=192):
    """Head-model response of one ear to a plane wave from `azimuth`,
    delayed by delay_samples plus the head delay."""
    return head_model.ear_response(azimuth, ear, delay_samples, FS, FAMILY_KIND[family], length)


# ---- early filters ----------------------------------------------------------

def wall_loss(x):
    return one_pole_loss(x, WALL_LOSS_POLE)


def early_filter(azimuth, ear, family, room, listener_offset):
    """One early filter: direct sound and first-order reflections. Each
    source's direct sound reaches its nearer ear at the family's lead."""
    nearest = min(head_delay(incidence(azimuth, e)) for e in (0, 1)) * FS
    base = FAMILY_LEAD[family] - nearest
    h = [0.0] * EARLY_TAPS
    direct = ear_response(azimuth, ear, base, family)
    add_into(h, direct, 0, 1.0)
    width, depth, height = room
    lx, ly, lz = width / 2 + listener_offset, depth / 2, LISTENER_HEIGHT
    sx = lx + SOURCE_DISTANCE * math.sin(math.radians(azimuth))
    sy = ly + SOURCE_DISTANCE * math.cos(math.radians(azimuth))
    sz = lz
    images = [(-sx, sy, sz), (2 * width - sx, sy, sz), (sx, -sy, sz), (sx, 2 * depth - sy, sz),
              (sx, sy, -sz), (sx, sy, 2 * height - sz)]
    for ix, iy, iz in images:
        dx, dy, dz = ix - lx, iy - ly, iz - lz
        distance = math.sqrt(dx * dx + dy * dy + dz * dz)
        image_azimuth = math.degrees(math.atan2(dx, dy))
        extra = (distance - SOURCE_DISTANCE) / SOUND_SPEED * FS
        response = wall_loss(ear_response(image_azimuth, ear, base + extra, family))
        add_into(h, response, 0, WALL_FACTOR * SOURCE_DISTANCE / distance)
    hann_fade(h, 64)
    return h


def early_set(set_id, family, angle):
    room = LARGE_ROOM if family == 2 else SMALL_ROOM
    offset = 0.6 if family == 1 else 0.0
    model = 0 if family == 2 else family
    filters = [None] * 10
    azimuths = SOURCE_AZIMUTHS(float(angle))
    for s, az in enumerate(azimuths):
        for ear in (0, 1):
            if model == 0 and az > 0:
                continue  # mirrored below
            if model == 0 and az == 0 and ear == 1:
                continue
            filters[2 * s + ear] = early_filter(az, ear, model, room, offset)
    if model == 0:
        mirror = {1: 0, 4: 3}  # right-side source -> its left-side twin
        for s, twin in mirror.items():
            filters[2 * s + 0] = list(filters[2 * twin + 1])
            filters[2 * s + 1] = list(filters[2 * twin + 0])
        filters[2 * 2 + 1] = list(filters[2 * 2 + 0])
    return filters


# ---- tails ------------------------------------------------------------------

def tail(length, shape, seed):
    t60 = shape[0]
    rng = Lcg(seed)
    out, tilted = [], 0.0
    for n in range(length):
        tilted = (1 - TAIL_TILT_POLE) * rng.gauss() + TAIL_TILT_POLE * tilted
        t = (EARLY_TAPS + n) / FS
        out.append(tilted * math.exp(-6.9078 * t / t60))
    hann_fade(out, length // 4)
    return out


def energy(x):
    return sum(v * v for v in x)


# ---- crosstalk --------------------------------------------------------------

def plant_spectrum(azimuth, ear, n):
    h = [0.0] * n
    add_into(h, ear_response(azimuth, ear, 0.0, 0, 256), 0, 1.0)
    return fft([complex(v) for v in h])


def crosstalk(span):
    n = 1024
    hi = plant_spectrum(-span, 0, n)   # left speaker to left ear
    hc = plant_spectrum(-span, 1, n)   # left speaker to right ear
    filters = []
    for sign in (1, -1):
        spectrum = []
        for k in range(n):
            f = min(k, n - k) * FS / n
            beta = 0.02 if 250 <= f <= 7000 else 1.0
            p = hi[k] + sign * hc[k]
            spectrum.append(p.conjugate() / (abs(p) ** 2 + beta) * cmath.exp(-2j * math.pi * k * CROSSTALK_DELAY / n))
        taps = [v.real for v in ifft(spectrum)][:CROSSTALK_TAPS]
        for i in range(16):
            w = 0.5 * (1 - math.cos(math.pi * (i + 0.5) / 16))
            taps[i] *= w
            taps[CROSSTALK_TAPS - 1 - i] *= w
        filters.append(taps)
    s, d = filters
    direct = [(a + b) / 2 for a, b in zip(s, d)]
    cross = [(a - b) / 2 for a, b in zip(s, d)]
    return direct, cross


# ---- building the tables ----------------------------------------------------

def build():
    early = {}
    for set_id, family, angle in SETS:
        early[set_id] = early_set(set_id, family, angle)
    tails = {}
    for (cls, family), length in TAIL_LENGTHS.items():
        shape = HALL_SHAPE if family == 2 else TAIL_SHAPES[cls]
        key = (2 if family == 2 else cls, family)
        if key in tails:
            continue
        tails[key] = [tail(length, shape, 0x5F0 + 97 * cls + 13 * family + ear) for ear in (0, 1)]
    # Direct-to-reverberant ratio against the front source's direct sound.
    direct_energy = energy(ear_response(-30.0, 0, 0.0, 0))
    for (cls, family), pair in tails.items():
        shape = HALL_SHAPE if family == 2 else TAIL_SHAPES[cls]
        target = direct_energy * 10 ** (-shape[1] / 10)
        for ear in (0, 1):
            g = math.sqrt(target / energy(pair[ear]))
            pair[ear] = [v * g for v in pair[ear]]
    # One scale for everything: set 29, class 2, front left at the left ear.
    reference = energy(early[29][0]) + energy(tails[(2, 0)][0])
    scale = math.sqrt((1.0 / 16.0) / reference)
    for filters in early.values():
        for i, f in enumerate(filters):
            filters[i] = [v * scale for v in f]
    for pair in tails.values():
        for ear in (0, 1):
            pair[ear] = [v * scale for v in pair[ear]]
    return early, tails


def tail_key(cls, set_id):
    family = 2 if set_id == 31 else (0 if set_id in (24, 29, 34, 39) else 1)
    return (2 if family == 2 else cls, family), TAIL_LENGTHS[(cls, family)]


def quantise(x):
    peak = max(abs(v) for v in x) or 1.0
    scale = peak / 32767.0
    return [int(round(v / scale)) for v in x], scale


def scale_of(early):
    """The common scale, recovered from the front source's direct sound."""
    return math.sqrt(energy(early[29][0]) / energy(early_set(29, 0, 30)[0]))


def check(early, tails):
    for set_id, family, angle in SETS:
        f = early[set_id]
        peak = lambda h: max(range(len(h)), key=lambda i: abs(h[i]))
        onset = lambda h: next(i for i, v in enumerate(h) if abs(v) > 0.05 * max(abs(u) for u in h))
        mirrored = all(f[a] == f[b] for a, b in ((0, 3), (1, 2), (4, 5), (6, 9), (7, 8)))
        print('set %d: mirrored %s; direct peaks %d/%d, cross begins %d/%d, back sources begin %d/%d'
              % (set_id, mirrored, peak(f[0]), peak(f[3]), onset(f[1]), onset(f[2]), onset(f[6]), onset(f[9])))
    for key, pair in sorted(tails.items()):
        # Decay slope of the energy in 256-tap windows over the part before
        # the fade (least squares), as a reverberation time.
        x = pair[0]
        usable = len(x) * 3 // 4
        points = [(i + 128) / FS for i in range(0, usable - 255, 256)]
        levels = [10 * math.log10(energy(x[i:i + 256]) / 256) for i in range(0, usable - 255, 256)]
        mt, ml = sum(points) / len(points), sum(levels) / len(levels)
        slope = sum((t - mt) * (l - ml) for t, l in zip(points, levels)) / sum((t - mt) ** 2 for t in points)
        drr = 10 * math.log10(energy(ear_response(-30.0, 0, 0.0, 0)) * (scale_of(early) ** 2) / energy(x))
        print('tail class %d family %d: %d taps, T60 %.2f s, direct-to-reverberant %.1f dB'
              % (key[0], key[1], len(x), -60.0 / slope, drr))
    n = 1024
    for span in CROSSTALK_SPANS:
        direct, cross = crosstalk(span)
        hi = plant_spectrum(-span, 0, n)
        hc = plant_spectrum(-span, 1, n)
        d = fft([complex(v) for v in direct + [0.0] * (n - CROSSTALK_TAPS)])
        c = fft([complex(v) for v in cross + [0.0] * (n - CROSSTALK_TAPS)])
        worst = -1e9
        for k in range(n // 2):
            f = k * FS / n
            if 300 <= f <= 6000:
                wanted = abs(hi[k] * d[k] + hc[k] * c[k])
                leak = abs(hc[k] * d[k] + hi[k] * c[k])
                worst = max(worst, 20 * math.log10(leak / wanted))
        boost = max(20 * math.log10(abs(d[k]) + 1e-12) for k in range(n // 2))
        print('crosstalk span %d: direct peaks at %d, cross at %d (%.3f); separation at least %.1f dB over '
              '300 Hz..6 kHz; direct filter at most %+.1f dB'
              % (span, max(range(256), key=lambda i: abs(direct[i])), max(range(256), key=lambda i: abs(cross[i])),
                 cross[max(range(256), key=lambda i: abs(cross[i]))], -worst, boost))


def emit_taps(lines, name, values):
    q, scale = quantise(values)
    lines.append('const SHORT %s[%d] = {' % (name, len(q)))
    for i in range(0, len(q), 16):
        lines.append('    ' + ', '.join(str(v) for v in q[i:i + 16]) + ',')
    lines.append('};')
    return scale


def fmt(v):
    t = '%.9g' % v
    return (t if ('.' in t or 'e' in t) else t + '.0') + 'f'


def write(early, tails):
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    lines = ['// SFX virtualiser filter sets; tools/design_sfx_filters.py designs them',
             '// (spherical-head model, image-source early reflections, decaying-noise',
             '// tails; the method is described there). Generated: do not edit.',
             '#include "SfxFilterSetTable.h"', '', 'namespace {', '']
    names = {}
    # Family 0 and set 31 share nothing; within a family the filters of the
    # centre and back sources (4..9) are the same for every angle.
    shared = {}
    for set_id, family, angle in SETS:
        for i, f in enumerate(early[set_id]):
            key = tuple(f)
            if key in shared:
                names[(set_id, i)] = shared[key]
                continue
            name = 'kEarly%d_%d' % (set_id, i)
            scale = emit_taps(lines, name, f)
            shared[key] = (name, scale)
            names[(set_id, i)] = (name, scale)
    for key, pair in sorted(tails.items()):
        for ear in (0, 1):
            name = 'kTail%d_%d_%d' % (key[0], key[1], ear)
            names[('tail',) + key + (ear,)] = (name, emit_taps(lines, name, pair[ear]))
    lines.append('')
    lines.append('}  // namespace')
    lines.append('')
    lines.append('const SFX_FILTER_SET_ROW g_SfxFilterSetTable[kSfxFilterSetRows] = {')
    for cls in (1, 2, 3):
        for set_id, family, angle in SETS:
            key, length = tail_key(cls, set_id)
            ref = lambda entry: '{%s, %s}' % (entry[0], fmt(entry[1]))
            early_refs = ', '.join(ref(names[(set_id, i)]) for i in range(10))
            tail_refs = ', '.join(ref(names[('tail',) + key + (ear,)]) for ear in (0, 1))
            lines.append('    {%d, %d, %d,' % (cls, set_id, length))
            lines.append('     {%s},' % early_refs)
            lines.append('     {%s}},' % tail_refs)
    lines.append('};')
    lines.append('')
    with open(os.path.join(here, 'SfxFilterSetTable.cpp'), 'w') as f:
        f.write('\n'.join(lines))

    lines = ['// SFX virtualiser crosstalk filters; tools/design_sfx_filters.py designs',
             '// them (regularised inversion of the spherical-head two-speaker plant).',
             '// Generated: do not edit.',
             '#include "SfxFilterSetTable.h"', '',
             'const SFX_CROSSTALK_ROW g_SfxCrosstalkTable[kSfxCrosstalkRows] = {']
    for span in CROSSTALK_SPANS:
        direct, cross = crosstalk(span)
        lines.append('    {%d,' % span)
        for taps in (direct, cross):
            lines.append('     {')
            for i in range(0, CROSSTALK_TAPS, 8):
                lines.append('         ' + ', '.join(fmt(v) for v in taps[i:i + 8]) + ',')
            lines.append('     },')
        lines.append('    },')
    lines.append('};')
    lines.append('')
    with open(os.path.join(here, 'SfxCrosstalkTable.cpp'), 'w') as f:
        f.write('\n'.join(lines))


early, tails = build()
if '--check' in sys.argv:
    check(early, tails)
else:
    write(early, tails)
