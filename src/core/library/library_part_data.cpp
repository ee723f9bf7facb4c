#include "library/library_part_data.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "library/library_files.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/renormalize.h"
#include "sim/point_interpolation.h"

namespace korvex {

namespace {

// A part file is a few hundred points; anything this large is not one.
constexpr std::uintmax_t kMaxPartFileBytes = 64u << 20;

bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

Complex fromPair(double a, double b, PairFormat format) {
    if (format == PairFormat::ri) return {a, b};
    const double mag = format == PairFormat::ma ? a : std::pow(10.0, a / 20.0);
    const double rad = b * std::numbers::pi / 180.0;
    return {mag * std::cos(rad), mag * std::sin(rad)};
}

void writeLog(const DiagnosticLog& log, const std::string& line) {
    if (log) {
        log(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

}  // namespace

bool isSpecialPart(const ComponentDef& part) {
    return part.pn == "0 Ohm" || part.pn == "OPEN";
}

RFFile parseLibraryPartText(std::string_view name, std::string_view text) {
    double unit = 1e9;
    PairFormat format = PairFormat::ri;
    double reference = kSystemReference;
    std::vector<double> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '!') continue;
        if (line.front() == '#') {
            const OptionLine o = readOptionLine(line, UnitWords::afterBlank);
            if (o.hzPerUnit) unit = *o.hzPerUnit;
            if (o.format) format = *o.format;
            if (o.reference) reference = *o.reference;
            continue;
        }
        const std::string_view data = line.substr(0, line.find('!'));
        std::size_t t = 0;
        while (t < data.size()) {
            while (t < data.size() && isBlankChar(data[t])) ++t;
            const std::size_t start = t;
            while (t < data.size() && !isBlankChar(data[t])) ++t;
            if (t > start) tokens.push_back(parseDouble(data.substr(start, t - start)).value_or(0.0));
        }
    }

    RFFile file;
    file.name = std::string(name);
    file.referenceImpedances = {reference, reference};
    const std::size_t records = tokens.size() / 9;
    file.s2pData.reserve(records);
    for (std::size_t r = 0; r < records; ++r) {
        const double* v = tokens.data() + 9 * r;
        SParamList s(4);
        for (std::size_t k = 0; k < 4; ++k) s[k] = fromPair(v[1 + 2 * k], v[2 + 2 * k], format);
        file.s2pData.emplace_back(v[0] * unit / 1e9, std::move(s));
    }
    return file;
}

std::optional<RFFile> loadAndParseAsset(const std::string& path, const DiagnosticLog& log) {
    try {
        const std::string text = readLibraryFile(path, kMaxPartFileBytes);
        const auto slash = path.find_last_of('/');
        RFFile file = parseLibraryPartText(slash == std::string::npos ? path : path.substr(slash + 1), text);
        // The search mounts every part between 50-ohm ports.
        if (!allReferredTo(file.referenceImpedances)) {
            writeLog(log, "Library part file " + file.name + " renormalised from " +
                              referenceText(file.referenceImpedances) + " to 50 ohms");
            file.s2pData = renormalizedPoints(file.s2pData, file.referenceImpedances);
            file.referenceImpedances.assign(2, kSystemReference);
        }
        return file;
    } catch (const std::exception& e) {
        writeLog(log, std::string("Library part file not read: ") + e.what());
        return std::nullopt;
    }
}

RFFile generateIdealS2P(const ComponentDef& part, const std::vector<TouchstonePoint>& portData) {
    RFFile file;
    file.name = part.pn + "_series";
    file.s2pData.reserve(portData.size());
    for (const TouchstonePoint& p : portData) {
        const double omega = 2.0 * std::numbers::pi * p.freq * 1e9;
        double x = 0.0;
        if (part.type == "L") {
            x = omega * part.val;
        } else {
            // An open at DC as for a capacitor of no value, instead of an infinite reactance.
            const double wc = omega * part.val;
            x = wc != 0.0 ? -1.0 / wc : -1e12;
        }
        const Complex s21 = Complex(100.0, 0.0) / Complex(100.0, x);
        file.s2pData.emplace_back(p.freq, SParamList{Complex(), s21, s21, Complex()});
    }
    return file;
}

TouchstonePoint interpolatePartData(const std::vector<TouchstonePoint>& points, double f) {
    if (points.empty()) return TouchstonePoint(f, SParamList());
    return interpolatePoint(points, f);
}

LibraryPartCache::LibraryPartCache(const LibraryManager& library, DiagnosticLog log)
    : library_(library), log_(std::move(log)) {}

PartData LibraryPartCache::partData(const ComponentDef& part) {
    const auto path = library_.partFilePath(part.pn);
    // A part number that the index does not hold, or that cannot name a file, never reaches the file
    // system; it is remembered under a key that no path can take.
    const std::string key = path ? *path : std::string(1, '\0') + part.pn;
    const auto [it, firstUse] = tried_.try_emplace(key);
    if (!firstUse) return it->second;
    if (path) {
        if (auto file = loadAndParseAsset(*path, log_))
            it->second = std::make_shared<const RFFile>(std::move(*file));
    } else {
        writeLog(log_, "Library part not in the index: " + part.pn);
    }
    if (!it->second) missing_.push_back(part.pn);
    return it->second;
}

std::vector<PartData> LibraryPartCache::loadComboFiles(const std::vector<TouchstonePoint>& portData,
                                                       const std::vector<ComponentDef>& combo) {
    std::vector<PartData> out;
    out.reserve(combo.size());
    for (const ComponentDef& part : combo) {
        if (isSpecialPart(part)) {
            out.push_back(std::make_shared<const RFFile>(part.pn, std::vector<TouchstonePoint>{}));
            continue;
        }
        PartData data = partData(part);
        out.push_back(data ? std::move(data)
                           : std::make_shared<const RFFile>(generateIdealS2P(part, portData)));
    }
    return out;
}

}  // namespace korvex
