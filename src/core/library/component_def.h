#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace korvex {

// One part of the component library. The index must give `pn`, `val` and `type`; the two labels are
// optional and only describe the data (who made it, which part family), for the texts that present
// the library.
struct ComponentDef {
    std::string pn;
    double val = 0.0;  // henries for an inductor, farads for a capacitor
    std::string type;  // "L" or "C"
    std::string vendor;
    std::string series;

    ComponentDef() = default;
    ComponentDef(std::string partNumber, double value, std::string typeLetter)
        : pn(std::move(partNumber)), val(value), type(std::move(typeLetter)) {}

    // Throws korvex::Error when the entry is not an object, "pn" or "type" is not a string, or "val"
    // is not a number. Labels of another type than string are ignored.
    static ComponentDef fromJson(const nlohmann::json& j);

    // "inductors" for type "L", else "capacitors".
    std::string getFolder() const;
    // pn + "_series.s2p" for type "L", else pn + "_DC0V_25degC_series.s2p".
    std::string getFileName() const;
};

// Whether a part number may become part of a file name inside the library folder: not empty, no
// path separator or drive colon, no "..", no control character.
bool isSafePartNumber(std::string_view pn);

}  // namespace korvex
