#!/usr/bin/python3
"""Writes the amplifier of make_tool_csvs.py (1, 2 and 3 GHz, S21 +15 dB) as R and pandas write a frame
whose row names have no heading cell beside a last column of text, notes or nothing, and beside columns
whose names say they hold something other than the measurement. Needs numpy, pandas and R's Rscript only.

  r_write_table_status.csv            R's write.table(df, p, sep=",") of the frame and a Status column of
                                      "ok"/"retest": quoted row names, one cell more than the heading
  r_write_table_status_noquote.csv    the same with quote=FALSE
  r_write_table_notes_few.csv         write.table of a Notes column holding a note in one row, NA in the others
  r_write_table_empty_last.csv        write.table of a Notes column of empty strings: "" ending every row
  pandas_status_index_label_false.csv to_csv(p, index_label=False) of the frame and the Status column
  pandas_empty_last_index_label_false.csv  the same of an empty Notes column: a separator ending every row
  pandas_notes_heading_typed.csv      to_csv(p, index_label=False) of the frame, then opened in a
                                      spreadsheet, "Notes" typed after the last heading and a note beside the
                                      row of 2 GHz, saved: every line padded to the widest
  pandas_target_before_db.csv         to_csv(p, index=False) with "S21 Target (dB)" and "S21 Mask (dB)"
                                      standing before "S21_dB"
  pandas_ref_pair_before_db.csv       the same with a pair "S21 Ref dB","S21 Ref Phase" and "S21 Smoothed dB"
                                      before "S21_dB","S21_PhaseDeg"
  r_write_csv2.csv                    R's write.csv2(df, p): cells between semicolons, decimal commas

Run with the system interpreter and R's Rscript on the path: /usr/bin/python3 make_row_name_csvs.py
"""
import os
import subprocess
import tempfile

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
HELD = ("S11", "S21", "S12", "S22")
GHZ = (1.0, 2.0, 3.0)


def path(name):
    return os.path.join(HERE, name)


def db_deg_rows():
    """The amplifier's points in dB and degrees, as make_tool_csvs.py holds them."""
    rows = []
    for p, ghz in enumerate(GHZ):
        values = ((-12 - p, -40 + 7 * p), (15 - 0.25 * p, 120 - 9 * p), (-30 - p, -70 + 5 * p), (-9 + p, 25 + 3 * p))
        rows.append([ghz * 1e9] + [float(x) for v in values for x in v])
    return rows


def frame():
    names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_dB", "_PhaseDeg")]
    return pd.DataFrame(db_deg_rows(), columns=names)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "amp.csv")
        frame().to_csv(plain, index=False)
        script = (
            'df <- read.csv("%s", check.names=FALSE); '
            'st <- df; st$Status <- c("ok", "retest", "ok"); '
            'write.table(st, "%s", sep=","); write.table(st, "%s", sep=",", quote=FALSE); '
            'nf <- df; nf$Notes <- c(NA, "checked 17 Dec", NA); write.table(nf, "%s", sep=","); '
            'ne <- df; ne$Notes <- c("", "", ""); write.table(ne, "%s", sep=","); '
            'write.csv2(df, "%s")'
            % (plain, path("r_write_table_status.csv"), path("r_write_table_status_noquote.csv"),
               path("r_write_table_notes_few.csv"), path("r_write_table_empty_last.csv"),
               path("r_write_csv2.csv")))
        subprocess.run(["Rscript", "-e", script], check=True)

    status = frame()
    status["Status"] = ["ok", "retest", "ok"]
    status.to_csv(path("pandas_status_index_label_false.csv"), index_label=False)
    empty = frame()
    empty["Notes"] = ["", "", ""]
    empty.to_csv(path("pandas_empty_last_index_label_false.csv"), index_label=False)

    # A spreadsheet pads every line with separators to the widest, the heading included.
    lines = frame().to_csv(index_label=False).splitlines()
    lines[0] += ",Notes"
    lines[2] += ",checked 17 Dec"
    widest = max(line.count(",") for line in lines)
    with open(path("pandas_notes_heading_typed.csv"), "w", newline="") as f:
        f.write("".join(line + "," * (widest - line.count(",")) + "\r\n" for line in lines))

    target = frame()
    at = list(target.columns).index("S21_dB")
    target.insert(at, "S21 Mask (dB)", [13.0, 13.0, 13.0])
    target.insert(at, "S21 Target (dB)", [14.5, 14.5, 14.5])
    target.to_csv(path("pandas_target_before_db.csv"), index=False)
    ref = frame()
    at = list(ref.columns).index("S21_dB")
    ref.insert(at, "S21 Smoothed dB", [14.9, 14.7, 14.4])
    ref.insert(at, "S21 Ref Phase", [0.0, 0.0, 0.0])
    ref.insert(at, "S21 Ref dB", [37.0, 37.0, 37.0])
    ref.to_csv(path("pandas_ref_pair_before_db.csv"), index=False)


if __name__ == "__main__":
    main()
