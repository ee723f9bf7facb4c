#include "chart/data_views.h"

#include <cctype>
#include <cmath>

#include "rf/number_text.h"
#include "rf/renormalize.h"

namespace korvex {

namespace {

constexpr double kRadToDeg = 180.0 / 3.141592653589793;

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Row and column of a value position.
std::pair<int, int> portsOf(int ports, std::size_t position) {
    if (ports == 2) {
        static constexpr std::pair<int, int> kTwoPort[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
        if (position < 4) return kTwoPort[position];
    }
    const int n = ports > 0 ? ports : 1;
    return {static_cast<int>(position / static_cast<std::size_t>(n)) + 1,
            static_cast<int>(position % static_cast<std::size_t>(n)) + 1};
}

double dbOrFloor(const Complex& s) {
    const double mag = s.abs();
    return mag > 1e-30 ? 20.0 * std::log10(mag) : -999.0;
}

double angleDeg(const Complex& s) {
    return std::atan2(s.im, s.re) * kRadToDeg;
}

}  // namespace

std::string sParamName(int ports, std::size_t position) {
    const auto [i, j] = portsOf(ports, position);
    return "S" + std::to_string(i) + std::to_string(j);
}

std::optional<std::size_t> chipIndexOf(std::size_t valueCount, std::size_t position, int chipPorts) {
    const int n = portCountOf(valueCount);
    if (chipPorts < 1 || n < 1 || static_cast<std::size_t>(n) * static_cast<std::size_t>(n) != valueCount ||
        n == chipPorts)
        return position;
    if (position >= valueCount) return std::nullopt;
    const auto [i, j] = portsOf(n, position);
    if (i > chipPorts || j > chipPorts) return std::nullopt;
    if (chipPorts == 2) return static_cast<std::size_t>((i - 1) + 2 * (j - 1));
    return static_cast<std::size_t>(chipPorts) * static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(j - 1);
}

std::vector<bool> visibleValuesOf(std::size_t valueCount, const std::vector<bool>& paramVisible,
                                  int chipPorts) {
    std::vector<bool> out(valueCount, false);
    for (std::size_t p = 0; p < valueCount; ++p) {
        const auto k = chipIndexOf(valueCount, p, chipPorts);
        out[p] = k && *k < paramVisible.size() && paramVisible[*k];
    }
    return out;
}

std::string textViewContent(const std::vector<RFFilePtr>& files, ViewRange view) {
    std::string out;
    for (const auto& f : files) {
        if (!f || !f->isVisible || f->s2pData.empty()) continue;
        out += "--- " + f->name + " ---\n";
        out += "Comments:";
        const std::string_view comments = trim(f->s2pHeader);
        if (comments.empty()) {
            out += " (none)\n";
        } else {
            out += '\n';
            out += comments;
            out += '\n';
        }
        const std::size_t values = f->s2pData.front().sParams.size();
        const int ports = portCountOf(values);
        const std::string format = f->format ? *f->format : "RI";
        const std::string kind = upper(format);
        // Values are listed as stored, so the header names the reference they are stored against.
        const std::vector<double>& refs = f->referenceImpedances;
        if (refs.empty() || allReferredTo(refs, refs.front())) {
            out += "# GHz S " + format + " R " +
                   impedanceText(refs.empty() ? kSystemReference : refs.front()) + "\n";
        } else {
            out += "# GHz S " + format + "\n[Reference]";
            for (const double z : refs) out += " " + impedanceText(z);
            out += '\n';
        }
        out += "Freq(GHz)";
        for (std::size_t p = 0; p < values; ++p) {
            const std::string n = sParamName(ports, p);
            if (kind == "DB")
                out += "  " + n + "_dB  " + n + "_phase";
            else if (kind == "MA")
                out += "  " + n + "_mag  " + n + "_phase";
            else
                out += "  " + n + "_re   " + n + "_im";
        }
        out += '\n';
        for (const auto& pt : f->s2pData) {
            if (!(pt.freq >= view.start && pt.freq <= view.end)) continue;
            out += toFixed(pt.freq, 6);
            for (const Complex& s : pt.sParams) {
                out += "  ";
                if (kind == "DB") {
                    out += toFixed(dbOrFloor(s), 6) + " " + toFixed(angleDeg(s), 4);
                } else if (kind == "MA") {
                    out += toFixed(s.abs(), 6) + " " + toFixed(angleDeg(s), 4);
                } else {
                    out += toFixed(s.re, 6) + " " + toFixed(s.im, 6);
                }
            }
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

std::string _tableNumFormat(std::string_view field) {
    const auto v = parseDouble(trim(field));
    return v ? toFixed(*v, 2) : std::string(field);
}

std::pair<std::string, std::string> tableValueTexts(const Complex& s, std::string_view format) {
    const std::string kind = upper(format);
    if (kind == "DB") return {toFixed(dbOrFloor(s), 2), toFixed(angleDeg(s), 2) + "\u00B0"};
    if (kind == "MA") return {toFixed(s.abs(), 2), toFixed(angleDeg(s), 2) + "\u00B0"};
    return {toFixed(s.re, 2), toFixed(s.im, 2)};
}

std::string tableCellValue(const Complex& s, std::string_view format) {
    auto [a, b] = tableValueTexts(s, format);
    return a + ", " + b;
}

std::vector<std::string> tableGridColumns(std::size_t values, std::string_view format) {
    const std::string kind = upper(format);
    const int ports = portCountOf(values);
    std::vector<std::string> out{"Freq(GHz)"};
    for (std::size_t p = 0; p < values; ++p) {
        const std::string n = sParamName(ports, p);
        if (kind == "DB") {
            out.push_back(n + "_dB");
            out.push_back(n + "_\u00B0");
        } else if (kind == "MA") {
            out.push_back(n + "_Mag");
            out.push_back(n + "_\u00B0");
        } else {
            out.push_back(n + "_Re");
            out.push_back(n + "_Im");
        }
    }
    return out;
}

int tableViewSetIndex(const std::vector<RFFilePtr>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        if (!f || !f->isVisible) continue;
        if ((f->tableHeaders && !f->tableHeaders->empty()) || !f->s2pData.empty()) return static_cast<int>(i);
    }
    return -1;
}

bool anyTableData(const std::vector<RFFilePtr>& files) {
    for (const auto& f : files)
        if (f && f->tableHeaders && !f->tableHeaders->empty()) return true;
    return false;
}

}  // namespace korvex
