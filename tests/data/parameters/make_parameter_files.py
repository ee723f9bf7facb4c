#!/usr/bin/python3
"""Writes an amplifier's Y, Z, H and G parameters as Touchstone files, made by scikit-rf from its S.

The amplifier (amp.s2p, S21 +15 dB, S12 -30 dB, every value its own, two frequencies) is stated
three ways for each parameter: a version 1 file with "R 50" and one with "R 75", whose values are
normalised to R as the version 1 layout defines (Z in units of R, Y of 1/R, H11 and G22 of R, H22 and
G11 of 1/R, the rest dimensionless), and a version 2.0 file with "[Reference] 35 75", whose values
are not normalised. Each holds the parameters of the network whose S-parameters at the file's
references are those of amp.s2p, so every reader must give back amp.s2p's values. A non-reciprocal
three-port (three.s3p) is stated as Z-parameters at 20, 35 and 75 ohms (version 2.0) and as
Y-parameters normalised to R 75 (version 1). h3.s3p states three-port data as H-parameters, which
describe two-ports only.

scikit-rf 0.15 converts (s2z, s2y, s2h; G is the inverse of H) but does not read such files itself.
Run with the system interpreter, which has scikit-rf: /usr/bin/python3 make_parameter_files.py
"""
import os

import numpy as np

np.complex = complex  # scikit-rf 0.15 still names it
import skrf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FREQS_GHZ = [1.0, 2.0]


def polar(mag, deg):
    return mag * np.exp(1j * np.deg2rad(deg))


# [point][i][j]: S11, S12 / S21, S22.
S = np.array([
    [[polar(0.335, -40), polar(0.0316, -70)], [polar(5.623, 120), polar(0.251, 30)]],
    [[polar(0.30, -55), polar(0.035, -60)], [polar(5.0, 95), polar(0.28, 15)]],
])

# How a version 1 file normalises element (i, j) to R: R to the power below divides the value.
POWERS = {
    "z": [[1, 1], [1, 1]],
    "y": [[-1, -1], [-1, -1]],
    "h": [[1, 0], [0, -1]],
    "g": [[-1, 0], [0, 1]],
}


def parameters(kind, z0):
    if kind == "z":
        return skrf.network.s2z(S, z0)
    if kind == "y":
        return skrf.network.s2y(S, z0)
    h = skrf.network.s2h(S, z0)
    return h if kind == "h" else np.linalg.inv(h)


def lines(values):
    out = []
    for f, m in zip(FREQS_GHZ, values):
        # Two-port order: N11 N21 N12 N22.
        pairs = [m[0][0], m[1][0], m[0][1], m[1][1]]
        out.append("%.17g %s" % (f, " ".join("%.17g %.17g" % (v.real, v.imag) for v in pairs)))
    return "\n".join(out) + "\n"


# A non-reciprocal three-port, every value its own, at one frequency.
S3 = np.array([[[polar(0.2 + 0.05 * i + 0.01 * j, -150 + 40 * i + 25 * j) if i == j or i != j + 1
                 else polar(1.8 - 0.2 * i, 60 - 30 * j) for j in range(3)] for i in range(3)]])


def rows3(values):
    return "".join("%.17g %s\n" % (f, "\n".join(" ".join("%.17g %.17g" % (v.real, v.imag) for v in row)
                                                 for row in m)) for f, m in zip(FREQS_GHZ, values))


def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)


def main():
    write("amp.s2p", "! the amplifier as S-parameters\n# GHz S RI R 50\n" + lines(S))
    for kind in "zyhg":
        letter = kind.upper()
        for r in (50, 75):
            values = parameters(kind, [r, r])
            scale = np.array([[float(r) ** p for p in row] for row in POWERS[kind]])
            write("amp_%s_r%d.s2p" % (kind, r),
                  "! the amplifier as %s-parameters normalised to R\n# GHz %s RI R %d\n" % (letter, letter, r) +
                  lines(values / scale))
        write("amp_%s_ref35_75.s2p" % kind,
              "! the amplifier as %s-parameters in ohms and siemens\n[Version] 2.0\n# GHz %s RI R 50\n"
              "[Number of Ports] 2\n[Two-Port Data Order] 21_12\n[Reference] 35 75\n"
              "[Number of Frequencies] %d\n[Network Data]\n" % (letter, letter, len(FREQS_GHZ)) +
              lines(parameters(kind, [35, 75])) + "[End]\n")
    write("three.s3p", "! a non-reciprocal three-port as S-parameters\n# GHz S RI R 50\n" + rows3(S3))
    write("three_z_ref20_35_75.s3p",
          "! the three-port as Z-parameters in ohms\n[Version] 2.0\n# GHz Z RI R 50\n[Number of Ports] 3\n"
          "[Reference] 20 35 75\n[Number of Frequencies] 1\n[Network Data]\n" +
          rows3(skrf.network.s2z(S3, [20, 35, 75])) + "[End]\n")
    write("three_y_r75.s3p", "! the three-port as Y-parameters normalised to R\n# GHz Y RI R 75\n" +
          rows3(skrf.network.s2y(S3, [75, 75, 75]) * 75))
    row = " ".join("%.3f %.3f" % (0.1 + 0.01 * k, -0.2 + 0.03 * k) for k in range(9))
    write("h3.s3p", "! three-port values stated as H-parameters\n# GHz H RI R 50\n1 " + row + "\n")


if __name__ == "__main__":
    main()
