#!/usr/bin/python3
"""Writes the reference-impedance fixtures and scikit-rf's answers for them.

The fixtures are scikit-rf's own measured files (ntwk1/ntwk2/ntwk3.s2p, the six-port
cst_example_6ports_V2.s6p cut to every 100th frequency, and the analyser's four-port
Agilent_E5071B.s4p cut to every 10th) with their references stated five ways: a version 1 option
line "R 75", the six-port's version 2 "[Reference] 15.063" on every port, a version 2 file with two
different references (the second on a line of its own), the four-port's version 2 references 20,
35, 50 and 75 ohms, and plain 50 ohms.
expected.txt holds, per case, what scikit-rf computes from them, so the tests need no Python:

  renorm  the network renormalised to 50 ohms (Network.renormalize(50)); the outputs that state no
          reference (the converter's CSV files) hold it
  sim     a series 1.2 nH inductor at port 1 cascaded with that: L ** network(50 ohms)
  deembed ntwk2 (input fixture) and ntwk3 (output fixture), stated the same way, removed:
          fixture_in.inv ** network ** fixture_out.inv, all renormalised to 50 ohms
  p21 p34 the four-port's ports 2 and 1 (3 and 4) with the others terminated in their own
          references (subnetwork), then renormalised to 50 ohms: the converter's port slice

Run with the system interpreter, which has scikit-rf: /usr/bin/python3 make_reference_data.py
"""
import os

import numpy as np

np.complex = complex  # scikit-rf 0.15 still names it
import skrf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SKRF = os.path.dirname(skrf.__file__)
SERIES_L = 1.2e-9


def skrf_file(*parts):
    return os.path.join(SKRF, *parts)


def data_lines(path):
    with open(path) as f:
        return [l for l in f.read().splitlines() if l.strip() and not l.lstrip().startswith(('!', '#'))]


def two_port_variants(src, stem):
    """The four ways of stating a two-port's reference, as (case, file name, text)."""
    rows = data_lines(src)
    v1 = lambda r: "! %s from scikit-rf, reference stated in the option line\n# GHz S RI R %s\n" % (stem, r)
    v2 = ("! %s from scikit-rf, two references\n[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 2\n"
          "[Reference] 35\n75\n[Number of Frequencies] %d\n[Network Data]\n"
          % (stem, len(rows)))
    return [
        ("r75", stem + "_r75.s2p", v1(75) + "\n".join(rows) + "\n"),
        ("ref35_75", stem + "_ref35_75.s2p", v2 + "\n".join(rows) + "\n[End]\n"),
        ("r50", stem + "_r50.s2p", v1(50) + "\n".join(rows) + "\n"),
    ]


def six_port():
    """cst_example_6ports_V2.s6p cut to every 100th frequency, its own layout kept."""
    with open(skrf_file("tests", "cst_example_6ports_V2.s6p")) as f:
        lines = f.read().splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith("[Network Data]")) + 1
    records = [lines[i:i + 6] for i in range(start, len(lines), 6) if lines[i].strip() and lines[i][0] != "["]
    kept = records[::100]
    head = []
    for l in lines[:start]:
        if l.startswith("!"):
            continue  # the generator's own comments name its maker
        head.append("[Number of Frequencies] %d" % len(kept) if l.startswith("[Number of Frequencies]") else l)
    body = [l for r in kept for l in r]
    return ("! six-port from scikit-rf, cut to every 100th frequency\n" + "\n".join(head + body) +
            "\n[End]\n")


def four_port():
    """Agilent_E5071B.s4p (dB, four lines a record) cut to every 10th frequency, referred to 20, 35,
    50 and 75 ohms."""
    rows = data_lines(skrf_file("tests", "Agilent_E5071B.s4p"))
    records = [rows[i:i + 4] for i in range(0, len(rows), 4)][::10]
    head = ("! four-port from scikit-rf, cut to every 10th frequency, four references\n[Version] 2.0\n"
            "# Hz S DB R 50\n[Number of Ports] 4\n[Reference] 20 35 50 75\n[Number of Frequencies] %d\n"
            "[Network Data]\n" % len(records))
    return head + "\n".join(l for r in records for l in r) + "\n[End]\n"


