#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/component_def.h"
#include "library/library_manager.h"
#include "rf/rf_file.h"
#include "rf/touchstone_reader.h"

namespace korvex {

using PartData = std::shared_ptr<const RFFile>;

// The two pseudo parts of the real-part search: "0 Ohm" (a series element replaced by a short) and
// "OPEN" (a shunt element left out). They have no file and their data set has no points.
bool isSpecialPart(const ComponentDef& part);

// The part file at `path`, named by the path's last "/" segment, read as every Touchstone file is
// read but for pairs of real and imaginary parts where no option line names a format
// (readPartTouchstone in rf/touchstone_reader.h; no header kept, no data format), held to two
// ports, and renormalised to 50 ohms (and that said in `log`) when the file refers it elsewhere;
// what the reader warned of goes to `log` too. Nothing when the file cannot be read, its data are
// refused or it holds no complete record; the cause goes to `log`. Both part caches read part files
// through this one function, so that they take and refuse the same files.
// A part file the reader refused: its name (the path's last segment) and the reader's cause.
struct PartFileRefusal {
    std::string file;
    std::string cause;
};
std::optional<RFFile> loadAndParseAsset(const std::string& path, const DiagnosticLog& log = {},
                                        PartFileRefusal* refusal = nullptr);

// How every message and saved result names a part file the reader refused: "the part file
// <file> was not read (<cause>), so its part is simulated with its ideal value".
std::string unreadPartFileText(const PartFileRefusal& refusal);

// The ideal stand-in for a part without data, at the frequencies of `portData`: S21 = S12 =
// 100 / (100 + jX) of the element in series between 50-ohm ports, S11 = S22 = 0; X = omega * val for
// an inductor, -1 / (omega * val) otherwise (-1e12 for a capacitor of no value or at 0 Hz). Named
// pn + "_series", without a header.
RFFile generateIdealS2P(const ComponentDef& part, const std::vector<TouchstonePoint>& portData);

// A part's data at `f` GHz: a point without values for an empty set, the first (last) point as stored
// at or beyond the first (last) frequency, otherwise the enclosing points interpolated linearly.
TouchstonePoint interpolatePartData(const std::vector<TouchstonePoint>& points, double f);

// The part data of one real-part search run: every part file is read at most once, and a file that
// failed is not tried again. Belongs to the thread that runs the search.
class LibraryPartCache {
  public:
    explicit LibraryPartCache(const LibraryManager& library, DiagnosticLog log = {});

    // One data set per element of `combo`, in its order: a special part's empty set, a part's file,
    // or, for a part whose file is missing or unreadable, its ideal stand-in at the frequencies of
    // `portData` (made anew on each call).
    std::vector<PartData> loadComboFiles(const std::vector<TouchstonePoint>& portData,
                                         const std::vector<ComponentDef>& combo);

    // The part's file data, or nothing when it has none: not a part of the index, a part number that
    // cannot name a file, or a file that cannot be read or holds no complete record.
    PartData partData(const ComponentDef& part);

    // Part numbers that have no file to read (not in the index, a number that cannot name a file,
    // or a file that is not there), in the order they were first needed.
    const std::vector<std::string>& missingParts() const { return missing_; }
    // Part files the reader refused, each named with the cause (notLoadedFileText in
    // rf/read_warnings.h), in the order they were first needed.
    const std::vector<std::string>& unreadParts() const { return unread_; }
    // Part files that read with warnings, each named with them (warnedFileText in rf/read_warnings.h),
    // in the order they were first needed.
    const std::vector<std::string>& warnedParts() const { return warned_; }

  private:
    const LibraryManager& library_;
    DiagnosticLog log_;
    // Every part tried so far, by file path; no data when it failed.
    std::unordered_map<std::string, PartData> tried_;
    std::vector<std::string> missing_;
    std::vector<std::string> unread_;
    std::vector<std::string> warned_;
};

}  // namespace korvex
