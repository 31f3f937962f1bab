#!/usr/bin/env python3
"""Decodes an equaliser user-profiles file with Python's struct module:
records of {uint32 LE name length 1..255, that many UTF-16LE units, ten
float32 LE gains}, names in order and each once. With --expect it also
checks the fixture's two profiles ("Zed" flat, then "club" 1..10 dB).
Usage: check_eq_profiles.py FILE [--expect]"""
import math
import struct
import sys


def decode(data):
    profiles, offset = [], 0
    while offset < len(data):
        (length,) = struct.unpack_from("<I", data, offset)
        assert 1 <= length <= 255, f"length {length} at {offset}"
        offset += 4
        name = data[offset:offset + 2 * length].decode("utf-16-le")
        offset += 2 * length
        gains = struct.unpack_from("<10f", data, offset)
        offset += 40
        assert all(math.isfinite(g) for g in gains), name
        profiles.append((name, gains))
    assert offset == len(data), "a record cut by the end"
    names = [n for n, _ in profiles]
    assert names == sorted(names) and len(set(names)) == len(names), names
    return profiles


def main(path, expect):
    profiles = decode(open(path, "rb").read())
    if expect:
        assert profiles == [("Zed", (0.0,) * 10), ("club", tuple(float(g) for g in range(1, 11)))], profiles
    print(f"{path}: {len(profiles)} profiles")


if __name__ == "__main__":
    main(sys.argv[1], "--expect" in sys.argv[2:])