def series_l(freq):
    z = 1j * 2 * np.pi * freq.f * SERIES_L
    s = np.zeros((len(freq.f), 2, 2), dtype=complex)
    s[:, 0, 0] = s[:, 1, 1] = z / (z + 100)
    s[:, 0, 1] = s[:, 1, 0] = 100 / (z + 100)
    return skrf.Network(frequency=freq, s=s, z0=50)


def write_matrix(out, case, what, ntwk):
    for k in range(len(ntwk.f)):
        n = ntwk.nports
        for i in range(n):
            for j in range(n):
                v = ntwk.s[k, i, j]
                out.append("%s %s %d %d %d %.17g %.17g %.17g" % (case, what, k, i + 1, j + 1, ntwk.f[k],
                                                                    v.real, v.imag))


def read(path, z0=None):
    ntwk = skrf.Network(path)
    if z0 is not None:
        ntwk.z0 = z0  # scikit-rf 0.15 reads the references of the option line only
    return ntwk


def ports12(ntwk):
    """Ports 1 and 2 with the others left at their 50-ohm references, as the simulator takes them."""
    return skrf.Network(frequency=ntwk.frequency, s=ntwk.s[:, :2, :2], z0=ntwk.z0[:, :2])


def subnetwork(ntwk, ports):
    """The ports listed (counted from 0), in that order, the others terminated in their own
    references: Network.subnetwork of later scikit-rf, spelled out as it defines it."""
    return skrf.Network(frequency=ntwk.frequency, s=ntwk.s[:, ports][:, :, ports], z0=ntwk.z0[:, ports])


def at50(ntwk):
    n = ntwk.copy()
    n.renormalize(50)
    return n


def main():
    files = {}
    for stem in ("ntwk1", "ntwk2", "ntwk3"):
        for case, name, text in two_port_variants(skrf_file("tests", stem + ".s2p"), stem):
            files[(stem, case)] = name
            with open(os.path.join(HERE, name), "w") as f:
                f.write(text)
    with open(os.path.join(HERE, "six_port_ref15063.s6p"), "w") as f:
        f.write(six_port())
    with open(os.path.join(HERE, "four_port_ref20_35_50_75.s4p"), "w") as f:
        f.write(four_port())

    out = ["# scikit-rf %s: case what point i j freqHz re im" % skrf.__version__]
    for case in ("r75", "ref35_75", "r50"):
        z0 = [35, 75] if case == "ref35_75" else None
        dut = read(os.path.join(HERE, files[("ntwk1", case)]), z0)
        write_matrix(out, case, "renorm", at50(dut))
        write_matrix(out, case, "sim", series_l(dut.frequency) ** at50(dut))
        fin = at50(read(os.path.join(HERE, files[("ntwk2", case)]), z0))
        fout = at50(read(os.path.join(HERE, files[("ntwk3", case)]), z0))
        write_matrix(out, case, "deembed", fin.inv ** at50(dut) ** fout.inv)
    six = read(os.path.join(HERE, "six_port_ref15063.s6p"))
    write_matrix(out, "six15063", "renorm", at50(six))
    write_matrix(out, "six15063", "sim", series_l(six.frequency) ** ports12(at50(six)))
    four = read(os.path.join(HERE, "four_port_ref20_35_50_75.s4p"), [20, 35, 50, 75])
    write_matrix(out, "four20_35_50_75", "renorm", at50(four))
    for a, b in ((2, 1), (3, 4)):
        write_matrix(out, "four20_35_50_75", "p%d%d" % (a, b), at50(subnetwork(four, [a - 1, b - 1])))
    with open(os.path.join(HERE, "expected.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
