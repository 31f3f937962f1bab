"""A spherical-head model of the ears' responses, at any sample rate.

The model is the structural model of C. P. Brown and R. O. Duda, "A
structural model for binaural sound synthesis", IEEE Transactions on Speech
and Audio Processing 6(5), 1998: a rigid sphere of radius a = 8.75 cm, the
ears at azimuth -90 (left) and +90 (right) degrees, speed of sound
c = 343 m/s. For the angle theta between a source's direction and an ear's
axis the ear hears
  - the head shadow, a one-pole/one-zero filter
        H(s) = (1 + alpha(theta) s / (2 w0)) / (1 + s / (2 w0)),  w0 = c / a,
        alpha(theta) = (1 + amin / 2) + (1 - amin / 2) cos(theta / thetamin x 180 deg),
        amin = 0.1, thetamin = 150 deg,
    taken to discrete time by the bilinear transform;
  - the delay a/c (1 - cos theta) for theta below 90 degrees and
    a/c (1 + theta - pi/2) beyond (Woodworth's formula, made non-negative).
Fractional delays are Hann-windowed sincs of 17 taps ('sinc') or causal
third-order Lagrange interpolators ('lagrange', for short filters that must
start at tap 0).

Reflections of a shoebox room come from the image-source method of
J. B. Allen and D. A. Berkley, "Image method for efficiently simulating
small-room acoustics", JASA 65(4), 1979 (first order here).
"""
import cmath
import math

HEAD_RADIUS = 0.0875
SOUND_SPEED = 343.0


# ---- numerics ---------------------------------------------------------------

def fft(x, inverse=False):
    """Radix-2 transform of a power-of-two list of complex values (unscaled)."""
    n = len(x)
    a = list(x)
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
    sign = 1 if inverse else -1
    while size <= n:
        step = cmath.exp(sign * 2j * math.pi / size)
        for start in range(0, n, size):
            w = 1.0
            for k in range(size // 2):
                u = a[start + k]
                v = a[start + k + size // 2] * w
                a[start + k] = u + v
                a[start + k + size // 2] = u - v
                w *= step
        size *= 2
    return a


def ifft(x):
    n = len(x)
    return [v / n for v in fft(x, True)]


def convolve(a, b):
    out = [0.0] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x != 0.0:
            for j, y in enumerate(b):
                out[i + j] += x * y
    return out


def add_into(dst, src, offset, gain):
    for i, v in enumerate(src):
        t = offset + i
        if 0 <= t < len(dst):
            dst[t] += gain * v


def energy(x):
    return sum(v * v for v in x)


def hann_fade_out(x, count):
    n = len(x)
    for i in range(count):
        x[n - count + i] *= 0.5 * (1.0 + math.cos(math.pi * (i + 0.5) / count))


def response_db(taps, f, fs):
    z = sum(t * cmath.exp(-2j * math.pi * f / fs * k) for k, t in enumerate(taps))
    return 20 * math.log10(abs(z) + 1e-30)


# ---- head model -------------------------------------------------------------

def incidence(azimuth, ear):
    """Angle (radians, 0..pi) between a horizontal source direction (degrees,
    positive to the right) and the axis of ear 0 (left) or 1 (right)."""
    ear_azimuth = -90.0 if ear == 0 else 90.0
    d = abs((azimuth - ear_azimuth + 180.0) % 360.0 - 180.0)
    return math.radians(d)


def head_delay(theta):
    """Seconds after the wave passes the head's centre, plus a / c."""
    a_c = HEAD_RADIUS / SOUND_SPEED
    if theta < math.pi / 2:
        return a_c - a_c * math.cos(theta)
    return a_c + a_c * (theta - math.pi / 2)


def head_shadow(theta, n, fs):
    amin, theta_min = 0.1, math.radians(150.0)
    alpha = (1 + amin / 2) + (1 - amin / 2) * math.cos(theta / theta_min * math.pi)
    k = fs / (SOUND_SPEED / HEAD_RADIUS)  # 2 fs / (2 w0)
    b0, b1 = 1 + alpha * k, 1 - alpha * k
    a0, a1 = 1 + k, 1 - k
    h, x1, y1 = [], 0.0, 0.0
    for t in range(n):
        x = 1.0 if t == 0 else 0.0
        y = (b0 * x + b1 * x1 - a1 * y1) / a0
        h.append(y)
        x1, y1 = x, y
    return h


def fractional_delay(delay, kind):
    """Taps (from tap 0) of a delay of `delay` samples."""
    if kind == 'lagrange':
        base = int(math.floor(delay))
        frac = delay - base
        if frac < 1e-9:
            return [0.0] * base + [1.0]
        d = frac + 1.0   # order 3 over taps base - 1 .. base + 2
        coeffs = []
        for k in range(4):
            c = 1.0
            for m in range(4):
                if m != k:
                    c *= (d - m) / (k - m)
            coeffs.append(c)
        start = base - 1
        if start < 0:
            coeffs = [coeffs[0] + coeffs[1]] + coeffs[2:]
            start = 0
        return [0.0] * start + coeffs
    half = 8
    centre = int(round(delay))
    taps = [0.0] * (centre + half + 1)
    for t in range(max(0, centre - half), centre + half + 1):
        x = t - delay
        sinc = 1.0 if abs(x) < 1e-12 else math.sin(math.pi * x) / (math.pi * x)
        taps[t] = sinc * 0.5 * (1 + math.cos(math.pi * x / (half + 1)))
    return taps


def ear_response(azimuth, ear, delay_samples, fs, kind='sinc', length=192):
    """The ear's response to a plane wave from `azimuth`, delayed by
    delay_samples plus the head delay."""
    theta = incidence(azimuth, ear)
    total = delay_samples + head_delay(theta) * fs
    return convolve(fractional_delay(total, kind), head_shadow(theta, length, fs))


def nearest_ear_delay(azimuth, fs):
    return min(head_delay(incidence(azimuth, e)) for e in (0, 1)) * fs


# ---- room -------------------------------------------------------------------

def first_order_images(room, listener, source):
    """The six first-order images of `source` in a shoebox room (width x,
    depth y, height z) as (distance, azimuth in degrees) seen from
    `listener`."""
    width, depth, height = room
    sx, sy, sz = source
    lx, ly, lz = listener
    images = [(-sx, sy, sz), (2 * width - sx, sy, sz), (sx, -sy, sz), (sx, 2 * depth - sy, sz),
              (sx, sy, -sz), (sx, sy, 2 * height - sz)]
    out = []
    for ix, iy, iz in images:
        dx, dy, dz = ix - lx, iy - ly, iz - lz
        out.append((math.sqrt(dx * dx + dy * dy + dz * dz), math.degrees(math.atan2(dx, dy))))
    return out


def one_pole_loss(x, pole):
    out, y = [], 0.0
    for v in x:
        y = (1 - pole) * v + pole * y
        out.append(y)
    return out
