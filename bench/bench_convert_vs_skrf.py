#!/usr/bin/env python3
"""Times the converter's ten-port to long CSV against scikit-rf reading the same file and pandas
writing the same CSV, in one run, and prints the ratio.

    /usr/bin/python3 bench/bench_convert_vs_skrf.py [path/to/korvex_bench]

Needs Debian's python3-scikit-rf and python3-pandas; the benchmark binary is built with
-DKORVEX_BUILD_BENCH=ON (default path build-bench/bench/korvex_bench).
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

np.complex = complex  # the Debian scikit-rf still names the removed alias
import pandas as pd  # noqa: E402
import skrf  # noqa: E402


def korvex_ms(binary, folder):
    env = dict(os.environ, KORVEX_CONVERT_BENCH_DIR=folder)
    out = subprocess.run([binary, "--benchmark_filter=BM_TenPortToLongCsv", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    bench = json.loads(out)["benchmarks"][0]
    assert bench["time_unit"] == "ms"
    return bench["real_time"]


def skrf_pandas_s(path, out):
    start = time.perf_counter()
    net = skrf.Network(path)
    f = net.f / 1e9
    n = net.s.shape[1]
    # Long layout: for each frequency, PortTo outer and PortFrom inner, the value S(PortTo, PortFrom).
    s = net.s  # [freq, to, from]
    to = np.repeat(np.arange(1, n + 1), n)
    frm = np.tile(np.arange(1, n + 1), n)
    vals = s.reshape(len(f), n * n)
    mag = np.abs(vals)
    db = np.where(mag > 0, 20 * np.log10(np.where(mag > 0, mag, 1)), -100.0)
    frame = pd.DataFrame({
        "Freq(GHz)": np.repeat(f, n * n),
        "PortFrom": np.tile(frm, len(f)),
        "PortTo": np.tile(to, len(f)),
        "dB": db.reshape(-1),
        "PhaseDeg": np.degrees(np.angle(vals)).reshape(-1),
    })
    frame.to_csv(out, index=False)
    return time.perf_counter() - start


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench/korvex_bench"
    rounds = 3
    with tempfile.TemporaryDirectory() as folder:
        # The two run in turns and the fastest round of each counts: on a shared machine the load
        # changes from second to second, and the fastest round is the one least disturbed by it.
        ours, theirs = [], []
        src = os.path.join(folder, "ten_port.s10p")
        for _ in range(rounds):
            ours.append(korvex_ms(binary, folder) / 1000.0)
            theirs.append(skrf_pandas_s(src, os.path.join(folder, "pandas_long.csv")))
        ours, theirs = min(ours), min(theirs)
        a = pd.read_csv(os.path.join(folder, "ten_port_long_dbPhase.csv"))
        b = pd.read_csv(os.path.join(folder, "pandas_long.csv"))
        assert list(a.columns) == list(b.columns) and len(a) == len(b), "the two CSVs differ in shape"
        worst = float(np.max(np.abs(a["dB"].to_numpy() - b["dB"].to_numpy())))
    print(f"korvex read + long CSV: {ours:.3f} s")
    print(f"scikit-rf read + pandas long CSV: {theirs:.3f} s")
    print(f"ratio: {theirs / ours:.1f}x (largest dB difference {worst:.2e})")


if __name__ == "__main__":
    main()
