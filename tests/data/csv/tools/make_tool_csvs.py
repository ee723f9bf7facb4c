#!/usr/bin/python3
"""Writes the CSV files that other tools write of one amplifier, as each of them writes it.

The amplifier at 1, 2 and 3 GHz (point p = 0, 1, 2), held S11, S21, S12, S22:
  S11 (-12 - p) dB at (-40 + 7p) deg     S21 (15 - 0.25p) dB at (120 - 9p) deg
  S12 (-30 - p) dB at (-70 + 5p) deg     S22 (-9 + p) dB at (25 + 3p) deg

  skrf_db.csv, skrf_ma.csv, skrf_ri.csv  scikit-rf's Network.write_spreadsheet(file_type='csv') in
                                         its three forms ("S11 Log Mag(dB)", "S11 Mag(lin)",
                                         "S11 Real" headings)
  numpy_savetxt.csv                      numpy's savetxt with a header: "# Freq(Hz),S11_re,..."
  pandas_to_csv.csv                      pandas' DataFrame.to_csv() with its default unnamed index
  r_write_csv.csv                        as R's write.csv writes a data frame: "" heading the row
                                         names "1", "2", "3", every heading quoted, S11 at 2 GHz NA
                                         (R is not installed here: written by hand in its form)
  analyser_export.csv                    a network analyser's CSV export: "!" lines, a blank line,
                                         BEGIN CH1_DATA, the heading, the rows, END, CRLF line ends
                                         (the frame of scikit-rf's own skrf/io/tests/pna_csv_reim.csv)
  analyser_receivers.csv                 the same frame around receiver columns ("A,1"(REAL)) as
                                         that file holds: a table, no S-parameters

The same amplifier named and laid out in other forms the tools write (written by write_other_forms):
  numpy_re_im_header.csv                 numpy's savetxt, header "Freq(Hz),Re(S11),Im(S11),..."
  em_report.csv                          an EM simulator's report, by hand: "Freq [GHz]",
                                         "dB(S(1,1)) []","ang_deg(S(1,1)) []", every cell quoted
  analyser_comma_trace.csv               an analyser's trace export with the comma separator, by hand:
                                         "freq" in Hz with no unit, "reTrc1_S11,imTrc1_S11,...", a
                                         comma ending every line
  analyser_colon_trace.csv               the same with its other trace names, "re:Trc1_S11"
  vna_tool.csv                           an open VNA tool's export, by hand: "Freq (MHz),re(S11),im(S11)"
  skrf_to_dataframe.csv                  scikit-rf's Network.to_dataframe(attrs=['s_db','s_deg']).to_csv():
                                         ",s_db 11,s_db 12,...", every dB column first, the frequency
                                         in GHz under no heading
  pandas_index_label_false.csv           pandas' to_csv(index_label=False): no heading over the row
                                         numbers, every row one cell longer than the heading
  r_write_table.csv                      R's write.table(df, sep=","): no heading over the row names
  r_read_write_csv.csv                   R's read.csv then write.csv of a "Freq(Hz)" file: "Freq.Hz."
  r_read_write_csv_em.csv                R's read.csv then write.csv of em_report.csv: "dB.S.1.1....."
  r_read_write_csv_re_im.csv             the same of a "Re(S11)" file, without row names: "Re.S11."

Files that pandas, R, numpy and scikit-rf write of the files above, or of their own frames (written by
write_rewritten_forms):
  numpy_savetxt_real.csv                 np.savetxt(p, A, delimiter=',', header='Freq(Hz),S11,S21,S12,S22')
                                         of the real parts: S-parameters named with no kind of value
  numpy_savetxt_complex.csv              the same of the complex array: "(1.0e+09+0.0e+00j)" in every cell
  skrf_to_dataframe_s.csv                Network.to_dataframe(attrs=['s']).to_csv(): ",s 11,s 21,..." of
                                         complex cells
  pandas_analyser_comma.csv              pd.read_csv(analyser_comma_trace.csv).to_csv(p): an index, and
                                         the empty column "Unnamed: 9" the separator ending each line gives
  pandas_analyser_comma_no_index.csv     the same with index=False
  pandas_analyser_comma_index_label_false.csv  the same with index_label=False: no heading over the
                                         index, the last column empty
  r_write_csv_analyser_comma.csv         R's write.csv(read.csv(f), p, row.names=FALSE) of it: a last
                                         column "X" of NA
  pandas_quote_all_index_label_false.csv to_csv(index_label=False, quoting=csv.QUOTE_ALL): every cell
                                         quoted, the row numbers under no heading
  r_write_table_cut_row.csv              R's write.table(df, p, sep=","), its last row cut short by hand
  pandas_skrf_f_100khz.csv               pandas writing scikit-rf's net.f under "Frequency", a sweep of
                                         100 kHz, 1.5 GHz and 3 GHz: Hz with no unit

Headings glued as MATLAB glues them, numbers grouped as a spreadsheet groups them, and columns of an
analyser's memory trace and of limits beside the data (written by write_glued_and_memory_forms):
  matlab_skrf_db.csv, matlab_skrf_ma.csv, matlab_skrf_ri.csv
                                         scikit-rf's write_spreadsheet files as MATLAB's readtable and
                                         writetable give them back (VariableNamingRule 'modify': blanks
                                         deleted, the next letter a capital, other signs "_"):
                                         "Freq_GHz_,S11LogMag_dB_,S11Phase_deg_", "S11Real", "S11Mag_lin_"
                                         (MATLAB is not installed here: its naming rule applied by hand)
  matlab_skrf_to_dataframe.csv           skrf_to_dataframe.csv so: "Var1,s_db11,...", no frequency heading
  r_thousands_hz.csv                     R's write.csv of the frequency in Hz formatted with big.mark=",",
                                         as a spreadsheet saves a cell so: "1,000,000,000" quoted
  analyser_memory.csv                    an analyser's export, each memory trace before its data trace:
                                         "S11 Mem Re,S11 Mem Im,S11 Re,S11 Im,..."; the memory holds
                                         another amplifier (every value halved)
  analyser_colon_memory.csv              the same in its trace names: "re:Mem1[Trc1]_S11,im:Mem1[Trc1]_S11,
                                         re:Trc1_S11,...", a separator ending every line
  skrf_db_limits.csv                     skrf_db.csv with "Spec S21 (dB)" before S21's columns and
                                         "S21 Upper Limit (dB)" after them (pandas)
  skrf_to_dataframe_unwrap.csv           Network.to_dataframe(attrs=['s_db','s_deg','s_deg_unwrap']).to_csv():
                                         a third kind of value for each S-parameter
  r_write_table_thousands.csv            R's write.table(sep=",") of the same: quoted row names beside the
                                         quoted grouped frequency
  pandas_semicolon_em.csv                pandas' to_csv(sep=";", decimal=",") of em_report.csv under a
                                         title line: headings holding commas ("dB(S(1,1)) []"), cut at
                                         semicolons

Run with the system interpreter, which has numpy, pandas and scikit-rf, with R's Rscript on the path:
/usr/bin/python3 make_tool_csvs.py
"""
import os
import subprocess
import tempfile

