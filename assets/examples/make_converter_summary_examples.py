#!/usr/bin/env python3
"""Writes the four duplexer files of the converter's summary-table example (run from this folder).

Each is a simulated three-port duplexer: port 1 the antenna, port 2 the transmit (uplink) filter and
port 3 the receive (downlink) filter. Each filter is a Chebyshev band-pass of its own order, ripple
and loss whose pass band covers the band's segment with a small margin; the antenna match follows
from what the two filters pass, and the isolation between ports 2 and 3 is the product of both
filters' responses. The files are:
  B71_Dux_P.s3p  band 71 (UL 663-698 MHz, DL 617-652 MHz), 1.6 dB loss
  B71_Dux_B.S3P  band 71, a lossier part (2.4 dB) with more ripple
  B7_Dux_um.s3p  band 7  (UL 2500-2570 MHz, DL 2620-2690 MHz)
  B21_Dux_A.S3P  band 21 (UL 1447.9-1462.9 MHz, DL 1495.9-1510.9 MHz)
"""
import cmath
import math


def cheby(f, lo, hi, order, ripple_db):
    """Complex response of a Chebyshev band-pass (lossless) at f, pass band lo..hi, all in MHz."""
    f0 = math.sqrt(lo * hi)
    fbw = (hi - lo) / f0
    x = (f / f0 - f0 / f) / fbw
    eps = math.sqrt(10 ** (ripple_db / 10) - 1)
    if abs(x) <= 1:
        t = math.cos(order * math.acos(x))
    else:
        t = math.cosh(order * math.acosh(abs(x))) * (1 if x > 0 or order % 2 == 0 else -1)
    # A real filter's rejection ends somewhere: here at 70 dB.
    mag = max(1 / math.sqrt(1 + (eps * t) ** 2), 10 ** (-70 / 20))
    # A smooth group delay through the pass band, growing with the order.
    phase = -order * math.atan(x) - 2 * math.pi * f * 1e-3 * 0.8
    return cmath.rect(mag, phase)


def duplexer(f, ul, dl, tx_loss_db, rx_loss_db, order, ripple_db):
    """S-parameters at f Hz; the band edges ul and dl are in MHz."""
    fm = f / 1e6
    margin_ul = 0.08 * (ul[1] - ul[0])
    margin_dl = 0.08 * (dl[1] - dl[0])
    tx0 = cheby(fm, ul[0] - margin_ul, ul[1] + margin_ul, order, ripple_db)
    rx0 = cheby(fm, dl[0] - margin_dl, dl[1] + margin_dl, order, ripple_db)
    tx = tx0 * 10 ** (-tx_loss_db / 20)
    rx = rx0 * 10 ** (-rx_loss_db / 20)

    # The match follows the lossless filters: what they would not pass is reflected; the loss of a
    # real part is dissipated, not reflected.
    def refl(*passed):
        p = sum(abs(z) ** 2 for z in passed)
        return cmath.rect(math.sqrt(max(1 - p, 0.0) * (1 - 1e-4) + 1e-4), -math.pi * f / 1.7e9)

    s11 = refl(tx0, rx0)
    s22 = refl(tx0)
    s33 = refl(rx0)
    iso = tx * rx * 0.05
    # Rows of the three-port: S(i,j) for i, j = 1..3; the network is reciprocal.
    return [[s11, tx, rx], [tx, s22, iso], [rx, iso, s33]]


def write(name, title, start_mhz, stop_mhz, points, unit, fmt, **kw):
    scale = {"MHZ": 1e6, "HZ": 1.0}[unit]
    lines = [f"! {title}", "! Simulated three-port duplexer: port 1 antenna, port 2 Tx, port 3 Rx",
             "! Made by make_converter_summary_examples.py", f"# {unit} S {fmt} R 50"]
    for k in range(points):
        f = (start_mhz + (stop_mhz - start_mhz) * k / (points - 1)) * 1e6
        s = duplexer(f, **kw)
        row_texts = []
        for i in range(3):
            pairs = []
            for j in range(3):
                z = s[i][j]
                if fmt == "DB":
                    pairs.append(f"{20 * math.log10(max(abs(z), 1e-12)):.6f} {math.degrees(cmath.phase(z)):.4f}")
                else:
                    pairs.append(f"{z.real:.9f} {z.imag:.9f}")
            row_texts.append(" ".join(pairs))
        freq = f"{f / scale:.6f}" if unit == "MHZ" else f"{f:.0f}"
        lines.append(freq + " " + row_texts[0])
        lines.extend("  " + r for r in row_texts[1:])
    with open(name, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    b71 = dict(ul=(663.0, 698.0), dl=(617.0, 652.0))
    write("B71_Dux_P.s3p", "Band 71 duplexer, part P", 500, 900, 801, "MHZ", "DB",
          tx_loss_db=1.6, rx_loss_db=1.8, order=7, ripple_db=0.2, **b71)
    write("B71_Dux_B.S3P", "Band 71 duplexer, part B", 500, 900, 801, "HZ", "RI",
          tx_loss_db=2.4, rx_loss_db=2.6, order=6, ripple_db=0.5, **b71)
    write("B7_Dux_um.s3p", "Band 7 duplexer", 2300, 2900, 601, "MHZ", "DB",
          ul=(2500.0, 2570.0), dl=(2620.0, 2690.0), tx_loss_db=1.9, rx_loss_db=2.1, order=8, ripple_db=0.3)
    write("B21_Dux_A.S3P", "Band 21 duplexer", 1350, 1600, 501, "HZ", "RI",
          ul=(1447.9, 1462.9), dl=(1495.9, 1510.9), tx_loss_db=2.2, rx_loss_db=2.5, order=6, ripple_db=0.3)


if __name__ == "__main__":
    main()
