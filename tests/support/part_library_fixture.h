#pragma once

// A small component library written to a temporary folder: inductors and capacitors computed from
// known parasitic models, so a test knows every part's impedance and can build a load that exactly
// one combination of parts matches. Part numbers listed in `missing` are in the index without a file.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "library/library_manager.h"
#include "rf/complex.h"

namespace parttest {

using korvex::Complex;

struct PartModel {
    std::string pn;
    char type;     // 'L' or 'C'
    double value;  // henries or farads
    double r;      // series resistance, ohms
    double para;   // inductor: winding capacitance (F); capacitor: series inductance (H)
};

// The model's impedance at f GHz: (R + jwL) || 1/(jwCp) for an inductor, R + jwESL + 1/(jwC) for a
// capacitor.
inline Complex impedance(const PartModel& p, double fGHz) {
    const double w = 2 * std::numbers::pi * fGHz * 1e9;
    if (p.type == 'L') {
        const Complex zl(p.r, w * p.value);
        return Complex(1.0) / (zl.inverse() + Complex(0.0, w * p.para));
    }
    return Complex(p.r, w * p.para - 1.0 / (w * p.value));
}

// Inductors of 1.0 ... 8.0 nH and capacitors of 0.5 ... 5.0 pF, both in steps of a tenth, with
// parasitics large enough that the best part is often not the one nearest in value.
inline std::vector<PartModel> standardParts(double cp = 0.3e-12, double esl = 0.2e-9) {
    std::vector<PartModel> parts;
    for (int i = 10; i <= 80; ++i) {
        char pn[16];
        std::snprintf(pn, sizeof pn, "TL%02dN%d", i / 10, i % 10);
        parts.push_back({pn, 'L', i * 0.1e-9, 0.2, cp});
    }
    for (int i = 5; i <= 50; ++i) {
        char pn[16];
        std::snprintf(pn, sizeof pn, "TC%02dP%d", i / 10, i % 10);
        parts.push_back({pn, 'C', i * 0.1e-12, 0.1, esl});
    }
    return parts;
}

class PartLibrary {
  public:
    explicit PartLibrary(std::vector<PartModel> parts, std::set<std::string> missing = {},
                         const std::string& tag = "lib")
        : parts_(std::move(parts)) {
        dir_ = std::filesystem::temp_directory_path() /
               ("korvex_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "inductors");
        std::filesystem::create_directories(dir_ / "capacitors");
        std::string index = "[";
        for (const PartModel& p : parts_) {
            index += std::string(index.size() > 1 ? "," : "") + "{\"pn\": \"" + p.pn +
                     "\", \"val\": " + number(p.value) + ", \"type\": \"" + p.type +
                     "\", \"vendor\": \"Modelled\", \"series\": \"" + (p.type == 'L' ? "TL" : "TC") + "\"}";
            if (!missing.count(p.pn)) writePart(p);
        }
        index += "]";
        ok_ = library.loadIndexText(index, dir_.string());
    }
    ~PartLibrary() { std::filesystem::remove_all(dir_); }
    PartLibrary(const PartLibrary&) = delete;
    PartLibrary& operator=(const PartLibrary&) = delete;

    bool ok() const { return ok_; }
    const PartModel& part(const std::string& pn) const {
        for (const PartModel& p : parts_)
            if (p.pn == pn) return p;
        throw std::runtime_error("no part " + pn);
    }
    const std::filesystem::path& folder() const { return dir_; }

    korvex::LibraryManager library;

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    static std::string number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    void writePart(const PartModel& p) const {
        const std::string file = p.type == 'L' ? "inductors/" + p.pn + "_series.s2p"
                                               : "capacitors/" + p.pn + "_DC0V_25degC_series.s2p";
        std::ofstream out(dir_ / file);
        out << "! " << p.pn << " computed from its parasitic model\n# GHz S RI R 50\n";
        for (int i = 1; i <= 30; ++i) {
            const double f = 0.1 * i;
            const Complex z = impedance(p, f);
            const Complex s11 = z / (Complex(100.0) + z), s21 = Complex(100.0) / (Complex(100.0) + z);
            out << number(f) << ' ' << number(s11.re) << ' ' << number(s11.im) << ' ' << number(s21.re) << ' '
                << number(s21.im) << ' ' << number(s21.re) << ' ' << number(s21.im) << ' ' << number(s11.re)
                << ' ' << number(s11.im) << '\n';
        }
    }

    std::vector<PartModel> parts_;
    std::filesystem::path dir_;
    bool ok_ = false;
};

// The reflection of load impedance z in a 50-ohm system.
inline Complex gammaOf(const Complex& z) {
    return (z - Complex(50.0)) / (z + Complex(50.0));
}

// The load that a network matches exactly to 50 ohms: the network's elements from the port to the
// device, each a series impedance or a shunt element given by its impedance, peeled off one by one.
struct Element {
    bool series;
    Complex z;
};
inline Complex loadMatchedBy(const std::vector<Element>& fromPort) {
    Complex z(50.0);
    for (const Element& e : fromPort) z = e.series ? z - e.z : (z.inverse() - e.z.inverse()).inverse();
    return z;
}

}  // namespace parttest