import numpy as np

np.complex = complex  # scikit-rf 0.15 still names it
import pandas as pd  # noqa: E402
import skrf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
HELD = ("S11", "S21", "S12", "S22")


def amplifier():
    s = np.zeros((3, 2, 2), complex)
    for p in range(3):
        def value(db, deg):
            return 10 ** (db / 20) * np.exp(1j * np.deg2rad(deg))
        s[p, 0, 0] = value(-12 - p, -40 + 7 * p)
        s[p, 1, 0] = value(15 - 0.25 * p, 120 - 9 * p)
        s[p, 0, 1] = value(-30 - p, -70 + 5 * p)
        s[p, 1, 1] = value(-9 + p, 25 + 3 * p)
    return skrf.Network(frequency=skrf.Frequency(1, 3, 3, "ghz"), s=s, name="amp")


def held(net, p):
    """The values of point p in held order: S11, S21, S12, S22."""
    return [net.s[p, 0, 0], net.s[p, 1, 0], net.s[p, 0, 1], net.s[p, 1, 1]]


def path(name):
    return os.path.join(HERE, name)


def main():
    net = amplifier()
    for form in ("db", "ma", "ri"):
        net.write_spreadsheet(file_name=path("skrf_%s.csv" % form), file_type="csv", form=form)

    ri_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_re", "_im")]
    rows = [[net.f[p]] + [x for v in held(net, p) for x in (v.real, v.imag)] for p in range(3)]
    np.savetxt(path("numpy_savetxt.csv"), np.array(rows), delimiter=",", header=",".join(ri_names))

    db_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_dB", "_PhaseDeg")]
    db_rows = [[net.f[p]] + [x for v in held(net, p) for x in (20 * np.log10(abs(v)), np.angle(v, deg=True))]
               for p in range(3)]
    pd.DataFrame(db_rows, columns=db_names).to_csv(path("pandas_to_csv.csv"))

    # write.csv: quoted headings, "" over the quoted row names, numbers to 15 significant digits, NA.
    with open(path("r_write_csv.csv"), "w", newline="") as f:
        f.write(",".join('"%s"' % h for h in [""] + db_names) + "\n")
        for p, row in enumerate(db_rows):
            cells = ["%.15g" % x for x in row]
            cells[0] = "%.0e" % row[0]  # R writes 1e+09
            if p == 1:
                cells[1] = cells[2] = "NA"
            f.write(",".join(['"%d"' % (p + 1)] + cells) + "\n")

    frame_top = "!CSV A.01.01\r\n!Date: Wednesday, December 16, 2026 23:10:00\r\n!Source: Standard\r\n\r\n" \
                "BEGIN CH1_DATA\r\n"
    with open(path("analyser_export.csv"), "w", newline="") as f:
        f.write(frame_top)
        f.write("Freq(Hz)," + ",".join("%s(REAL),%s(IMAG)" % (n, n) for n in HELD) + "\r\n")
        for p in range(3):
            f.write(",".join(["%.6E" % net.f[p]] + ["%.9E,%.9E" % (v.real, v.imag) for v in held(net, p)]) + "\r\n")
        f.write("END\r\n")
    with open(path("analyser_receivers.csv"), "w", newline="") as f:
        f.write(frame_top)
        f.write('Freq(Hz),"A,1"(REAL),"A,1"(IMAG),"R1,1"(REAL),"R1,1"(IMAG)\r\n')
        f.write("750000000000,1,2,3,4\r\n1100000000000,5,6,7,8\r\nEND\r\n")


