#!/usr/bin/env python3
"""Writes the scikit-rf readings that the converter's tests compare against.

Run from the repository root with Debian's python3-scikit-rf (tests never need scikit-rf):
    /usr/bin/python3 bench/skrf_convert_golden.py
For every tenth point of two test files it writes scikit-rf's S-parameters of the source, of a
two-port slice (ports 1 and 3 of the four-port) and of a port renumbering (old ports 1, 2, 3 become
2, 3, 1), each as "<case> <point> <i> <j> <freq Hz> <re> <im>" with 17 significant digits.
"""
import numpy as np

np.complex = complex  # the Debian scikit-rf still names the removed alias
import skrf  # noqa: E402

OUT = "tests/data/convert/skrf_golden.txt"


def rows(case, net, step=10):
    for k in range(0, len(net.f), step):
        n = net.s.shape[1]
        for i in range(n):
            for j in range(n):
                z = net.s[k, i, j]
                yield f"{case} {k} {i + 1} {j + 1} {net.f[k]:.17g} {z.real:.17g} {z.imag:.17g}"


def main():
    two = skrf.Network("tests/data/bpf_2g4.s2p")
    four = skrf.Network("tests/data/hybrid_2g.s4p")
    lines = ["# scikit-rf " + skrf.__version__ + ": case point i j freqHz re im"]
    lines += rows("bpf_2g4", two)
    lines += rows("hybrid_2g", four)
#This scikit - rf has neither subnetwork() nor renumbered(); both are spelled out as they define them.
    sub = four.copy()
    sub.s = four.s[:, [0, 2], :][:, :, [0, 2]]
    lines += rows("hybrid_2g_p13", sub)
    mapped = four.copy()
    mapped.renumber([0, 1, 2], [1, 2, 0])
    lines += rows("hybrid_2g_mapped_2314", mapped)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
