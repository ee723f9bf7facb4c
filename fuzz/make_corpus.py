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
sources = sorted(glob.glob(os.path.join(DATA, "*.s?p")) + glob.glob(os.path.join(DATA, "bad_input", "*.s?p"))
                 + glob.glob(os.path.join(DATA, "edges", "*.s?p")) + glob.glob(os.path.join(DATA, "edges", "*.txt")))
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

def csv_fixtures():
    """Every CSV under the CSV fixture folder and its subfolders, named by its path below that folder
    (tools/r.csv becomes tools_r.csv), so that fixtures added to any subfolder become seeds too."""
    top = os.path.join(DATA, "csv")
    for path in sorted(glob.glob(os.path.join(top, "**", "*.csv"), recursive=True)):
        yield path, os.path.relpath(path, top).replace(os.sep, "_")


# CSV: long, wide and spreadsheet files, each cut to its first lines. The CSV readers have no path
# that only a long text reaches, and one long seed makes the fuzzer mutate texts of its length, each
# costing thousands of allocations under the sanitizers: a run then does tens of inputs a second
# instead of thousands.
folder = fresh("csv")
bad = [(path, os.path.basename(path)) for path in sorted(glob.glob(os.path.join(DATA, "bad_input", "*.csv")))]
for path, name in list(csv_fixtures()) + bad:
    with open(path, "rb") as f:
        put(folder, name, b"".join(f.readlines()[:40]))
put(folder, "wide_nan.csv", "Freq(GHz),S11_dB,S11_PhaseDeg\n1,-12,-40\n2,nan,-33\n3,7000,-26\n")
put(folder, "long_inf.csv", "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0.1,0.2\n2,1,1,-inf,1e400\n")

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

# Circuit files: a full one with a device, a chain and two branches, one from before the "ports"
# group, and a simulator snapshot (the same target reads its text both ways).
folder = fresh("circuit_file")
dut = {"id": "x", "type": "s2p", "s2pName": "dut.s2p", "s2pHeader": "! dut", "hasTJunction": True,
       "s2pData": [{"f": 1.0, "s": [[0.1, 0.2], [0.9, 0], [0.9, 0], [0.1, -0.2]]},
                   {"f": 2.0, "s": [[0.2, 0.1], [0.8, 0], [0.8, 0], [0.2, -0.1]]}]}
circuit = {
    "version": "1.3", "timestamp": "2026-01-01T12:00:00.000",
    "setup": {"startFreq": 0.5, "endFreq": 3.0, "numPoints": 201, "defaultR": 50.0, "defaultL": 0.6, "defaultC": 0.3},
    "substrate": {"freq": 1.5, "er": 4.4, "h": 0.8, "hUnit": "mm", "calcZ0": 50.0, "calcEL": 90.0},
    "ports": {"inputPortIndex": 1, "activeOutputPort": 2, "selectedMatchOutputPorts": [2],
              "outZRealMap": {"2": 50.0}, "outZImagMap": {"2": 0.0}, "outputTargetRLMap": {"2": -15.0},
              "targetMode": 1, "targetBWs": [20.0]},
    "tuningMarkers": {"markers": [1.5, 2.0], "markerBWs": {"0": 0.02}, "markerOutPorts": {"0": 2}},
    "topology": {"matchComponentType": "L/C", "isAutoTopology": False, "circuitCfgIndex": 1,
                 "inputTopologyIndex": 2, "outputTopologies": {"2": 3}, "tuneModeIndex": 1},
    "ranges": {"minSeL": 0.1, "maxSeL": 56.0},
    "dutBlock": dut,
    "inputBlocks": [blocks[0], blocks[1]],
    "outputBranches": {"2": [{"id": "blk_9", "type": "shuntC", "value": 1e-12, "isReal": True}], "3": []},
}
put(folder, "full.json", json.dumps(circuit, separators=(",", ":")))
put(folder, "old_ports.json", json.dumps({"inputPortIndex": 2, "activeOutputPort": 1, "dutBlock": dut,
                                          "outputBranches": {"1": []}}))
snapshot = {"startFreq": 1, "endFreq": 2.5, "numPoints": 11, "inputPortIndex": 1, "activeOutputPort": 2,
            "inputBlocks": [blocks[0]], "dutBlock": None, "outputBranches": {"x": [blocks[1]]}}
put(folder, "snapshot.json", json.dumps(snapshot))
# Snapshots with input port 0 and an output branch 0, which are refused, not taken.
put(folder, "snapshot_input_port_0.json", json.dumps(dict(snapshot, inputPortIndex=0)))
put(folder, "snapshot_branch_0.json", json.dumps(dict(snapshot, outputBranches={"0": [blocks[1]]})))