# ---- Tables whose heading is missing, cut at another separator or under a title; a second analyser
# table; cells and rows as a spreadsheet or Python's csv module writes them.
#
#   numpy_default.csv        np.savetxt(f, rows): no header, blank delimiter (numpy's defaults)
#   numpy_one_row.csv        the same of the first point alone
#   numpy_comma.csv          np.savetxt(f, rows, delimiter=","): no header
#   numpy_blank_header.csv   np.savetxt(f, rows, header="Freq(Hz) S11_re ..."): "# " header, blanks
#   numpy_tab_header.csv     np.savetxt(..., delimiter="\t", header=...): "# " header, tabs
#   numpy_semicolon_header.csv  np.savetxt(..., delimiter=";", header=...): "# " header, semicolons
#   csv_title_semicolon.csv  csv.writer(delimiter=";"): a title row above the heading
#   analyser_two_tables.csv  the analyser's frame holding CH1_DATA and CH2_DATA, each to its END
#   csv_excel_na.csv         csv.writer: S21 at 2 GHz "#N/A" as a spreadsheet writes a missing value
#   csv_cut_rows.csv         csv.writer, the frequency last: the rows of 2 and 3 GHz cut short before
#                            it, their first cell empty and "NA"


def write_missing_headings(net):
    import csv
    names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_re", "_im")]
    rows = np.array([[net.f[p]] + [x for v in held(net, p) for x in (v.real, v.imag)] for p in range(3)])
    np.savetxt(path("numpy_default.csv"), rows)
    np.savetxt(path("numpy_one_row.csv"), rows[:1])
    np.savetxt(path("numpy_comma.csv"), rows, delimiter=",")
    np.savetxt(path("numpy_blank_header.csv"), rows, header=" ".join(names))
    np.savetxt(path("numpy_tab_header.csv"), rows, delimiter="\t", header="\t".join(names))
    np.savetxt(path("numpy_semicolon_header.csv"), rows, delimiter=";", header=";".join(names))

    with open(path("csv_title_semicolon.csv"), "w", newline="") as f:
        w = csv.writer(f, delimiter=";")
        w.writerow(["Amplifier A7, bench 2"])
        w.writerow(names)
        w.writerows(rows.tolist())

    with open(path("analyser_two_tables.csv"), "w", newline="") as f:
        f.write("!CSV A.01.01\r\n!Source: Standard\r\n\r\n")
        for channel in (1, 2):
            f.write("BEGIN CH%d_DATA\r\n" % channel)
            f.write("Freq(Hz)," + ",".join("%s(REAL),%s(IMAG)" % (n, n) for n in HELD) + "\r\n")
            for p in range(3):
                f.write(",".join(["%.6E" % net.f[p]] + ["%.9E,%.9E" % (v.real, v.imag) for v in held(net, p)])
                        + "\r\n")
            f.write("END\r\n")

    with open(path("csv_excel_na.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(names)
        for p, row in enumerate(rows.tolist()):
            if p == 1:
                row[3] = "#N/A"
            w.writerow(row)

    with open(path("csv_cut_rows.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(names[1:] + names[:1])
        for p, row in enumerate(rows.tolist()):
            row = row[1:] + row[:1]
            if p == 1:
                row = [""] + row[1:6]
            if p == 2:
                row = ["NA"] + row[1:7]
            w.writerow(row)
# ---- The same amplifier in other forms of naming and laying out its columns ----

def db_deg(v):
    return 20 * np.log10(abs(v)), np.angle(v, deg=True)


def write_other_forms(net):
    ri = [[x for v in held(net, p) for x in (v.real, v.imag)] for p in range(3)]
    re_im_names = ["Freq(Hz)"] + ["%s(%s)" % (part, n) for n in HELD for part in ("Re", "Im")]
    np.savetxt(path("numpy_re_im_header.csv"), np.array([[net.f[p]] + ri[p] for p in range(3)]), delimiter=",",
               header=",".join(re_im_names))

    # The report quotes every cell and writes 15 significant digits.
    with open(path("em_report.csv"), "w", newline="") as f:
        names = ["Freq [GHz]"] + ["%s(S(%s,%s)) []" % (kind, n[1], n[2]) for n in HELD for kind in ("dB", "ang_deg")]
        f.write(",".join('"%s"' % h for h in names) + "\n")
        for p in range(3):
            cells = [net.f[p] / 1e9] + [x for v in held(net, p) for x in db_deg(v)]
            f.write(",".join('"%.15g"' % x for x in cells) + "\n")

    # The analyser's comma export: the frequency in Hz under "freq", a separator ending every line.
    for name, prefix in (("analyser_comma_trace.csv", "%sTrc%d_%s"), ("analyser_colon_trace.csv", "%s:Trc%d_%s")):
        with open(path(name), "w", newline="") as f:
            f.write("freq," + "".join("%s,%s," % (prefix % ("re", t + 1, n), prefix % ("im", t + 1, n))
                                      for t, n in enumerate(HELD)) + "\n")
            for p in range(3):
                f.write("%d," % net.f[p] + "".join("%.12E,%.12E," % (v.real, v.imag) for v in held(net, p)) + "\n")

    with open(path("vna_tool.csv"), "w", newline="") as f:
        f.write("Freq (MHz)," + ",".join("re(%s),im(%s)" % (n, n) for n in HELD) + "\n")
        for p in range(3):
            f.write(",".join(["%g" % (net.f[p] / 1e6)] + ["%.15g" % x for x in ri[p]]) + "\n")

    net.to_dataframe(attrs=["s_db", "s_deg"]).to_csv(path("skrf_to_dataframe.csv"))

    db_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_dB", "_PhaseDeg")]
    db_rows = [[net.f[p]] + [x for v in held(net, p) for x in db_deg(v)] for p in range(3)]
    frame = pd.DataFrame(db_rows, columns=db_names)
    frame.to_csv(path("pandas_index_label_false.csv"), index_label=False)

    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "amp.csv")
        frame.to_csv(plain, index=False)
        script = ('df <- read.csv("%s", check.names=FALSE); write.table(df, "%s", sep=","); '
                  'write.csv(read.csv("%s"), "%s")' % (plain, path("r_write_table.csv"), plain,
                                                       path("r_read_write_csv.csv")))
        subprocess.run(["Rscript", "-e", script], check=True)

        # R's read.csv turns the signs of "dB(S(1,1)) []" and "Re(S11)" into dots: "dB.S.1.1.....", "Re.S11.".
        re_im = os.path.join(tmp, "re_im.csv")
        pd.DataFrame([[net.f[p]] + ri[p] for p in range(3)], columns=re_im_names).to_csv(re_im, index=False)
        script = ('write.csv(read.csv("%s"), "%s"); write.csv(read.csv("%s"), "%s", row.names=FALSE)'
                  % (path("em_report.csv"), path("r_read_write_csv_em.csv"), re_im,
                     path("r_read_write_csv_re_im.csv")))
        subprocess.run(["Rscript", "-e", script], check=True)


# ---- Tables whose rows hold a row name first, as pandas and R write them ----
#
#   pandas_table_index_label_false.csv  to_csv(index_label=False) of S11 and S21 alone: a table, no network
#   r_write_table_parts.csv             R's write.table(sep=",") of a parts list
#   pandas_numbered_index_label_false.csv  to_csv(index_label=False) of a frame of numbered columns:
#                                       a heading of numbers over rows that hold a row name first


def write_tables_with_row_names(net):
    frame = pd.DataFrame({"Freq(Hz)": net.f})
    for n, (i, j) in (("S11", (0, 0)), ("S21", (1, 0))):
        frame[n + "_dB"], frame[n + "_PhaseDeg"] = db_deg(net.s[:, i, j])
    frame.to_csv(path("pandas_table_index_label_false.csv"), index_label=False)
    numbered = pd.DataFrame([[net.f[p]] + [x for v in held(net, p) for x in (v.real, v.imag)] for p in range(3)])
    numbered.to_csv(path("pandas_numbered_index_label_false.csv"), index_label=False)
    script = ('parts <- data.frame(Part=c("R1","C2","L3"), Value=c(50,1e-12,2.2e-9), Qty=c(4,2,1)); '
              'write.table(parts, "%s", sep=",")' % path("r_write_table_parts.csv"))
    subprocess.run(["Rscript", "-e", script], check=True)


# ---- What pandas, R, numpy and scikit-rf write of the files above, or of their own frames ----

def write_rewritten_forms(net):
    import csv
    rows = [[net.f[p]] + held(net, p) for p in range(3)]
    header = "Freq(Hz),S11,S21,S12,S22"
    np.savetxt(path("numpy_savetxt_real.csv"), np.real(np.array(rows)), delimiter=",", header=header)
    np.savetxt(path("numpy_savetxt_complex.csv"), np.array(rows), delimiter=",", header=header)
    net.to_dataframe(attrs=["s"]).to_csv(path("skrf_to_dataframe_s.csv"))

    comma = path("analyser_comma_trace.csv")
    pd.read_csv(comma).to_csv(path("pandas_analyser_comma.csv"))
    pd.read_csv(comma).to_csv(path("pandas_analyser_comma_no_index.csv"), index=False)
    pd.read_csv(comma).to_csv(path("pandas_analyser_comma_index_label_false.csv"), index_label=False)
    subprocess.run(["Rscript", "-e", 'write.csv(read.csv("%s"), "%s", row.names=FALSE)'
                    % (comma, path("r_write_csv_analyser_comma.csv"))], check=True)

    db_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_dB", "_PhaseDeg")]
    frame = pd.DataFrame([[net.f[p]] + [x for v in held(net, p) for x in db_deg(v)] for p in range(3)],
                         columns=db_names)
    frame.to_csv(path("pandas_quote_all_index_label_false.csv"), index_label=False, quoting=csv.QUOTE_ALL)

    cut = path("r_write_table_cut_row.csv")
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "amp.csv")
        frame.to_csv(plain, index=False)
        subprocess.run(["Rscript", "-e", 'write.table(read.csv("%s", check.names=FALSE), "%s", sep=",")'
                        % (plain, cut)], check=True)
    with open(cut, newline="") as f:
        lines = f.read().split("\n")
    lines[3] = lines[3][:lines[3].rfind(",")]  # the row of 3 GHz loses its last cell
    with open(cut, "w", newline="") as f:
        f.write("\n".join(lines))

    sweep = skrf.Network(frequency=skrf.Frequency.from_f([1e5, 1.5e9, 3e9], unit="hz"), s=net.s, name="amp")
    swept = pd.DataFrame({"Frequency": sweep.f})
    for n, (i, j) in zip(HELD, ((0, 0), (1, 0), (0, 1), (1, 1))):
        swept[n + "_dB"], swept[n + "_PhaseDeg"] = db_deg(sweep.s[:, i, j])
    swept.to_csv(path("pandas_skrf_f_100khz.csv"), index=False)


# ---- Files saved again by a spreadsheet after a remark was typed beside one row, and other files whose
# rows end with a separator or whose S-parameters name no kind of value ----
#
#   pandas_to_csv_remark_saved.csv     pandas' to_csv(p) of the dB frame (its index under an empty heading),
#                                      opened in a spreadsheet, "checked 17 Dec" typed in the cell right of the
#                                      row of 2 GHz, saved as CSV: every other line padded with a separator
#   r_write_csv_remark_saved.csv       the same of R's write.csv(df, p): row names under an empty heading
#   r_write_table_remark_saved.csv     the same of R's write.table(df, p, sep=","): no heading over them
#   numpy_whole_ghz_row_separator.csv  np.savetxt(fmt="%.15g", newline=",\n") of the rows under the heading
#                                      "Freq(GHz),S11_dB,...": a whole-number sweep (1, 2, 3 GHz) whose
#                                      rows, not its heading, end with a separator
#   r_write_csv_no_kind.csv            R's write.csv(data.frame(Freq=..., S11=..., S21=..., S12=..., S22=...), p)
#                                      of the real parts: S-parameters named with no kind of value, every
#                                      heading quoted

def spreadsheet_saved(text, remark_row):
    """A CSV as a spreadsheet saves it after "checked 17 Dec" was typed in the cell right of row
    `remark_row` (0 for the heading): quotes a cell does not need dropped, every line padded with
    separators to the widest."""
    import csv
    import io
    rows = list(csv.reader(io.StringIO(text)))
    rows[remark_row].append("checked 17 Dec")
    widest = max(len(r) for r in rows)
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(r + [""] * (widest - len(r)) for r in rows)
    return out.getvalue()


def write_spreadsheet_saves(net):
    db_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_dB", "_PhaseDeg")]
    frame = pd.DataFrame([[net.f[p]] + [x for v in held(net, p) for x in db_deg(v)] for p in range(3)],
                         columns=db_names)
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "amp.csv")
        frame.to_csv(plain, index=False)
        written = {"pandas_to_csv": os.path.join(tmp, "pandas.csv"), "r_write_csv": os.path.join(tmp, "r.csv"),
                   "r_write_table": os.path.join(tmp, "r_table.csv")}
        frame.to_csv(written["pandas_to_csv"])
        script = ('df <- read.csv("%s", check.names=FALSE); write.csv(df, "%s"); write.table(df, "%s", sep=",")'
                  % (plain, written["r_write_csv"], written["r_write_table"]))
        subprocess.run(["Rscript", "-e", script], check=True)
        for name, source in written.items():
            with open(source, newline="") as f:
                text = f.read()
            with open(path(name + "_remark_saved.csv"), "w", newline="") as f:
                f.write(spreadsheet_saved(text, 2))

    ghz_names = ["Freq(GHz)"] + db_names[1:]
    rows = np.array([[net.f[p] / 1e9] + [x for v in held(net, p) for x in db_deg(v)] for p in range(3)])
    with open(path("numpy_whole_ghz_row_separator.csv"), "w", newline="") as f:
        f.write(",".join(ghz_names) + "\n")
        np.savetxt(f, rows, fmt="%.15g", delimiter=",", newline=",\n")

    f = ",".join("%.17g" % x for x in net.f)
    parts = ", ".join("%s=c(%s)" % (n, ",".join("%.17g" % held(net, p)[k].real for p in range(3)))
                      for k, n in enumerate(HELD))
    subprocess.run(["Rscript", "-e", 'write.csv(data.frame(Freq=c(%s), %s), "%s")'
                    % (f, parts, path("r_write_csv_no_kind.csv"))], check=True)


# ---- Headings glued as MATLAB glues them, numbers grouped by thousands, memory and limit columns ----

def matlab_name(heading):
    """MATLAB's matlab.lang.makeValidName, as readtable's VariableNamingRule 'modify' applies it."""
    heading = heading.strip()
    if not heading:
        return None
    out, capital = "", False
    for c in heading:
        if c.isspace():
            capital = True
            continue
        if capital and out and c.islower():
            c = c.upper()
        capital = False
        out += c if (c.isalnum() or c == "_") else "_"
    return out if out[0].isalpha() else "x" + out


def with_matlab_headings(source, target):
    with open(source, newline="") as f:
        lines = f.read().split("\n")
    names = lines[0].split(",")
    names = [matlab_name(n) or "Var%d" % (k + 1) for k, n in enumerate(names)]
    with open(target, "w", newline="") as f:
        f.write("\n".join([",".join(names)] + lines[1:]))


def write_glued_and_memory_forms(net):
    import csv
    for form in ("db", "ma", "ri"):
        with_matlab_headings(path("skrf_%s.csv" % form), path("matlab_skrf_%s.csv" % form))
    with_matlab_headings(path("skrf_to_dataframe.csv"), path("matlab_skrf_to_dataframe.csv"))

    ri = [[x for v in held(net, p) for x in (v.real, v.imag)] for p in range(3)]
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "amp.csv")
        ri_names = ["Freq(Hz)"] + [n + part for n in HELD for part in ("_re", "_im")]
        pd.DataFrame([[net.f[p]] + ri[p] for p in range(3)], columns=ri_names).to_csv(plain, index=False)
        script = ('df <- read.csv("%s", check.names=FALSE); '
                  'df[[1]] <- format(df[[1]], big.mark=",", scientific=FALSE, trim=TRUE); '
                  'write.csv(df, "%s", row.names=FALSE); write.table(df, "%s", sep=",")'
                  % (plain, path("r_thousands_hz.csv"), path("r_write_table_thousands.csv")))
        subprocess.run(["Rscript", "-e", script], check=True)

    memory = [[x / 2 for x in ri[p]] for p in range(3)]
    with open(path("analyser_memory.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["Freq(Hz)"] + [h for n in HELD for h in (n + " Mem Re", n + " Mem Im", n + " Re", n + " Im")])
        for p in range(3):
            w.writerow([int(net.f[p])] + [x for k in range(4) for x in memory[p][2 * k:2 * k + 2] + ri[p][2 * k:2 * k + 2]])
    with open(path("analyser_colon_memory.csv"), "w", newline="") as f:
        names = [h for t, n in enumerate(HELD) for h in ("re:Mem%d[Trc%d]_%s" % (t + 1, t + 1, n),
                                                          "im:Mem%d[Trc%d]_%s" % (t + 1, t + 1, n),
                                                          "re:Trc%d_%s" % (t + 1, n), "im:Trc%d_%s" % (t + 1, n))]
        f.write("freq," + "".join(h + "," for h in names) + "\n")
        for p in range(3):
            cells = [x for k in range(4) for x in memory[p][2 * k:2 * k + 2] + ri[p][2 * k:2 * k + 2]]
            f.write("%d," % net.f[p] + "".join("%.12E," % x for x in cells) + "\n")

    frame = pd.read_csv(path("skrf_db.csv"))
    frame.insert(list(frame.columns).index("S21 Log Mag(dB)"), "Spec S21 (dB)", [14.0, 14.0, 14.0])
    frame.insert(list(frame.columns).index("S21 Phase(deg)") + 1, "S21 Upper Limit (dB)", [16.0, 16.0, 16.0])
    frame.to_csv(path("skrf_db_limits.csv"), index=False)

    net.to_dataframe(attrs=["s_db", "s_deg", "s_deg_unwrap"]).to_csv(path("skrf_to_dataframe_unwrap.csv"))

    with open(path("pandas_semicolon_em.csv"), "w", newline="") as f:
        f.write("Amplifier A7, bench 2\n")
        pd.read_csv(path("em_report.csv")).to_csv(f, sep=";", decimal=",", index=False)


if __name__ == "__main__":
    main()
    write_missing_headings(amplifier())
    write_other_forms(amplifier())
    write_tables_with_row_names(amplifier())
    write_rewritten_forms(amplifier())
    write_spreadsheet_saves(amplifier())
    write_glued_and_memory_forms(amplifier())
