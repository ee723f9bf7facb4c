#include "chart/marker_files.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "rf/number_text.h"

namespace korvex {

std::string markersJsonText(const std::vector<double>& markersGhz) {
    std::string out = "{\n  \"version\": 1,\n  \"unit\": \"GHz\",\n  \"markers\": [";
    if (markersGhz.empty()) return out + "]\n}";
    for (std::size_t i = 0; i < markersGhz.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        out += toShortString(markersGhz[i]);
    }
    return out + "\n  ]\n}";
}

std::vector<double> parseMarkersJson(std::string_view text) {
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) throw Error("not a JSON text");
    if (!doc.is_object() || !doc.contains("markers") || !doc["markers"].is_array())
        throw Error("no \"markers\" list");
    std::vector<double> out;
    int position = 0;
    for (const auto& v : doc["markers"]) {
        ++position;
        if (!v.is_number()) throw Error("marker " + std::to_string(position) + " is not a number");
        const double f = v.get<double>();
        if (!std::isfinite(f)) throw Error("marker " + std::to_string(position) + " is not finite");
        out.push_back(f);
    }
    return out;
}

namespace {

std::string cell(const std::optional<double>& v) {
    if (!v) return "N/A";
    return toFixed(*v, 2);  // "NaN" for a value that is not a number
}

}  // namespace

std::string markerValuesCsvText(const std::vector<double>& markersGhz,
                                const std::vector<MarkerValueRow>& rows,
                                const std::vector<MarkerDeltaRow>& deltas) {
    std::string out = "Dn,File name,Sij";
    for (std::size_t j = 0; j < markersGhz.size(); ++j) out += ",M" + std::to_string(j + 1);
    out += "\n,,";
    for (double f : markersGhz) out += "," + toFixed(f * 1000.0, 2);
    out += '\n';
    for (const auto& r : rows) {
        out += "D" + std::to_string(r.setNumber) + "," + escapeCsv(r.setName) + "," + r.label;
        for (const auto& v : r.values) out += "," + cell(v);
        out += '\n';
    }
    for (const auto& d : deltas) {
        out += "D1-D" + std::to_string(d.setNumber) + ",," + d.label;
        for (const auto& v : d.values) out += "," + cell(v);
        out += '\n';
    }
    return out;
}

}  // namespace korvex
