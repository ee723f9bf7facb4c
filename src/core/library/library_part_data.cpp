#include "library/library_part_data.h"

#include <cmath>
#include <filesystem>
#include <numbers>

#include "library/library_files.h"
#include "rf/read_warnings.h"
#include "rf/renormalize.h"
#include "rf/zip_touchstone.h"
#include "sim/point_interpolation.h"

namespace korvex {

namespace {

// A part file is a few hundred points; anything this large is not one.
constexpr std::uintmax_t kMaxPartFileBytes = 64u << 20;

// A part file read as every Touchstone file is read (but for its pairs' format where none is named),
// and held to what the search mounts: a two-port of at least one record. A file without one is no
// part: a set of no point would be scored as if the part were left out of the circuit.
RFFile readPartText(std::string_view name, std::string_view text) {
    TouchstoneRead read = readPartTouchstone(name, text);
    checkEntryRecords(read.file);
    const int ports = read.file.portCount();
    if (ports != 2)
        throw Error("it holds " + std::to_string(ports) + "-port data, not a part's two-port data");
    read.file.s2pHeader.clear();
    read.file.format.reset();
    return std::move(read.file);
}

}  // namespace

bool isSpecialPart(const ComponentDef& part) {
    return part.pn == "0 Ohm" || part.pn == "OPEN";
}

std::string unreadPartFileText(const PartFileRefusal& refusal) {
    return "the part file " + refusal.file + " was not read (" + refusal.cause +
           "), so its part is simulated with its ideal value";
}

std::optional<RFFile> loadAndParseAsset(const std::string& path, const DiagnosticLog& log,
                                        PartFileRefusal* refusal) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    try {
        const std::string text = readLibraryFile(path, kMaxPartFileBytes);
        RFFile file = readPartText(name, text);
        if (!file.readWarnings.empty())
            writeDiagnostic(
                log, "Library part file read with warnings: " + warnedFileText(file.name, file.readWarnings));
        // The search mounts every part between 50-ohm ports.
        if (!allReferredTo(file.referenceImpedances)) {
            writeDiagnostic(log, "Library part file " + file.name + " renormalised from " +
                                     referenceText(file.referenceImpedances) + " to 50 ohms");
            file.s2pData = renormalizedPoints(file.s2pData, file.referenceImpedances);
            file.referenceImpedances.assign(2, kSystemReference);
        }
        return file;
    } catch (const std::exception& e) {
        writeDiagnostic(log, "Library part file not read: " + name + ": " + e.what());
        if (refusal) *refusal = {name, e.what()};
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
        PartFileRefusal refusal;
        if (auto file = loadAndParseAsset(*path, log_, &refusal)) {
            if (!file->readWarnings.empty())
                warned_.push_back(warnedFileText(file->name, file->readWarnings));
            it->second = std::make_shared<const RFFile>(std::move(*file));
        } else if (std::error_code ec; std::filesystem::exists(*path, ec)) {
            unread_.push_back(notLoadedFileText(refusal.file, refusal.cause));
        } else {
            missing_.push_back(part.pn);
        }
    } else {
        writeDiagnostic(log_, "Library part not in the index: " + part.pn);
        missing_.push_back(part.pn);
    }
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
