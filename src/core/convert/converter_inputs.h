#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/touchstone_out.h"
#include "rf/rf_file.h"

// The converter's input list as plain data: the input record, the repair of each tool's source
// choice when the list changes, loading an input into a data set and sniffing its data format.
namespace korvex {

enum class ToolType {
    snpToCsv,
    snpSummaryTable,
    sxpToS2p,
    portMapping,
    formatConvert,
    freqRangeModify,
    alignTwoSnp
};

struct InputItem {
    std::string path;  // the input key
    std::string name;  // shown in the list; outputs are named after it
    // Touchstone text held in memory (sets handed over from the chart). A zip entry holds none: its
    // key "zip:<archive>::<entry>" names where it is read from whenever it is needed.
    std::optional<std::string> content;
    bool selected = true;
};

struct PendingExportFile {
    std::string name;
    std::string content;
};

// The selected items in list order, and their distinct keys in order of first occurrence.
std::vector<InputItem> selectedInputs(const std::vector<InputItem>& inputs);
std::vector<std::string> selectedKeys(const std::vector<InputItem>& inputs);
const InputItem* inputItemByPath(const std::vector<InputItem>& inputs, std::string_view key);

// The source choices of the single-source tools and what hangs on them.
struct SourceSelections {
    ToolType tool = ToolType::snpToCsv;
    std::optional<std::string> sliceSource;
    int slicePortA = 1;
    int slicePortB = 2;
    int slicePortCount = 0;
    std::optional<std::string> mapSource;
    int mapPortCount = 0;
    std::vector<int> mapOldToNew;
    int mapPreviewFrom = 1;
    int mapPreviewTo = 2;
    std::optional<std::string> rangeSource;
    std::optional<std::string> alignA;
    std::optional<std::string> alignB;
};

// Drops source keys that name no selected input and picks the first selected ones for the open tool.
void sanitizeSelections(SourceSelections& s, const std::vector<InputItem>& inputs);

// A loaded input: the data set and what its option line said beyond unit and format.
struct LoadedInput {
    RFFile file;
    OptionCarry carry;
};

// Held text is parsed at once (a parse error is thrown to the caller); a file on disk is read anew
// (for a ".zip" path its first Touchstone entry), and so is the entry that a zip entry key names
// (its parse error is thrown too). Nothing when the file is missing or unreadable,
// or the data set holds no point.
std::optional<LoadedInput> loadInputItem(const InputItem& item);

// The parent folder of a key; for "zip:<archive>::<entry>" that of the archive; "." for a bare name.
std::string _dirOf(std::string_view key);

// "RI", "MA" or "DB" from the first "#" line of a text, else nothing.
std::optional<std::string> _detectTouchstoneFormatFromHead(std::string_view text);
// The same from the first 8192 bytes of a file (nothing for a zip entry key or a missing file).
std::optional<std::string> _detectTouchstoneFormatTagFromFile(const std::string& path);
std::optional<std::string> _detectTouchstoneFormatFromInputItem(const InputItem& item);
// "dB/Phase(dB)", "Re/Im(RI)", "Mag/Phase(MA)" or "-".
std::string _touchstoneFormatLabelFromTag(const std::optional<std::string>& tag);

// Name of a data set handed over from the chart: ".s<N>p" appended unless it already ends so.
std::string handedOverName(const RFFile& file);

}  // namespace korvex
