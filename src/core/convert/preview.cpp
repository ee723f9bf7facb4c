#include "convert/preview.h"

#include "convert/sparam_csv.h"
#include "convert/touchstone_out.h"
#include "rf/sparam_names.h"

namespace korvex {

std::string _formatPreview(const RFFile& file, std::optional<std::string_view> format, int a, int b) {
    const int n = _portCount(file);
    if (n < 1 || a < 1 || b < 1 || a > n || b > n) return {};
    const std::string tag = toUpperAscii(format.value_or("DB"));
    std::string out = sParamName(n, b, a);
    if (tag == "RI")
        out += "  (Re/Im)   Freq(GHz), Re, Im\n";
    else if (tag == "MA")
        out += "  (Mag/Phase)   Freq(GHz), Mag, Phase(deg)\n";
    else
        out += "  (dB/Phase)   Freq(GHz), dB, Phase(deg)\n";
    const auto pos = static_cast<std::size_t>(valuePosition(n, b, a));
    const std::size_t total = file.s2pData.size();
    const std::size_t shown = std::min<std::size_t>(total, 200);
    for (std::size_t k = 0; k < shown; ++k) {
        const auto& p = file.s2pData[k];
        const Complex z = pos < p.sParams.size() ? p.sParams[pos] : Complex{};
        appendNumber(out, p.freq);
        out += ", ";
        if (tag == "RI") {
            appendNumber(out, z.re);
            out += ", ";
            appendNumber(out, z.im);
        } else if (tag == "MA") {
            appendNumber(out, z.abs());
            out += ", ";
            appendNumber(out, angleDeg(z));
        } else {
            appendNumber(out, dbOfMagnitude(z.abs()));
            out += ", ";
            appendNumber(out, angleDeg(z));
        }
        out += '\n';
    }
    if (total > shown) out += "... (" + std::to_string(total - shown) + " more)\n";
    return out;
}

std::string _dbPhasePreview(const RFFile& file, int a, int b) {
    return _formatPreview(file, "DB", a, b);
}

std::string _truncateLines(std::string_view text, int n) {
    if (n <= 0) return {};
    std::size_t pos = 0;
    int pieces = 0;
    while (true) {
        const std::size_t nl = text.find('\n', pos);
        ++pieces;
        if (nl == std::string_view::npos) return std::string(text);
        if (pieces == n) return std::string(text.substr(0, nl));
        pos = nl + 1;
    }
}

std::string exportListText(std::string_view header, const std::vector<std::string>& names) {
    std::string s(header);
    s += "Export ready: " + std::to_string(names.size()) + " file(s)\n";
    for (std::size_t i = 0; i < names.size() && i < 5; ++i) {
        if (i) s += '\n';
        s += names[i];
    }
    if (names.size() >= 6) s += "\n...";
    return s;
}

}  // namespace korvex
