#!/usr/bin/env python3
"""Writes the window tests' fixtures.

assets/examples/B71_Dux_B.S3P is a small three-port duplexer model (port 1 antenna, port 2 the
uplink 663-698 MHz, port 3 the downlink 617-652 MHz) with 1.5 dB of pass-band loss and 55 dB of
isolation. It is a model, not a measurement, and only as large as the tests need.

set.zip holds a text file, a one-port in a folder and a two-port, in that order; docs.zip holds no
Touchstone file. Run it from any folder (standard library only); the output is deterministic.
"""
import cmath
import math
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def passband(f, f0, bw, order=4):
    """Butterworth-like magnitude and a phase that falls through the band."""
    x = 2 * (f - f0) / bw
    mag = 1 / math.sqrt(1 + x ** (2 * order))
    return mag * cmath.exp(-1j * (math.pi * order / 2) * math.tanh(x))


def main():
    loss = 10 ** (-1.5 / 20)
    iso = 10 ** (-55 / 20)
    lines = [
        "! Korvex window test fixture: band-71 duplexer model (not a measurement).",
        "! Made by make_shell_fixtures.py. Ports: 1 ANT, 2 TX (UL 663-698 MHz), 3 RX (DL 617-652 MHz).",
        "# MHz S MA R 50",
    ]
    for i in range(61):
        f = 600.0 + i * 2.0
        tx = loss * passband(f, 680.5, 40.0)
        rx = loss * passband(f, 634.5, 40.0)
        refl = math.sqrt(max(0.0, 1 - abs(tx) ** 2 - abs(rx) ** 2)) * 0.98
        s11 = refl * cmath.exp(1j * math.radians(-40 - 0.5 * i))
        s22 = math.sqrt(max(0.0, 1 - abs(tx) ** 2)) * 0.97 * cmath.exp(1j * math.radians(25 - 0.4 * i))
        s33 = math.sqrt(max(0.0, 1 - abs(rx) ** 2)) * 0.97 * cmath.exp(1j * math.radians(60 - 0.4 * i))
        s23 = iso * cmath.exp(1j * math.radians(90 - 0.8 * i))
        rows = [[s11, tx, rx], [tx, s22, s23], [rx, s23, s33]]
        values = [f"{f:.1f}"]
        for row in rows:
            for v in row:
                values.append(f"{abs(v):.6f} {math.degrees(cmath.phase(v)):.3f}")
        lines.append(" ".join(values))
    out = os.path.join(HERE, "assets", "examples", "B71_Dux_B.S3P")
    with open(out, "w", newline="\n") as fh:
        fh.write("\n".join(lines) + "\n")

    write_zip("set.zip", [
        ("notes.txt", "calibration notes\n"),
        ("sub/lna.s1p", "# GHz S RI R 50\n1 0.5 0\n2 0.4 0.1\n"),
        ("pa.s2p", "# MHz S DB R 50\n1000 -10 0 -1 0 -1 0 -12 0\n"),
    ])
    write_zip("docs.zip", [("readme.md", "hello\n")])


def write_zip(name, entries):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
        for entry, text in entries:
            info = zipfile.ZipInfo(entry, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)


if __name__ == "__main__":
    main()
