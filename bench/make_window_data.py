#!/usr/bin/python3
"""Writes the files the window checks of the table view and the marker read-outs open, into FOLDER:

  sheet.csv          a spreadsheet of 200,001 lines of 20 numbers (a header line, then values)
  noisy1..4.s2p      four noisy two-ports of 1,000,001 points each, 1 to 6 GHz, RI, every value random
                     (an amplifier-like S21 level, an isolation-like S12 level, so S21 != S12)
  markers300.json    a markers file of 300 markers spread over 1 to 6 GHz

Usage: make_window_data.py FOLDER
"""
import os
import sys

import numpy as np


def write_sheet(path):
    rng = np.random.default_rng(7)
    values = rng.uniform(-100, 100, size=(200_000, 20))
    with open(path, "w") as f:
        f.write(",".join("col%d" % c for c in range(20)) + "\n")
        np.savetxt(f, values, fmt="%.3f", delimiter=",")


def write_two_port(path, seed, points=1_000_001):
    rng = np.random.default_rng(seed)
    freq = np.linspace(1.0, 6.0, points)
    cols = [freq]
    # S11, S21, S12, S22 as re/im pairs, each around its own level.
    for level in (0.3, 5.6, 0.03, 0.4):
        cols.append(level * rng.uniform(-0.5, 0.5, points))
        cols.append(level * rng.uniform(-0.5, 0.5, points))
    with open(path, "w") as f:
        f.write("! noisy two-port made for the window checks\n# GHz S RI R 50\n")
        np.savetxt(f, np.column_stack(cols), fmt="%.9g", delimiter=" ")


def write_markers(path):
    ghz = np.linspace(1.0, 6.0, 302)[1:-1][:300]
    with open(path, "w") as f:
        f.write('{\n  "version": 1,\n  "unit": "GHz",\n  "markers": [\n    ')
        f.write(",\n    ".join("%.6f" % g for g in ghz))
        f.write("\n  ]\n}\n")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_sheet(os.path.join(folder, "sheet.csv"))
    for k in range(1, 5):
        write_two_port(os.path.join(folder, "noisy%d.s2p" % k), k)
    write_markers(os.path.join(folder, "markers300.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
