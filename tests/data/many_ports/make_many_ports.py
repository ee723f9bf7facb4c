#!/usr/bin/python3
"""Writes Touchstone files of more than six ports as scikit-rf writes them, and its reading of them.

Network.write_touchstone starts each row of a record's matrix on a line of its own, four pairs a
line, the frequency before the first row. The devices have 7, 8, 10 and 12 ports, three frequencies
each, every value its own, in the three formats scikit-rf writes (RI, DB, MA).
expected.txt holds what scikit-rf reads back from each file (rf.Network(path)), in the layout of
../reference/expected.txt ("case what point i j freqHz re im"), so the tests need no Python.

Run with the system interpreter, which has scikit-rf: /usr/bin/python3 make_many_ports.py
"""
import os

import numpy as np

np.complex = complex  # scikit-rf 0.15 still names it
import skrf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEVICES = [(7, "ri"), (8, "db"), (10, "ma"), (12, "ri")]


def main():
    rng = np.random.default_rng(20261217)
    lines = ["# scikit-rf %s: case what point i j freqHz re im" % skrf.__version__]
    for ports, form in DEVICES:
        frequency = skrf.Frequency(0.5, 2.5, 3, "GHz")
        shape = (3, ports, ports)
        s = rng.uniform(0.01, 0.9, shape) * np.exp(1j * rng.uniform(-np.pi, np.pi, shape))
        stem = "dut%d_%s" % (ports, form)
        skrf.Network(frequency=frequency, s=s, name=stem).write_touchstone(stem, dir=HERE, form=form)
        read = skrf.Network(os.path.join(HERE, "%s.s%dp" % (stem, ports)))
        for k, hz in enumerate(read.f):
            for i in range(ports):
                for j in range(ports):
                    v = read.s[k, i, j]
                    lines.append("%s read %d %d %d %.17g %.17g %.17g" % (stem, k, i + 1, j + 1, hz, v.real, v.imag))
    with open(os.path.join(HERE, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
