#!/usr/bin/env python3
"""Writes Korvex's component library: index.json and one pair of two-port Touchstone files per part.

No measured vendor data comes with Korvex, so every part here is computed from a parasitic model of
an 0201 chip part; the index labels the library "Modelled" so that no screen claims a measurement.

  Inductors  (series KML0201, 68 values, 0.6-75 nH): the inductance L in series with a resistance
             R(f) = Rdc * sqrt(1 + f / Fskin) that grows with the skin effect, the pair shunted by
             the winding capacitance Cp, which sets the self-resonance 1 / (2 pi sqrt(L Cp)).
  Capacitors (series KMC0201, 118 values, 0.1-56 pF): the capacitance C in series with the
             equivalent series inductance ESL and resistance ESR(f) (metal loss growing with
             sqrt(f), dielectric loss tan(delta) / (omega C)); self-resonance 1 / (2 pi sqrt(ESL C)).

Each part file holds the part mounted in series between two 50-ohm ports ("_series.s2p") or in
shunt from the through line to ground ("_shunt.s2p"); a "! Model:" comment line states the model's
values. Run it from any folder: python3 make_library.py (standard library only). The output is
deterministic; running it again reproduces the committed files.
"""
import cmath
import json
import math
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
Z0 = 50.0
VENDOR = "Modelled"

# 100 MHz to 10 GHz in 100 MHz steps: fine enough for linear interpolation between points (the
# models are smooth away from their self-resonance), small enough to keep the library near 3 MB.
FREQS_GHZ = [round(0.1 * i, 1) for i in range(1, 101)]

E24 = (1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
       3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1)


def tenths(lo, hi):
    """Values lo, lo + 0.1, ..., hi as exact decimal texts."""
    return [f"{i / 10:.1f}" for i in range(round(lo * 10), round(hi * 10) + 1)]


def e24(lo, hi):
    out = []
    for decade in (1, 10, 100):
        for m in E24:
            v = round(m * decade, 1)
            if lo <= v <= hi:
                out.append(f"{v:g}")
    return out


# Fine 0.1 steps at the low end, where one step matters most, then the E24 series.
INDUCTOR_NH = tenths(0.6, 4.3) + e24(4.7, 75)
CAPACITOR_PF = tenths(0.1, 9.9) + e24(10, 56)


def inductor_code(text):
    """4.7 nH -> "4N7", 0.6 nH -> "0N6", 10 nH -> "10N"."""
    v = float(text)
    if v < 10:
        whole, frac = text.split(".") if "." in text else (text, "0")
        return f"{whole}N{frac}"
    return f"{round(v)}N"


def capacitor_code(text):
    """0.5 pF -> "R50", 4.7 pF -> "4R7", 10 pF -> "100", 56 pF -> "560" (three-digit code)."""
    v = float(text)
    if v < 1:
        return "R" + text.split(".")[1] + "0"
    if v < 10:
        whole, frac = text.split(".") if "." in text else (text, "0")
        return f"{whole}R{frac}"
    digits = f"{round(v)}"
    return digits[:2] + str(len(digits) - 2)


# Each model is a dict of its values; UNITS gives the unit that the "! Model:" line writes after each.
UNITS = {"L": "H", "Rdc": "ohm", "Fskin": "Hz", "Cp": "F", "C": "F", "ESL": "H", "Rs0": "ohm", "Rs1": "ohm",
         "tand": ""}


def inductor_model(nh):
    return {
        "L": nh * 1e-9,
        "Rdc": 0.08 + 0.06 * nh,
        "Fskin": 50e6,
        # Winding capacitance grows slowly with the number of turns.
        "Cp": (0.030 + 0.025 * math.log10(nh / 0.6)) * 1e-12,
    }


