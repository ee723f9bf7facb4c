#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rf/complex.h"
#include "rf/sparam_list.h"

namespace korvex {

// One frequency sample. A two-port holds S11, S21, S12, S22; one port and three ports and more
// hold their values row by row.
struct TouchstonePoint {
    double freq = 0.0;  // GHz
    SParamList sParams;

    TouchstonePoint() = default;
    TouchstonePoint(double f, SParamList s) : freq(f), sParams(std::move(s)) {}
};

// Port count of a point list: the rounded square root of the first point's value count.
inline int portCountOf(std::size_t valueCount) {
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(valueCount))));
}

// One read of an archive, shared by the data sets it gave: the archive's path and how many sets it
// gave, in archive order.
struct ArchiveRead {
    std::string path;
    std::size_t sets = 0;
};

// One data set. Records are shared between tabs by reference: a change through one holder is
// seen by all of them.
struct RFFile {
    std::string name;
    std::vector<TouchstonePoint> s2pData;
    bool isVisible = true;
    std::string s2pHeader;
    std::optional<std::string> format;  // "RI", "MA" or "DB"
    bool isSpreadsheet = false;
    std::optional<std::vector<std::string>> tableHeaders;
    std::optional<std::vector<std::vector<std::string>>> tableRows;
    std::optional<std::string> path;
    std::optional<std::uint32_t> lineColor;  // 0xAARRGGBB
    std::optional<std::vector<int>> dashPattern;
    // The impedance (ohms) that the values of each port are referred to, as the file gave it; a
    // port beyond the list, and every port of a set with an empty list, is referred to 50 ohms.
    std::vector<double> referenceImpedances;
    // What the reader warned of although it read the file (a last record cut off, say): the way in
    // that loaded the file says it through readWarningsNote (rf/read_warnings.h). Empty for a set
    // not read from a Touchstone text.
    std::vector<std::string> readWarnings;
    // The reader's note on values it kept referred to other impedances than 50 ohms
    // (TouchstoneRead::referenceNote), for a way in that shows them as stored. Empty otherwise.
    std::string referenceNote;
    // For a set read from an archive (`path` is then the archive's): the read that gave it, the
    // entry's path in the archive and the set's place among that read's sets. The archive's path
    // gives back the sets of a read only while all of them stand together in that order.
    std::shared_ptr<const ArchiveRead> archiveRead;
    std::string archiveEntry;
    std::size_t archiveIndex = 0;

    RFFile() = default;
    RFFile(std::string n, std::vector<TouchstonePoint> data) : name(std::move(n)), s2pData(std::move(data)) {}

    // Port count, or 0 for a set without points (a spreadsheet table).
    int portCount() const { return s2pData.empty() ? 0 : portCountOf(s2pData.front().sParams.size()); }

    bool isSimResult() const { return name.find("Sim_Result") != std::string::npos; }
};

using RFFilePtr = std::shared_ptr<RFFile>;

// Marks `set` as the set at `index` of the archive read `read`, read from the entry `entry`.
inline void markArchiveSet(RFFile& set, const std::shared_ptr<const ArchiveRead>& read, std::string entry,
                           std::size_t index) {
    set.path = read->path;
    set.archiveRead = read;
    set.archiveEntry = std::move(entry);
    set.archiveIndex = index;
}

template <class... Args>
RFFilePtr makeRFFile(Args&&... args) {
    return std::make_shared<RFFile>(std::forward<Args>(args)...);
}

enum class ChartType { magnitudeDB, phase, smithChart, vswr, groupDelay, text, table };
enum class SmithDataFormat { resistReact50, realImage, magPhase, logPhase };

inline constexpr ChartType kAllChartTypes[] = {
    ChartType::magnitudeDB, ChartType::phase, ChartType::smithChart, ChartType::vswr,
    ChartType::groupDelay,  ChartType::text,  ChartType::table};
inline constexpr SmithDataFormat kAllSmithDataFormats[] = {
    SmithDataFormat::resistReact50, SmithDataFormat::realImage, SmithDataFormat::magPhase,
    SmithDataFormat::logPhase};

std::string_view name(ChartType t);
std::string_view name(SmithDataFormat f);
// "ChartType.smithChart", "SmithDataFormat.magPhase".
std::optional<ChartType> chartTypeFromName(std::string_view n);
std::optional<SmithDataFormat> smithDataFormatFromName(std::string_view n);

}  // namespace korvex
