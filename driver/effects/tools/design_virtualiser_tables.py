#!/usr/bin/env python3
"""Designs the coefficient tables of the headphone and speaker virtualisers.

Every table comes from the spherical-head model of head_model.py (Brown and
Duda's structural model, 1998; first-order image sources of a shoebox room,
Allen and Berkley, 1979). No measured head data is used.

HrtfTables.cpp -- the headphone surround engine's ten head-related filters
    (inputs FL, FR, side L, side R, C; ears left, right), 1024 taps at
    48 kHz: the direct sound of a virtual speaker 2 m away (FL -30, FR +30,
    side L -110, side R +110, C 0 degrees) and its six first-order
    reflections in a 5 x 4 x 2.6 m room (listener centred, ears 1.2 m
    high, wall factor 0.5 with a one-pole high-frequency loss, pole 0.35),
    each reflection heard through the head model from its image's
    direction, attenuated by 1/distance. The nearer ear's direct sound
    starts at tap 12; the last 64 taps fade out (half Hann). One scale for
    all ten: the FL-to-left filter has an energy of 1, which with the
    engine's -3 dB input stage leaves a full 7.1 mix about as loud as the
    plain stereo fold. Stored as the engine convolves them: two partitions of 512 taps,
    each zero-padded to 1024 and transformed (bins 0..512 of the forward
    1024-point DFT, X[k] = sum x[t] e^(-2 pi i k t / 1024)), interleaved
    real and imaginary.

CrosstalkTables.cpp -- the speaker surround engine's 32-tap filters at
    48 kHz. Ear filters: the head model's ipsilateral and contralateral
    responses of a virtual front speaker at 30 degrees and a virtual
    surround speaker at 110 degrees (Lagrange delays, the ipsilateral ear
    at tap 1, the last 4 taps faded). Canceller: the inverse of the
    two-speaker plant [Hi Hc; Hc Hi] of real speakers at +-15 degrees
    through its sum and difference channels, 1 / (Hi + Hc) and
    1 / (Hi - Hc), by regularised frequency-domain inversion (O. Kirkeby,
    P. A. Nelson et al., "Fast deconvolution of multichannel systems using
    regularization", IEEE Trans. Speech and Audio Processing 6(2), 1998):
    C = conj(P) / (|P|^2 + beta) e^(-i w M), modelling delay M = 20 taps,
    beta 0.05 from 500 Hz to 6 kHz and 1 elsewhere, 256-point design cut to
    32 taps with 4-tap half-Hann ends. Direct = (S + D) / 2, cross = (S - D) / 2.

DolbyHeadphoneV2Sets.cpp -- the multi-tap headphone processor's five
    coefficient sets (48, 44.1, 32, 96 and 88.2 kHz). Each virtual source
    (front left and right at -+30 degrees, the centre mixed into both at
    -3 dB; surround left and right at -+110 degrees, the back pair mixed
    into them) owns a segment of the shared delay line; a four-line
    feedback delay network (the segments' loops, lengths 599.5, 871.5,
    778.5 and 1032.5 samples at 48 kHz and in proportion at the other rates,
    orthogonal 4 x 4 Householder feedback matrix) gives a small room with a
    reverberation time of 0.3157 s: each line's gain is
    10^(-3 length / (T60 rate)), spread over 2, 3 or 4 interpolating taps
    (linear, quadratic and cubic Lagrange). The network feeds each segment
    5 ms after its head, so the head carries the source alone. Binaural
    filter segments, read at a stride of two samples: the head model's
    responses at half the set's rate, halved (the delay line holds each
    source doubled), over each segment's head (the direct sound) and, at
    half that weight, over its part 5 ms on (an early echo of the source
    from its own direction, and the room), all scaled by 0.4 so that a full
    7.1 mix leaves about as loud as the plain stereo fold. The first entries
    of sets 0, 1, 2 and 16 are the system's quoted values.

HarmonizerLowPass.cpp -- the bass harmonizer's fourth-order low-pass as two
    second-order sections: a fourth-order Butterworth low-pass at 190.7 Hz
    (48 kHz; bilinear transform with prewarping), the cut-off at which a
    Butterworth design has the numerator b0 = 2.34867e-8 of the system's
    direct-form table. That table's denominator, printed to 7 digits, puts
    a pole at z = 1.0063 (the filter diverges), and no float32 direct form
    can hold poles this close to z = 1; two sections of 0.5412 and 1.3066
    quality factor hold them in float32 and keep the response.

Usage: design_virtualiser_tables.py [--check]   (--check prints what the
tables meet: onsets, interaural delays and level differences, the
canceller's separation of the modelled plant, the processor's decay and
its energy ratio of direct to reverberant sound)
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from head_model import (add_into, energy, ear_response, fft, first_order_images, hann_fade_out, ifft,
                        nearest_ear_delay, one_pole_loss)

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')

# ---- headphone surround engine ------------------------------------------------

HRTF_FS = 48000.0
HRTF_TAPS = 1024
HRTF_PARTITION = 512
HRTF_SOURCES = [-30.0, 30.0, -110.0, 110.0, 0.0]   # FL, FR, side L, side R, C
HRTF_LEAD = 12.0
ROOM = (5.0, 4.0, 2.6)
LISTENER = (2.5, 2.0, 1.2)
SOURCE_DISTANCE = 2.0
WALL_FACTOR = 0.5
WALL_LOSS_POLE = 0.35
HRTF_FL_LEFT_ENERGY = 1.0


def hrtf_filter(azimuth, ear):
    base = HRTF_LEAD - nearest_ear_delay(azimuth, HRTF_FS)
    h = [0.0] * HRTF_TAPS
    add_into(h, ear_response(azimuth, ear, base, HRTF_FS), 0, 1.0)
    source = (LISTENER[0] + SOURCE_DISTANCE * math.sin(math.radians(azimuth)),
              LISTENER[1] + SOURCE_DISTANCE * math.cos(math.radians(azimuth)), LISTENER[2])
    for distance, image_azimuth in first_order_images(ROOM, LISTENER, source):
        extra = (distance - SOURCE_DISTANCE) / 343.0 * HRTF_FS
        reflection = one_pole_loss(ear_response(image_azimuth, ear, base + extra, HRTF_FS), WALL_LOSS_POLE)
        add_into(h, reflection, 0, WALL_FACTOR * SOURCE_DISTANCE / distance)
    hann_fade_out(h, 64)
    return h


def hrtf_filters():
    filters = [hrtf_filter(az, ear) for az in HRTF_SOURCES for ear in (0, 1)]
    scale = math.sqrt(HRTF_FL_LEFT_ENERGY / energy(filters[0]))
    return [[v * scale for v in f] for f in filters]


def partition_spectrum(taps):
    padded = [complex(v) for v in taps] + [0j] * HRTF_PARTITION
    spectrum = fft(padded)[:HRTF_PARTITION + 1]
    out = []
    for z in spectrum:
        out += [z.real, z.imag]
    return out


# ---- speaker surround engine ------------------------------------------------------

XT_FS = 48000.0
XT_TAPS = 32
XT_FRONT = 30.0
XT_SURROUND = 110.0
XT_SPEAKERS = 15.0
XT_DESIGN = 256
XT_DELAY = 20


def short_filter(azimuth, ear, lead, taps, fs):
    base = lead - nearest_ear_delay(azimuth, fs)
    h = [0.0] * taps
    add_into(h, ear_response(azimuth, ear, base, fs, 'lagrange', taps), 0, 1.0)
    hann_fade_out(h, 4)
    return h


def ear_filters():
    return [short_filter(-XT_FRONT, 0, 1.0, XT_TAPS, XT_FS), short_filter(-XT_FRONT, 1, 1.0, XT_TAPS, XT_FS),
            short_filter(-XT_SURROUND, 0, 1.0, XT_TAPS, XT_FS), short_filter(-XT_SURROUND, 1, 1.0, XT_TAPS, XT_FS)]


def plant(n):
    hi = [0.0] * n
    hc = [0.0] * n
    add_into(hi, ear_response(-XT_SPEAKERS, 0, 0.0, XT_FS, 'lagrange', 128), 0, 1.0)
    add_into(hc, ear_response(-XT_SPEAKERS, 1, 0.0, XT_FS, 'lagrange', 128), 0, 1.0)
    return fft([complex(v) for v in hi]), fft([complex(v) for v in hc])


def canceller():
    n = XT_DESIGN
    hi, hc = plant(n)
    filters = []
    for sign in (1, -1):
        spectrum = []
        for k in range(n):
            f = min(k, n - k) * XT_FS / n
            beta = 0.05 if 500 <= f <= 6000 else 1.0
            p = hi[k] + sign * hc[k]
            w = 2 * math.pi * k / n
            spectrum.append(p.conjugate() / (abs(p) ** 2 + beta) * complex(math.cos(w * XT_DELAY),
                                                                            -math.sin(w * XT_DELAY)))
        taps = [v.real for v in ifft(spectrum)][:XT_TAPS]
        for i in range(4):
            taps[XT_TAPS - 1 - i] *= 0.5 * (1 - math.cos(math.pi * (i + 0.5) / 4))
        filters.append(taps)
    s, d = filters
    return [(a + b) / 2 for a, b in zip(s, d)], [(a - b) / 2 for a, b in zip(s, d)]


# ---- multi-tap headphone processor -------------------------------------------------

DH_T60 = 0.3157
DH_LINES_48K = [599.5, 871.5, 778.5, 1032.5]
# Sections: front left, front right, surround right, surround left, so
# that each side's two lines (599.5 + 1032.5 on the left, 871.5 + 778.5 on
# the right) hold about the same length of the room.
DH_AZIMUTHS = [-30.0, 30.0, 110.0, -110.0]
# rate, set, delay-line length, taps per reflection, binaural segment length
DH_SETS = [(48000, 0, 3588, 2, 32), (44100, 1, 3307, 2, 30), (32000, 2, 2408, 3, 22),
           (96000, 16, 7155, 4, 64), (88200, 17, 6595, 4, 58)]
# The system's quoted first reflection groups: set -> [(delay, taps), ...].
DH_QUOTED = {0: [(599, [0.38037, 0.38037]), (871, [0.33606, 0.33606])],
             1: [(550, [0.50726, 0.2536])],
             2: [(399, [0.62976, 0.14484, -0.013855])],
             16: [(1199, [0.22711, 0.20441, 0.22711, 0.10217])]}
# Section k mixes inputs (LF, RF, C, LS, RS, LB, RB) a and b.
DH_SECTION_INPUTS = [(0, 2), (1, 2), (4, 6), (3, 5)]
DH_INPUT_GAINS = [1.0, 0.70710678, 1.0, 0.70710678, 1.0, 1.0, 1.0, 1.0]
DH_SECTION_TAPS = [(0.05, 0.02), (0.05, 0.02), (0.04, 0.03), (0.04, 0.03)]
# Householder reflection I - 2/4 (1 1^T): orthogonal, and unchanged by the
# exchange of left and right (lines 0 <-> 1, 2 <-> 3), so a centred source
# feeds both sides of the room alike.
DH_FEEDBACK = [[0.5 if i == j else -0.5 for j in range(4)] for i in range(4)]
DH_FEEDBACK_DELAY_MS = 5.0
DH_LATE_WEIGHT = 0.5
DH_OUTPUT_GAIN = 0.4


def lagrange(order, x):
    out = []
    for k in range(order + 1):
        c = 1.0
        for m in range(order + 1):
            if m != k:
                c *= (x - m) / (k - m)
        out.append(c)
    return out


def reflection_group(length, taps, rate):
    """(first tap's delay, taps) of a loop of `length` samples: the loop's
    decay gain spread over `taps` interpolating taps."""
    gain = 10 ** (-3.0 * length / (DH_T60 * rate))
    if taps == 4:
        start = int(math.floor(length)) - 1
        kernel = lagrange(3, length - start)
    else:
        start = int(math.floor(length))
        kernel = lagrange(taps - 1, length - start)
    return start, [gain * v for v in kernel]


def dh_set(rate, set_id, line_length, taps, segment):
    groups = [reflection_group(d * rate / 48000.0, taps, rate) for d in DH_LINES_48K]
    for k, quoted in enumerate(DH_QUOTED.get(set_id, [])):
        groups[k] = quoted
    positions = [0]
    for delay, kernel in groups[:3]:
        positions.append(positions[-1] + delay + len(kernel))
    assert positions[3] + groups[3][0] + len(groups[3][1]) <= line_length
    half = rate / 2.0
    feed = int(round(DH_FEEDBACK_DELAY_MS * rate / 1000.0))
    writes = [p + feed for p in positions]
    segments = []   # (start, left taps, right taps)
    for k, az in enumerate(DH_AZIMUTHS):
        pair = [[0.5 * DH_OUTPUT_GAIN * v for v in short_filter(az, ear, 1.0, segment, half)] for ear in (0, 1)]
        segments.append((positions[k], pair[0], pair[1]))
        segments.append((writes[k], [DH_LATE_WEIGHT * v for v in pair[0]], [DH_LATE_WEIGHT * v for v in pair[1]]))
    for k in range(4):
        assert writes[k] + 2 * segment <= positions[k] + groups[k][0]
    return {'rate': rate, 'set': set_id, 'length': line_length, 'taps': taps, 'groups': groups,
            'positions': positions, 'writes': writes, 'segments': segments}


def dh_record(s):
    """The set as the processor reads it (DolbyHeadphoneV2.h gives the order)."""
    r = []
    for delay, kernel in s['groups']:
        r += [float(delay)] + kernel
    for a, b in DH_SECTION_INPUTS:
        r += [DH_INPUT_GAINS[a], DH_INPUT_GAINS[b]]
    for k in range(4):
        r += [DH_SECTION_TAPS[k][0], DH_SECTION_TAPS[k][1], float(s['positions'][k])]
    for start, left, right in s['segments']:
        r += [float(start), float(len(left))] + left + right
    for row in DH_FEEDBACK:
        r += row
    w = s['writes']
    r += [float(w[0])] + [float(w[k] - w[k - 1]) for k in range(1, 4)]
    return r


def dh_simulate(s, source, frames):
    """The processor's response (left, right) to a unit impulse on input
    `source` (0 LF, 1 RF, 2 C, 3 LS, 4 RS, 5 LB, 6 RB), in floats without
    the output clamp."""
    length = s['length']
    line = [0.0] * length
    w = 0
    p = s['positions']
    left, right = [], []
    writes = s['writes']
    for n in range(frames):
        w = (w + 1) % length
        at = lambda d: line[(w - d) % length]
        r = [sum(t * at(p[k] + delay + i) for i, t in enumerate(kernel))
             for k, (delay, kernel) in enumerate(s['groups'])]
        inputs = [0.0] * 7
        if n == 0:
            inputs[source] = 1.0
        state = []
        for k, (a, b) in enumerate(DH_SECTION_INPUTS):
            m = DH_INPUT_GAINS[a] * inputs[a] + DH_INPUT_GAINS[b] * inputs[b]
            v = m + DH_SECTION_TAPS[k][0] * at(p[k] + 4) + DH_SECTION_TAPS[k][1] * at(p[k] + 5)
            line[(w - p[k]) % length] = 2.0 * v
            state.append(v + r[k])
        out = [0.0, 0.0]
        for start, left_taps, right_taps in s['segments']:
            for ear, h in ((0, left_taps), (1, right_taps)):
                out[ear] += sum(t * at(start + 2 * i) for i, t in enumerate(h))
        left.append(out[0])
        right.append(out[1])
        for j, row in enumerate(DH_FEEDBACK):
            line[(w - writes[j]) % length] += sum(m * x for m, x in zip(row, state))
    return left, right


# ---- harmonizer low-pass ---------------------------------------------------------

LP4_FS = 48000.0
LP4_NUMERATOR_B0 = 2.34867e-8


def butterworth_sections(fc, fs):
    """Two biquads (b0, b1, b2, 1, a1, a2) of a fourth-order Butterworth low-pass."""
    k = math.tan(math.pi * fc / fs)
    sections = []
    for q in (1.0 / (2 * math.cos(math.pi / 8)), 1.0 / (2 * math.cos(3 * math.pi / 8))):
        d = 1 + k / q + k * k
        sections.append([k * k / d, 2 * k * k / d, k * k / d, 1.0, 2 * (k * k - 1) / d, (1 - k / q + k * k) / d])
    return sections


def harmonizer_cutoff():
    lo, hi = 1.0, 1000.0
    for _ in range(200):
        mid = (lo + hi) / 2
        s = butterworth_sections(mid, LP4_FS)
        if s[0][0] * s[1][0] < LP4_NUMERATOR_B0:
            lo = mid
        else:
            hi = mid
    return lo


def sections_response_db(sections, f, fs):
    z = complex(math.cos(2 * math.pi * f / fs), -math.sin(2 * math.pi * f / fs))
    h = 1.0
    for c in sections:
        h *= (c[0] + c[1] * z + c[2] * z * z) / (c[3] + c[4] * z + c[5] * z * z)
    return 20 * math.log10(abs(h))


# ---- checks -----------------------------------------------------------------------

def onset(h):
    peak = max(abs(v) for v in h)
    return next(i for i, v in enumerate(h) if abs(v) > 0.1 * peak)


def band_level(h, f, fs):
    z = sum(t * complex(math.cos(2 * math.pi * f / fs * k), -math.sin(2 * math.pi * f / fs * k))
            for k, t in enumerate(h))
    return 20 * math.log10(abs(z) + 1e-30)


def check():
    names = ['FL', 'FR', 'side L', 'side R', 'C']
    hrtf = hrtf_filters()
    for i, name in enumerate(names):
        l, r = hrtf[2 * i], hrtf[2 * i + 1]
        print('hrtf %-6s: onset L %d R %d (ITD %+.2f ms), level L-R %+.1f dB at 500 Hz, %+.1f dB at 4 kHz, '
              'energy L %.2f R %.2f' % (name, onset(l), onset(r), (onset(r) - onset(l)) / HRTF_FS * 1000,
                                       band_level(l[:64], 500, HRTF_FS) - band_level(r[:64], 500, HRTF_FS),
                                       band_level(l[:64], 4000, HRTF_FS) - band_level(r[:64], 4000, HRTF_FS),
                                       energy(l), energy(r)))
    ears = ear_filters()
    for name, h in zip(['front ipsi', 'front contra', 'surround ipsi', 'surround contra'], ears):
        print('ear filter %-15s: onset %d, DC %+.2f dB, 4 kHz %+.2f dB' % (
            name, onset(h), band_level(h, 1, XT_FS), band_level(h, 4000, XT_FS)))
    direct, cross = canceller()
    n = XT_DESIGN
    hi, hc = plant(n)
    d = fft([complex(v) for v in direct + [0.0] * (n - XT_TAPS)])
    c = fft([complex(v) for v in cross + [0.0] * (n - XT_TAPS)])
    worst, best = 1e9, -1e9
    for k in range(1, n // 2):
        f = k * XT_FS / n
        if 700 <= f <= 4000:
            wanted = abs(hi[k] * d[k] + hc[k] * c[k])
            leak = abs(hc[k] * d[k] + hi[k] * c[k])
            sep = 20 * math.log10(wanted / leak)
            worst, best = min(worst, sep), max(best, sep)
    plain = min(20 * math.log10(abs(hi[k]) / abs(hc[k])) for k in range(1, n // 2) if 700 <= k * XT_FS / n <= 4000)
    print('canceller: separation %.1f..%.1f dB over 700 Hz..4 kHz (the plant alone: at least %.1f dB)'
          % (worst, best, plain))
    for row in DH_SETS:
        s = dh_set(*row)
        print('dh set %d (%d Hz): line %d of %d, positions %s, loop gains %s' % (
            s['set'], s['rate'], s['positions'][3] + s['groups'][3][0] + s['taps'], s['length'], s['positions'],
            ', '.join('%.4f' % sum(k) for _, k in s['groups'])))
    fc = harmonizer_cutoff()
    sections = butterworth_sections(fc, LP4_FS)
    print('harmonizer low-pass: %.1f Hz, %s' % (fc, ', '.join('%+.2f dB at %d Hz' % (
        sections_response_db(sections, f, LP4_FS), f) for f in (20, 100, fc, 400, 1000))))
    s = dh_set(*DH_SETS[0])
    frames = int(1.2 * s['rate'])
    left, right = dh_simulate(s, 0, frames)
    direct_span = int(0.003 * s['rate'])
    e_direct = energy(left[:direct_span]) + energy(right[:direct_span])
    e_late = energy(left[direct_span:]) + energy(right[direct_span:])
    tail = energy(left[frames - 4800:]) + energy(right[frames - 4800:])
    print('dh set 0, front left impulse: left-right level %+.1f dB over the first 3 ms, direct to reverberant '
          '%+.1f dB, the last 0.1 s of 1.2 s %.1f dB below the whole' % (
              10 * math.log10(energy(left[:direct_span]) / energy(right[:direct_span])),
              10 * math.log10(e_direct / e_late), 10 * math.log10((e_direct + e_late) / tail)))


# ---- output -----------------------------------------------------------------------

def fmt(v):
    t = '%.9g' % v
    return (t if ('.' in t or 'e' in t or 'inf' in t) else t + '.0') + 'f'


def float_rows(values, per_line, indent):
    return [indent + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',' for i in range(0, len(values), per_line)]


def write():
    lines = ['// Head-related filters of the headphone surround engine (CHrtfConvolver):',
             '// tools/design_virtualiser_tables.py designs them from a spherical-head',
             '// model and first-order room reflections (the method is described there).',
             '// Generated: do not edit.', '#include "HrtfTables.h"', '',
             'const float g_HrtfTables[kHrtfTables][kHrtfPartitions][kHrtfPartitionFloats] = {']
    for f in hrtf_filters():
        lines.append('    {')
        for p in range(2):
            lines.append('        {')
            lines += float_rows(partition_spectrum(f[p * HRTF_PARTITION:(p + 1) * HRTF_PARTITION]), 6, '            ')
            lines.append('        },')
        lines.append('    },')
    lines += ['};', '']
    with open(os.path.join(HERE, 'HrtfTables.cpp'), 'w') as out:
        out.write('\n'.join(lines))

    direct, cross = canceller()
    lines = ['// Ear filters and crosstalk canceller of the speaker surround engine',
             '// (CCrosstalkVirtualizer): tools/design_virtualiser_tables.py designs them',
             '// from a spherical-head model. Generated: do not edit.', '#include "CrosstalkVirtualizer.h"', '',
             'namespace surround {', '', 'const float g_CrosstalkEarFilters[kCrosstalkEarFilters][kCrosstalkTaps] = {']
    for h in ear_filters():
        lines.append('    {')
        lines += float_rows(h, 8, '        ')
        lines.append('    },')
    lines += ['};', '', 'const float g_CrosstalkCancellerMasters[2][kCrosstalkTaps] = {']
    for h in (direct, cross):
        lines.append('    {')
        lines += float_rows(h, 8, '        ')
        lines.append('    },')
    lines += ['};', '', '}  // namespace surround', '']
    with open(os.path.join(HERE, 'CrosstalkTables.cpp'), 'w') as out:
        out.write('\n'.join(lines))

    lines = ['// The bass harmonizer\'s fourth-order low-pass as two second-order sections:',
             '// tools/design_virtualiser_tables.py designs it (a Butterworth low-pass;',
             '// why not the direct form is told there). Generated: do not edit.', '#include "BlockIirFilter.h"', '',
             'const float g_HarmonizerLowPassSections[2][6] = {']
    for c in butterworth_sections(harmonizer_cutoff(), LP4_FS):
        lines.append('    {' + ', '.join(fmt(v) for v in c) + '},')
    lines += ['};', '']
    with open(os.path.join(HERE, 'HarmonizerLowPass.cpp'), 'w') as out:
        out.write('\n'.join(lines))

    lines = ['// Coefficient sets of the multi-tap headphone processor (CDolbyHeadphoneV2):',
             '// tools/design_virtualiser_tables.py designs them (spherical-head binaural',
             '// segments, a four-line feedback delay network); the record layout is in',
             '// DolbyHeadphoneV2.h. Generated: do not edit.', '#include "DolbyHeadphoneV2.h"', '',
             'namespace {', '']
    rows = []
    for row in DH_SETS:
        s = dh_set(*row)
        record = dh_record(s)
        name = 'kSet%d' % s['set']
        lines.append('const float %s[%d] = {' % (name, len(record)))
        lines += float_rows(record, 6, '    ')
        lines += ['};', '']
        rows.append('    {%d, %d, %d, %d, %s, %d},' % (s['rate'], s['set'], s['length'], s['taps'], name, len(record)))
    lines += ['}  // namespace', '', 'const DOLBY_HEADPHONE_SET g_DolbyHeadphoneSets[kDolbyHeadphoneSets] = {']
    lines += rows
    lines += ['};', '']
    with open(os.path.join(HERE, 'DolbyHeadphoneV2Sets.cpp'), 'w') as out:
        out.write('\n'.join(lines))


if __name__ == '__main__':
    if '--check' in sys.argv:
        check()
    else:
        write()