# The simulator's Touchstone readers: a library part, a file this program wrote, a picked archive.
folder = fresh("sim_touchstone")
part = os.path.join("..", "assets", "library", "inductors", "KML0201-1N0_series.s2p")
with open(part, "rb") as f:
    put(folder, "library_part.s2p", b"KML0201-1N0_series.s2p\n" + f.read()[:4000])
put(folder, "own.s2p", "trace.s2p\n! by Korvex App\n# GHz S RI R 50\n1 0.1 0.2 0.5 0.6 0.3 0.4 0.7 0.8\n")
put(folder, "one_port.s1p", "ant.S1P\n# MHz S DB R 50\n900 -12 45\n915 -14 40\n")
put(folder, "inferred.snp", "dev.snp\n# Hz S MA\n1e9 0.1 10 0.9 -20 0.9 -20 0.1 10\n")
with open(os.path.join(DATA, "filter_bank.zip"), "rb") as f:
    put(folder, "archive.zip", b"filter_bank.zip\n" + f.read())

# Marker files.
folder = fresh("marker_file")
put(folder, "markers.json", '{\n  "version": 1,\n  "unit": "GHz",\n  "markers": [\n    0.9,\n    2.45\n  ]\n}')
put(folder, "mhz.json", '{"version": 1, "unit": "MHz", "markers": [1e-3, 5]}')
put(folder, "not_number.json", '{"markers": [1, "2"]}')

# Configuration files: a plot configuration with a chart state and de-embedding, and a simulator one.
folder = fresh("config")
graph = {"chartType": "magnitudeDB", "inputPort": 1, "outputPort": 2, "graphTitle": "S21", "showTitle": True,
         "showMarkers": True, "showLegend": True, "markerFreqsMhz": "900, 1800", "smithDisplayFormat": "resistReact50",
         "showFreqRange": True, "startFreqMhz": 100.0, "stopFreqMhz": 3000.0, "refLevel": 0.0, "ySpan": 50.0,
         "legendX": None, "legendY": None, "markerBoxX": 10.0, "markerBoxY": 20.0, "textStyles": {}}
chart_state = {"chartType": "smith", "freqStartGhz": 0.1, "freqEndGhz": 3.0, "yMin": -40.0, "yMax": 0.0,
               "smithFormat": "resistReact50", "showLegend": True, "showMarkerBox": False, "showHoverInfo": True,
               "showMarkerTable": True, "legendX": 5.0, "legendY": 6.0, "markers": [0.9],
               "loadedFiles": ["/data/a.s2p", "C:\\data\\b.s2p"]}
put(folder, "plot.pcf", json.dumps({"graphs": [graph, {"chartType": "phase"}], "selectedIndex": 0,
                                    "chartState": chart_state,
                                    "deembed": {"enabled": True, "inputPath": "in.s2p", "outputPath": "",
                                                "flipInput": False, "flipOutput": True, "applied": True},
                                    "window": {"width": 1200.0, "height": 800.0}}))
put(folder, "sim.pcfs", json.dumps({"graphs": [graph], "selectedIndex": 0, "chartState": {"loadedFiles": []},
                                    "simState": {"startFreq": 1.0, "endFreq": 2.0, "numPoints": 11,
                                                 "inputBlocks": [blocks[0]], "dutBlock": None,
                                                 "outputBranches": {"2": []}}}))
put(folder, "no_graphs.pcf", json.dumps({"selectedIndex": 3, "window": {}}))
put(folder, "number_overflow.pcf", '{"graphs": [{"stopFreqMhz": 30e333}]}')

# The component library's index: the shipped entries' shapes, a part number that is not a safe
# file name, and an entry of the wrong shape.
folder = fresh("library_index")
with open(os.path.join("..", "assets", "library", "index.json")) as f:
    index = json.load(f)
put(folder, "shipped_part.json", json.dumps(index[:3] + index[-3:]))
put(folder, "unsafe_pn.json", json.dumps([{"pn": "../x", "val": 1e-9, "type": "L"},
                                          {"pn": "C:y", "val": 2e-12, "type": "C", "vendor": "V", "series": "S"}]))
put(folder, "wrong_shape.json", json.dumps([{"pn": 5, "val": "1n", "type": "L"}]))

# The link list's reply: Content-Type line, then the body.
folder = fresh("link_list")
clips = [{"title": "Smith chart", "url": "https://example.org/v1", "type": "video"},
         {"title": "Notes", "url": "https://example.org/n", "type": " URL "}, {"title": "no url", "url": ""}]
