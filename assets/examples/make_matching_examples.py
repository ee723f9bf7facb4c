#!/usr/bin/env python3
"""Writes the three matching example files installed with Korvex.

Each file is the simulated response of a small circuit model with realistic losses, not a
measurement:

  ANT_858_928.S1P  a low-band antenna, resonant inside 858-928 MHz, fed through a short lossy coax
  1610_2690.S2P    an RF line for 1610-2690 MHz whose 35-ohm trace, launches and pad make it mismatched
  WiFi_BPF.s2p     a third-order 2.4 GHz WiFi band-pass with finite-Q resonators and lead inductance

Run it from any folder: python3 make_matching_examples.py (standard library only). The output is
deterministic, so running it again reproduces the committed files byte for byte.
"""
import cmath
import math
import os

Z0 = 50.0
C0 = 299792458.0
HERE = os.path.dirname(os.path.abspath(__file__))


# --- two-port algebra on ABCD matrices -------------------------------------------------------

def mul(a, b):
    return ((a[0][0] * b[0][0] + a[0][1] * b[1][0], a[0][0] * b[0][1] + a[0][1] * b[1][1]),
            (a[1][0] * b[0][0] + a[1][1] * b[1][0], a[1][0] * b[0][1] + a[1][1] * b[1][1]))


def cascade(*stages):
    m = ((1, 0), (0, 1))
    for s in stages:
        m = mul(m, s)
    return m


def series(z):
    return ((1, z), (0, 1))


def shunt(y):
    return ((1, 0), (y, 1))


def line(zc, length_m, eps_eff, f_hz, db_per_m):
    """A uniform line; the loss is given in dB per metre at this frequency."""
    alpha = db_per_m / (20 * math.log10(math.e))
    beta = 2 * math.pi * f_hz * math.sqrt(eps_eff) / C0
    g = complex(alpha, beta) * length_m
    return ((cmath.cosh(g), zc * cmath.sinh(g)), (cmath.sinh(g) / zc, cmath.cosh(g)))


def s_of(m):
    (a, b), (c, d) = m
    den = a + b / Z0 + c * Z0 + d
    return ((a + b / Z0 - c * Z0 - d) / den,   # S11
            2 / den,                           # S21
            2 * (a * d - b * c) / den,         # S12
            (-a + b / Z0 - c * Z0 + d) / den)  # S22


def gamma(z):
    return (z - Z0) / (z + Z0)


# --- the three devices ---------------------------------------------------------------------

def antenna_s11(f):
    """Series-resonant radiator (radiation resistance rising with f squared, ohmic loss), a pad
    capacitance at the feed point and 45 mm of thin coax between the feed and the connector."""
    f0 = 845e6  # the radiator alone; the pad capacitance moves the dip up to about 895 MHz
    w = 2 * math.pi * f
    r_rad = 19.0 * (f / f0) ** 2
    r_loss = 2.5 * math.sqrt(f / f0)
    q = 5.5  # of the radiator alone, at resonance
    x = q * (19.0 + 2.5) * (f / f0 - f0 / f)
    z_rad = complex(r_rad + r_loss, x)
    y_feed = 1 / z_rad + 1j * w * 0.45e-12
    coax_db_per_m = 1.1 * math.sqrt(f / 1e9) + 0.15 * (f / 1e9)
    m = cascade(line(50.0, 0.045, 2.05, f, coax_db_per_m))
    (a, b), (c, d) = m
    z_in = (a / y_feed + b) / (c / y_feed + d)
    return gamma(z_in)


def rf_line_s(f):
    """Connector launch, 28 mm of 35-ohm microstrip, an ESD pad, 22 mm more, and the far launch."""
    w = 2 * math.pi * f
    ghz = f / 1e9
    trace_db_per_m = 4.5 * math.sqrt(ghz) + 3.2 * ghz  # conductor and dielectric loss
    launch = cascade(series(1j * w * 0.55e-9), shunt(1j * w * 0.35e-12))
    pad = shunt(1j * w * 1.1e-12 + w * 1.1e-12 * 0.02)  # the ESD part's capacitance and its loss
    return s_of(cascade(launch,
                        line(35.0, 0.028, 3.25, f, trace_db_per_m),
                        pad,
                        line(35.0, 0.022, 3.25, f, trace_db_per_m),
                        series(1j * w * 0.45e-9), shunt(1j * w * 0.3e-12)))


