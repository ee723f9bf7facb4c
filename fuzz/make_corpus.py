#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (run from this folder) from the test fixtures and a
few hand-made inputs. Each corpus stays small: the test run replays all of it."""
import glob
import json
import os
import shutil

DATA = os.path.join("..", "tests", "data")


def fresh(name):
    path = os.path.join("corpus", name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def put(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# Touchstone: the first line is the file name the readers are given.
folder = fresh("touchstone")
sources = sorted(glob.glob(os.path.join(DATA, "*.s?p")) + glob.glob(os.path.join(DATA, "bad_input", "*.s?p")))
for path in sources:
    base = os.path.basename(path)
    with open(path, "rb") as f:
        put(folder, base, base.encode() + b"\n" + f.read())
put(folder, "inferred.snp", "data.snp\n# GHz S RI\n1 0.9 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n2 0.9 0.1 0.2 0.3 0.4 0.5 0.6 0.7\n")
put(folder, "marker.txt", "trace.s2p.txt\n! by Korvex App\n# Hz S RI R 50\n1000000000 0.1 0.2 0.5 0.6 0.3 0.4 0.7 0.8\n")

# Zip: archives without the one that inflates to gigabytes (its replay would take seconds).
folder = fresh("zip")
for path in [os.path.join(DATA, "filter_bank.zip")] + sorted(glob.glob(os.path.join(DATA, "bad_input", "*.zip"))):
    if "bomb" not in path:
        shutil.copy(path, folder)

# CSV: long, wide and spreadsheet files.
folder = fresh("csv")
for path in sorted(glob.glob(os.path.join(DATA, "csv", "*.csv")) + glob.glob(os.path.join(DATA, "bad_input", "*.csv"))):
    shutil.copy(path, folder)

# Circuit block JSON: one block of each kind of value, and a list of blocks.
folder = fresh("circuit_json")
blocks = [
    {"id": "blk_1", "type": "seriesL", "value": 2.2e-9, "value2": 0, "designFreq": 2.4, "isReal": False,
     "isReal2": False, "snpPortIn": 1, "snpPortOut": 2, "isBypassed": False},
    {"id": "blk_2", "type": "shuntStubOpen", "value": 50, "value2": 90, "hasTJunction": True, "designFreq": 1.9},
    {"id": "blk_3", "type": "s2p", "s2pName": "dut.s2p", "s2pHeader": "! dut",
     "s2pData": [{"f": 1.0, "s": [[0.1, 0.2], [0.9, 0], [0.9, 0], [0.1, -0.2]]}]},
    {"type": "port", "value": "oops"},
]
for i, b in enumerate(blocks):
    put(folder, "block%d.json" % i, json.dumps(b))
put(folder, "list.json", json.dumps(blocks[:3]))

# Bridge replies as the script writes them, with a line that is not JSON between.
folder = fresh("bridge_reply")
put(folder, "replies.txt", '{"ok": true, "idn": "ANALYSER,1"}\n{"ok": false, "error": "timeout"}\r\n'
                           'Traceback (most recent call last):\n{"ok": true, "data": [1, 2, {"a": null}]}\n')
put(folder, "split_utf8.txt", '{"ok": true, "path": "C:\\\\d\u00e9mo\\\\r.s2p"}\n'.encode("utf-8"))