def capacitor_model(pf):
    return {
        "C": pf * 1e-12,
        "ESL": (0.25 + 0.002 * pf) * 1e-9,
        "Rs0": 0.08,     # contact resistance
        "Rs1": 0.12,     # electrode loss at 1 GHz, growing with sqrt(f)
        "tand": 5e-4,    # C0G dielectric
    }


def inductor_z(m, f_hz):
    w = 2 * math.pi * f_hz
    r = m["Rdc"] * math.sqrt(1 + f_hz / m["Fskin"])
    y = 1 / complex(r, w * m["L"]) + 1j * w * m["Cp"]
    return 1 / y


def capacitor_z(m, f_hz):
    w = 2 * math.pi * f_hz
    esr = m["Rs0"] + m["Rs1"] * math.sqrt(f_hz / 1e9) + m["tand"] / (w * m["C"])
    return complex(esr, w * m["ESL"] - 1 / (w * m["C"]))


def series_s(z):
    d = 2 * Z0 + z
    return z / d, 2 * Z0 / d


def shunt_s(z):
    d = 2 * z + Z0
    return -Z0 / d, 2 * z / d


def srf_ghz(a, b):
    return 1 / (2 * math.pi * math.sqrt(a * b)) / 1e9


def write_part(path, title, model_line, srf, z_of, mounting):
    lines = [
        f"! {title}",
        "! Korvex modelled component library: computed from a parasitic model, not measured.",
        f"! {model_line}",
        f"! Self-resonance of the model: {srf:.4g} GHz",
        f"! Mounted {mounting} between two 50-ohm ports. Made by make_library.py.",
        "# GHz S RI R 50",
    ]
    for f in FREQS_GHZ:
        s11, s21 = (series_s if mounting == "in series" else shunt_s)(z_of(f * 1e9))
        vals = " ".join(f"{x.real:.7g} {x.imag:.7g}" for x in (s11, s21, s21, s11))
        lines.append(f"{f:g} {vals}")
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


# type letter, folder, series, values, value exponent, unit, code, model, impedance, resonating pair,
# description, file-name suffix before the mounting
KINDS = (
    ("L", "inductors", "KML0201", INDUCTOR_NH, "e-9", "nH", inductor_code, inductor_model, inductor_z, ("L", "Cp"),
     "chip inductor (0201)", ""),
    ("C", "capacitors", "KMC0201", CAPACITOR_PF, "e-12", "pF", capacitor_code, capacitor_model, capacitor_z,
     ("C", "ESL"), "C0G chip capacitor (0201)", "_DC0V_25degC"),
)


def main():
    index = []
    for (letter, folder, series, values, exponent, unit, code, model_of, z_of, pair, description,
         suffix) in KINDS:
        shutil.rmtree(os.path.join(HERE, folder), ignore_errors=True)
        os.makedirs(os.path.join(HERE, folder))
        for text in values:
            pn = f"{series}-{code(text)}"
            m = model_of(float(text))
            model_line = "Model: " + ", ".join(f"{k}={v:.6g} {UNITS[k]}".rstrip() for k, v in m.items())
            srf = srf_ghz(m[pair[0]], m[pair[1]])
            for mounting in ("series", "shunt"):
                write_part(os.path.join(HERE, folder, f"{pn}{suffix}_{mounting}.s2p"),
                           f"{pn}  {text} {unit} {description}", model_line, srf,
                           lambda f, m=m: z_of(m, f), "in " + mounting)
            index.append({"pn": pn, "val": float(text + exponent), "type": letter, "vendor": VENDOR,
                          "series": series})

    pns = [p["pn"] for p in index]
    assert len(set(pns)) == len(pns), "part numbers must be unique"
    with open(os.path.join(HERE, "index.json"), "w", newline="\n") as out:
        out.write("[\n" + ",\n".join("  " + json.dumps(p) for p in index) + "\n]\n")
    print(f"{len(INDUCTOR_NH)} inductors, {len(CAPACITOR_PF)} capacitors, {len(FREQS_GHZ)} frequencies")


if __name__ == "__main__":
    main()