put(folder, "json.txt", "application/json\n" + json.dumps(clips))
put(folder, "latin1.txt", b'text/plain\n[{"title": "caf\xe9", "url": "u"}]')
put(folder, "utf8.txt", 'application/json; charset="UTF-8"\n[{"title": "d\u00e9mo", "url": "u", "type": 3}]'.encode("utf-8"))
put(folder, "null.txt", "application/json;charset=us-ascii\nnull")
put(folder, "number_overflow.txt", 'text/plain\n[{"title": "a", "url": "b", "x": 1e999}]')

# SCPI replies: the first byte sets the read size, then the reply bytes.
folder = fresh("scpi")
put(folder, "block.bin", b"\x07#210" + bytes(range(10)) + b"\n")
put(folder, "short_block.bin", b"\x40#9000001000abc")
put(folder, "indefinite.bin", b"\x03#0abcdef\n")
put(folder, "idn.txt", b"\xffKEYSIGHT TECHNOLOGIES,N5222B,MY123,A.13\n")
put(folder, "syst_err.txt", b"\x20+0,\"No error\"\n")

# The converter's CSV as the Plot tab reads it: long and wide layouts of each pair format, cut short
# as for the spreadsheet reader above.
folder = fresh("plot_csv")
for path, name in csv_fixtures():
    with open(path, "rb") as f:
        put(folder, name, b"".join(f.readlines()[:40]))
put(folder, "long_ri_mhz.csv", "Freq(MHz),PortFrom,PortTo,Re,Im\n900,1,1,0.1,0.2\n900,2,1,0.9,0\n900,1,2,0.9,0\n"
                               "900,2,2,0.1,-0.2\n1800,1,1,0.2,0.1\n1800,2,1,0.8,0\n1800,1,2,0.8,0\n1800,2,2,0.2,-0.1\n")
put(folder, "long_db.csv", "Freq(Hz),PortFrom,PortTo,dB,PhaseDeg\n1e9,1,1,-20,45\n2e9,+1,1,x,10\n")
put(folder, "wide_ma.csv", "Freq(GHz),S11_Mag,S11_PhaseDeg\n1,0.5,30\n2,0.4,-30\n")
put(folder, "wide_db_2port.csv", "Freq(GHz),S11_dB,S11_PhaseDeg,S21_dB,S21_PhaseDeg,S12_dB,S12_PhaseDeg,S22_dB,"
                                 "S22_PhaseDeg\n1,-20,10,-1,20,-1,20,-15,5\n")
put(folder, "port_99.csv", "Freq(GHz),PortFrom,PortTo,Re,Im\n1,99,99,0.1,0.2\n")
put(folder, "wide_nan.csv", "Freq(GHz),S11_dB,S11_PhaseDeg\n1,-12,-40\n2,nan,-33\n3,7000,-26\n")
put(folder, "long_inf.csv", "Freq(GHz),PortFrom,PortTo,Re,Im\n1,1,1,0.1,0.2\n2,1,1,-inf,1e400\n")

# The short lists: the first line is the analyser's format, the rest the typed ports; the same text
# is read as a window size and as band names.
folder = fresh("lists")
put(folder, "ports_s2p.txt", "S2P\n1, 2")
put(folder, "ports_s4p.txt", "S4P\n1,2,,3, 4 ")
put(folder, "ports_bad.txt", "S3P\n1,x,3")
put(folder, "window.txt", "1200.5,800")
put(folder, "bands.txt", "B1, n71\tB7,B1\r\nn78")
put(folder, "ports_format_of_no_port.bin", b"S\x01\xfb\x03\x000`\x00\x00\n")

# The settings file: the store's own JSON, and INI files of earlier versions with groups, lists and
# escapes.
folder = fresh("settings")
put(folder, "store.json", json.dumps({"lastDir": "/home/u/data", "recentFiles": ["/a.s2p", "/b.s2p"], "a": 3}))
put(folder, "not_object.json", "[1, 2]")
put(folder, "legacy.ini", "[General]\nlastDir=/home/u/data\nrecentFiles=/a.s2p, /b.s2p\n\n[b]\nc=\"x,y\"\n")
put(folder, "legacy_escapes.ini", "a=\"line\\nbreak \\x00e9\"\nb%2Fc=@Invalid()\n[%General]\nk=v\n")
put(folder, "legacy_variant.ini", "a=@ByteArray(bytes)\nb=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10QVariantMap)\n")

# Drags offered under the explorer's type: the explorer's own, and another program's with paths
# the reader must not take.
folder = fresh("explorer_drag")
put(folder, "own.json", json.dumps({"paths": ["/data/a.s2p", "/data/b.zip"], "sourceDir": "/data"}))
put(folder, "foreign.json", json.dumps({"paths": ["a.s2p", "../b.s2p", ":/icon/c.png", "/d\u0000.s2p", "", 5],
                                        "sourceDir": "rel"}))
put(folder, "no_paths.json", json.dumps({"sourceDir": "/data"}))