def wifi_bpf_s(f):
    """Third-order 0.1 dB Chebyshev band-pass (series, shunt, series resonators, unloaded Q 260)
    between package leads: lead inductance and pad capacitance leave it somewhat mismatched."""
    g = (1.0316, 1.1474, 1.0316)
    f_lo, f_hi = 2.372e9, 2.512e9
    w0 = 2 * math.pi * math.sqrt(f_lo * f_hi)
    fbw = (f_hi - f_lo) / math.sqrt(f_lo * f_hi)
    qu = 260.0
    w = 2 * math.pi * f
    lead_l, pad_c = 0.6e-9, 0.6e-12
    stages = [series(1j * w * lead_l), shunt(1j * w * pad_c)]
    for i, gi in enumerate(g):
        if i % 2 == 0:
            L = gi * Z0 / (w0 * fbw)
            C = 1 / (w0 * w0 * L)
            stages.append(series(1j * w * L + 1 / (1j * w * C) + w0 * L / qu))
        else:
            C = gi / (w0 * fbw * Z0)
            L = 1 / (w0 * w0 * C)
            stages.append(shunt(1j * w * C + 1 / (1j * w * L) + w0 * C / qu))
    stages += [shunt(1j * w * pad_c), series(1j * w * lead_l)]
    # 6 mm of 50-ohm line to each reference plane.
    ghz = f / 1e9
    feed = line(50.0, 0.006, 3.3, f, 4.5 * math.sqrt(ghz) + 3.2 * ghz)
    return s_of(cascade(feed, *stages, feed))


# --- writers --------------------------------------------------------------------------------

def sweep(start_hz, stop_hz, points):
    step = (stop_hz - start_hz) / (points - 1)
    return [start_hz + i * step for i in range(points)]


def fmt(x, digits):
    text = f"{x:.{digits}f}"
    return "0." + "0" * digits if text == "-0." + "0" * digits else text


def db_deg(s):
    mag = abs(s)
    return 20 * math.log10(mag) if mag > 0 else -300.0, math.degrees(cmath.phase(s))


def write(name, header, option, rows):
    path = os.path.join(HERE, name)
    with open(path, "w", newline="\n") as out:
        for line_text in header:
            out.write("! " + line_text + "\n" if line_text else "!\n")
        out.write(option + "\n")
        for row in rows:
            out.write(row + "\n")
    print(f"{name}: {len(rows)} points")


COMMON = ["Korvex matching example, simulated from a circuit model (not a measurement).",
          "Made by make_matching_examples.py beside this file."]


def main():
    rows = []
    for f in sweep(600e6, 1200e6, 3001):
        s = antenna_s11(f)
        rows.append(f"{f:.0f} {s.real:.6f} {s.imag:.6f}")
    write("ANT_858_928.S1P",
          COMMON + ["Low-band antenna, resonant inside 858-928 MHz, with 45 mm of coax feed."],
          "# Hz S RI R 50", rows)

    rows = []
    for f in sweep(1000e6, 3500e6, 2501):
        vals = []
        for s in rf_line_s(f):
            db, deg = db_deg(s)
            vals += [fmt(db, 4), fmt(deg, 3)]
        rows.append(f"{f / 1e6:.1f} " + " ".join(vals))
    write("1610_2690.S2P",
          COMMON + ["RF line for 1610-2690 MHz: 35-ohm trace, connector launches and an ESD pad."],
          "# MHz S DB R 50", rows)

    rows = []
    for f in sweep(1900e6, 3000e6, 2201):
        vals = []
        for s in wifi_bpf_s(f):
            vals += [f"{abs(s):.6f}", fmt(math.degrees(cmath.phase(s)), 3)]
        rows.append(f"{f / 1e9:.4f} " + " ".join(vals))
    write("WiFi_BPF.s2p",
          COMMON + ["2.4 GHz WiFi band-pass (2400-2483.5 MHz), third order, unloaded Q 260."],
          "# GHz S MA R 50", rows)


if __name__ == "__main__":
    main()
