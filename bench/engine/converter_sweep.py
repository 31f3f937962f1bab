#!/usr/bin/env python3
"""The 44.1 <-> 48 kHz converters end to end: a tone sweep through
`kelvanex-sim play` (a client stream at one rate, the headset set to the
other), beside sox's `rate -v` on the same signals as the reference of what
unconstrained conversion reaches.

For each tone of 20 Hz - 20 kHz (stereo, 16-bit, -6 dBFS, 1.5 s) it prints
the tone's gain through each converter and the worst other component in
20 Hz - 20 kHz relative to the tone (image, alias or the rounding floor),
from a 4-term Blackman-Harris spectrum of 32768 output samples taken 0.3 s
in. Neither side dithers (sox -D), so both end in plain 16-bit rounding,
whose lines (of the input's rounding and the output's) are the floor both
reach, near -95 dBc.

Usage: converter_sweep.py --sim build-release/sim/host/kelvanex-sim
                          [--headset stereo_headset_uac1] [--filter HPOut00Wave]
"""
import argparse, math, os, struct, subprocess, sys, tempfile, wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "driver", "engine", "tools"))
from design_polyphase import fft  # noqa: E402

TONES = [20, 100, 1000, 5000, 10000, 14000, 15000, 16000, 17000, 18000, 19000, 20000]
SECONDS = 1.5
AMPLITUDE = 0.5
POINTS = 32768
GUARD_BINS = 8  # around the tone: its own window main lobe
AUDIBLE = (20.0, 20000.0)


def write_tone(path, rate, freq):
    n = int(rate * SECONDS)
    frames = bytearray()
    for i in range(n):
        v = int(round(AMPLITUDE * 32767 * math.sin(2 * math.pi * freq * i / rate)))
        frames += struct.pack("<hh", v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def read_left(path):
    with wave.open(path, "rb") as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        data = w.readframes(w.getnframes())
    step = width * channels
    scale = float(1 << (8 * width - 1))
    out = []
    for i in range(0, len(data) - step + 1, step):
        raw = data[i:i + width]
        if width == 3:
            raw = raw + (b"\xff" if raw[2] & 0x80 else b"\x00")
        value = int.from_bytes(raw, "little", signed=True) if width != 1 else raw[0] - 128
        out.append(value / scale)
    return rate, out


def analyse(rate, samples, freq):
    """(tone gain dB re the input amplitude, worst other component dBc)."""
    first = next((i for i, v in enumerate(samples) if abs(v) > 1e-3), 0) + int(0.3 * rate)
    x = samples[first:first + POINTS]
    if len(x) < POINTS:
        raise RuntimeError("output too short")
    c = (0.35875, 0.48829, 0.14128, 0.01168)
    window = [c[0] - c[1] * math.cos(2 * math.pi * i / POINTS) + c[2] * math.cos(4 * math.pi * i / POINTS) -
              c[3] * math.cos(6 * math.pi * i / POINTS) for i in range(POINTS)]
    spectrum = fft([v * w for v, w in zip(x, window)])
    mag = [abs(v) * 2 / sum(window) for v in spectrum[:POINTS // 2]]
    tone_bin = freq * POINTS / rate
    lo, hi = int(tone_bin) - GUARD_BINS, int(tone_bin) + GUARD_BINS + 1
    # The tone's amplitude from the energy of its main lobe (Parseval), free
    # of the window's scalloping; the spurs as peak amplitudes.
    lobe = sum(abs(v) ** 2 for v in spectrum[max(lo, 0):hi])
    tone = 2 * math.sqrt(lobe / (POINTS * sum(w * w for w in window)))
    worst = 1e-30
    for b in range(len(mag)):
        f = b * rate / POINTS
        if AUDIBLE[0] <= f <= AUDIBLE[1] and not lo <= b < hi:
            worst = max(worst, mag[b])
    return 20 * math.log10(tone / AMPLITUDE), 20 * math.log10(worst / tone)


def run(args, tmp, rate_in, rate_out):
    state = os.path.join(tmp, "state-%d" % rate_out)
    subprocess.run([args.sim, "set", "--headset", args.headset, "--filter", args.filter, "current-format",
                    "%d/2/16" % rate_out, "--state", state], check=True, stdout=subprocess.DEVNULL)
    print("\n%d -> %d Hz      ours: gain  worst         sox rate -v: gain  worst" % (rate_in, rate_out))
    for freq in TONES:
        source = os.path.join(tmp, "in.wav")
        wire = os.path.join(tmp, "wire.wav")
        reference = os.path.join(tmp, "sox.wav")
        write_tone(source, rate_in, freq)
        subprocess.run([args.sim, "play", "--headset", args.headset, "--filter", args.filter, "--in", source,
                        "--wire", wire, "--state", state], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["sox", "-D", source, "-r", str(rate_out), reference, "rate", "-v"], check=True)
        out_rate, ours = read_left(wire)
        if out_rate != rate_out:
            raise RuntimeError("the wire ran at %d Hz" % out_rate)
        g, w = analyse(out_rate, ours, freq)
        sg, sw = analyse(rate_out, read_left(reference)[1], freq)
        print("  %6d Hz tone   %7.2f dB %7.1f dBc      %7.2f dB %7.1f dBc" % (freq, g, w, sg, sw))
        sys.stdout.flush()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--sim", required=True)
    p.add_argument("--headset", default="stereo_headset_uac1")
    p.add_argument("--filter", default="HPOut00Wave")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        run(args, tmp, 44100, 48000)
        run(args, tmp, 48000, 44100)


if __name__ == "__main__":
    main()
