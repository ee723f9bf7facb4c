/*
 * Reads one entry of the library index into a ComponentDef, checking its required fields before
 * building it. It also derives the folder and data-file name of a part from its type letter.
 * isSafePartNumber screens a part number before it may become part of a file name.
 */
#include "library/component_def.h"

#include "rf/number_text.h"

namespace korvex {

ComponentDef ComponentDef::fromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw Error("a part entry is not an object");
    const auto pn = j.find("pn");
    const auto val = j.find("val");
    const auto type = j.find("type");
    // "pn" is checked first so that the later error messages can name the part.
    if (pn == j.end() || !pn->is_string()) throw Error("a part entry has no text \"pn\"");
    if (val == j.end() || !val->is_number())
        throw Error("part " + pn->get<std::string>() + " has no number \"val\"");
    if (type == j.end() || !type->is_string())
        throw Error("part " + pn->get<std::string>() + " has no text \"type\"");
    ComponentDef def(pn->get<std::string>(), val->get<double>(), type->get<std::string>());
    // A missing label, or one that is not a string, becomes an empty string rather than an error.
    const auto label = [&](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    def.vendor = label("vendor");
    def.series = label("series");
    return def;
}

std::string ComponentDef::getFolder() const {
    return type == "L" ? "inductors" : "capacitors";
}

std::string ComponentDef::getFileName() const {
    return type == "L" ? pn + "_series.s2p" : pn + "_DC0V_25degC_series.s2p";
}

bool isSafePartNumber(std::string_view pn) {
    // ".." is refused anywhere in the number, so "A..B" fails as well as "../x".
    if (pn.empty() || pn.find("..") != std::string_view::npos) return false;
    for (const char c : pn) {
        // Bytes below 0x20 and DEL (0x7f) count as control characters; bytes of 0x80 and above
        // pass.
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

}  // namespace korvex
