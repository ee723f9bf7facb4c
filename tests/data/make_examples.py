#!/usr/bin/env python3
"""Writes the synthetic example files of the chart tests and screenshots (run from this folder)."""
import cmath
import math
import zipfile

Z0 = 50.0


def abcd_series(z):
    return ((1, z), (0, 1))


def abcd_shunt(y):
    return ((1, 0), (y, 1))


def mul(a, b):
    return ((a[0][0] * b[0][0] + a[0][1] * b[1][0], a[0][0] * b[0][1] + a[0][1] * b[1][1]),
            (a[1][0] * b[0][0] + a[1][1] * b[1][0], a[1][0] * b[0][1] + a[1][1] * b[1][1]))


def s_from_abcd(m):
    (a, b), (c, d) = m
    den = a + b / Z0 + c * Z0 + d
    s11 = (a + b / Z0 - c * Z0 - d) / den
    s21 = 2 / den
    s12 = 2 * (a * d - b * c) / den
    s22 = (-a + b / Z0 - c * Z0 + d) / den
    return s11, s21, s12, s22


def bandpass(f_hz, f0, bw, q=300.0):
    """Third-order Chebyshev (0.5 dB) band-pass: series, shunt, series resonators with finite Q."""
    g = (1.5963, 1.0967, 1.5963)
    w = 2 * math.pi * f_hz
    w0 = 2 * math.pi * f0
    fbw = bw / f0
    m = ((1, 0), (0, 1))
    for i, gi in enumerate(g):
        if i % 2 == 0:  # series LC
            L = gi * Z0 / (w0 * fbw)
            C = fbw / (w0 * gi * Z0)
            z = 1j * w * L + 1 / (1j * w * C) + w0 * L / q
            m = mul(m, abcd_series(z))
        else:  # shunt LC
            C = gi / (w0 * fbw * Z0)
            L = fbw * Z0 / (w0 * gi)
            y = 1j * w * C + 1 / (1j * w * L) + w0 * C / q
            m = mul(m, abcd_shunt(y))
    # 15 cm of line on each side gives the phase a realistic slope.
    tl = cmath.exp(-1j * w * 0.3 / 3e8)
    s11, s21, s12, s22 = s_from_abcd(m)
    return s11 * tl, s21 * tl, s12 * tl, s22 * tl


def db_angle(s):
    mag = abs(s)
    return (20 * math.log10(mag) if mag > 0 else -300.0), math.degrees(cmath.phase(s))


def write_s2p(path_or_buf, f0, bw, start, stop, n, comment):
    lines = [f"! {comment}", "! Synthetic third-order band-pass filter", "# GHz S DB R 50"]
    for i in range(n):
        f = start + (stop - start) * i / (n - 1)
        s11, s21, s12, s22 = bandpass(f * 1e9, f0, bw)
        vals = []
        for s in (s11, s21, s12, s22):
            vals.extend(db_angle(s))
        lines.append(f"{f:.6f} " + " ".join(f"{v:.6f}" for v in vals))
    return "\n".join(lines) + "\n"


def antenna_s1p():
    """A monopole near 900 MHz: a series RLC resonance in front of a short line."""
    lines = ["! Synthetic 900 MHz antenna", "# MHz S MA R 50"]
    f0, r, q = 915e6, 42.0, 12.0
    L = q * r / (2 * math.pi * f0)
    C = 1 / ((2 * math.pi * f0) ** 2 * L)
    for i in range(401):
        f = 600e6 + 600e6 * i / 400
        w = 2 * math.pi * f
        z = r + 1j * w * L + 1 / (1j * w * C)
        g = (z - Z0) / (z + Z0) * cmath.exp(-2j * w * 0.05 / 3e8)
        lines.append(f"{f / 1e6:.3f} {abs(g):.6f} {math.degrees(cmath.phase(g)):.4f}")
    return "\n".join(lines) + "\n"


def hybrid_s4p():
    """A 3 dB branch-line hybrid centred at 2 GHz, with a little mismatch away from centre (RI, Hz)."""
    lines = ["! Synthetic 2 GHz branch-line hybrid", "# Hz S RI R 50"]
    for i in range(201):
        f = 1.0e9 + 2.0e9 * i / 200
        x = (f - 2e9) / 2e9
        theta = -math.pi / 2 * f / 2e9
        refl = 0.02 + 0.6 * x * x
        thru = math.sqrt(max(0.0, 0.5 - refl * refl / 2))
        iso = 0.01 + 0.5 * x * x
        p = cmath.exp(1j * theta)
        s = [[refl * p * p, thru * p * 1j * -1, thru * p * p * -1, iso * p],
             [thru * p * -1j, refl * p * p, iso * p, thru * p * p * -1],
             [thru * p * p * -1, iso * p, refl * p * p, thru * p * -1j],
             [iso * p, thru * p * p * -1, thru * p * -1j, refl * p * p]]
        vals = []
        for row in s:
            for v in row:
                vals += [v.real, v.imag]
        rows = [vals[k:k + 8] for k in range(0, 32, 8)]
        lines.append(f"{f:.0f} " + " ".join(f"{v:.7f}" for v in rows[0]))
        for r in rows[1:]:
            lines.append("  " + " ".join(f"{v:.7f}" for v in r))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    with open("bpf_2g4.s2p", "w") as f:
        f.write(write_s2p(None, 2.4e9, 0.2e9, 1.8, 3.0, 601, "2.4 GHz band-pass"))
    with open("antenna_900m.s1p", "w") as f:
        f.write(antenna_s1p())
    with open("hybrid_2g.s4p", "w") as f:
        f.write(hybrid_s4p())
    with zipfile.ZipFile("filter_bank.zip", "w", zipfile.ZIP_DEFLATED) as z:
        # Entries carry a fixed date, so that writing the archive again leaves the same bytes.
        def entry(name, text):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text)

        entry("filters/bpf_2g2.s2p", write_s2p(None, 2.2e9, 0.15e9, 1.8, 3.0, 401, "2.2 GHz band-pass"))
        entry("filters/bpf_2g5.s2p", write_s2p(None, 2.5e9, 0.15e9, 1.8, 3.0, 401, "2.5 GHz band-pass"))
        entry("filters/bpf_2g8.s2p", write_s2p(None, 2.8e9, 0.15e9, 1.8, 3.0, 401, "2.8 GHz band-pass"))
        entry("readme.txt", "Three synthetic band-pass filters.\n")
