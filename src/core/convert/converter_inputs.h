#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/touchstone_out.h"
#include "rf/rf_file.h"

// The converter's input list as plain data: the input record, the repair of each tool's source
// choice when the list changes, loading an input into a data set and sniffing its data format.
namespace korvex {

struct SnpEntry;
class SnpArchiveFiles;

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
    // Outputs are named after it; for a zip entry, its base name, which the list shows with the
    // entry's folders in the archive (inputLabel).
    std::string name;
    // A data set handed over from the chart or the side panel, whole and shared read-only by every
    // copy of the list: no text stands between it and the tools. A zip entry holds none: its key
    // (zipEntryKey) names where it is read from whenever it is needed.
    std::shared_ptr<const RFFile> data;
    bool selected = true;
};

// The key of an archive's entry, "zip:<archive>::<directory place>::<entry path>": an archive may
// hold one path twice, and each entry is read as itself, never the first of its path for both.
std::string zipEntryKey(const std::string& archive, const SnpEntry& entry);

// The inputs that a file picked or found in a folder adds to the list. A zip archive gives one per
// Touchstone entry its directory lists, keyed by zipEntryKey and named by the entry's
// base name, none inflated: an entry is read, or refused naming why, when a tool converts it. Any
// other file, and an archive that lists none, gives one input of its own. `problem` receives why an
// archive's listing ended before its end.
std::vector<InputItem> inputItemsForFile(const std::string& path, const std::string& name,
                                         std::string* problem = nullptr);

// Whether an input's key names an entry of an archive (zipEntryKey), not a file of its own.
bool isZipEntryKey(std::string_view key);

// How the list and a run's status name an input: a zip entry by its path in the archive, so that
// entries of one name in different folders are told apart; any other input by its name.
std::string inputLabel(const InputItem& item);

// An input's failure as a run's status names it: its label, then the cause unless that names it
// already.
std::string inputFailureText(const InputItem& item, const std::string& why);

struct PendingExportFile {
    std::string name;
    std::string content;
};

// The outputs of a run waiting to be exported, read-only and shared by every copy, so that the
// workers that write them or hand them on take them without a copy on the interface thread.
class PendingExports {
  public:
    PendingExports() = default;
    PendingExports(std::vector<PendingExportFile> files)  // NOLINT: implicit, as for the vector
        : files_(std::make_shared<const std::vector<PendingExportFile>>(std::move(files))) {}

    std::size_t size() const { return files_ ? files_->size() : 0; }
    bool empty() const { return size() == 0; }
    const PendingExportFile& operator[](std::size_t i) const { return (*files_)[i]; }
    const PendingExportFile& front() const { return files_->front(); }
    const PendingExportFile* begin() const { return files_ ? files_->data() : nullptr; }
    const PendingExportFile* end() const { return begin() + size(); }
    void clear() { files_.reset(); }

  private:
    std::shared_ptr<const std::vector<PendingExportFile>> files_;
};

// The selected items in list order, and their distinct keys in order of first occurrence.
std::vector<InputItem> selectedInputs(const std::vector<InputItem>& inputs);
std::vector<std::string> selectedKeys(const std::vector<InputItem>& inputs);
const InputItem* inputItemByPath(const std::vector<InputItem>& inputs, std::string_view key);
// inputItemByPath for each key in turn, in one pass over the inputs: a run over thousands of entries
// would otherwise search the list once per entry.
std::vector<const InputItem*> inputItemsByPaths(const std::vector<InputItem>& inputs,
                                                const std::vector<std::string>& keys);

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
    // The references the values were renormalised from to 50 ohms, as the output could not state
    // them; empty when the values are taken as stored.
    std::vector<double> renormalizedFrom;
};

// What an output states of the references its values are referred to: one for every port (a
// Touchstone option line), or none at all (a CSV, the summary table), which readers take for 50 ohms;
// `each` for a step taken before the output is made (a slice), which works on the values at every
// port's own reference.
enum class StatedReference { one, none, each };

// A handed-over data set is taken as it is; a file on disk is read anew (for a ".zip" path its
// first Touchstone entry that reads), and so is the entry that a zip entry key names. Nothing when
// the input cannot be loaded (a file missing, refused or unreadable, data refused, no point); `why`
// then receives the cause. Values referred to references that the output cannot state are
// renormalised to 50 ohms: different references at the ports for `one`, anything but 50 ohms for
// `none`. A run that loads many inputs passes the same `archives` to each, so that the entries of
// one archive are read from it opened once.
std::optional<LoadedInput> loadInputItem(const InputItem& item, std::string* why = nullptr,
                                         StatedReference stated = StatedReference::one,
                                         SnpArchiveFiles* archives = nullptr);

// The input as an output that states `stated` can hold it: values referred to references that it
// cannot state renormalised to 50 ohms (`renormalizedFrom` then names them), and the option line's
// reference text following the references kept.
LoadedInput withReference(LoadedInput l, StatedReference stated);

// The status line's account of the inputs whose outputs hold values renormalised to 50 ohms:
// "; renormalised to 50 ohms, as <why>: <names>", empty for no name.
std::string renormalizedInputsText(const std::vector<std::string>& names, StatedReference stated);

// What "Send to Plot Tab" hands the Plot of a run's sources: each as the Plot's open reads its file,
// keeping that file (its path; for an archive's entry the archive, and the entry's place among the
// sets a read of the whole archive gives), so that a configuration lists it and gives it back. A set
// handed over to the Converter goes back as it came. Each source that gives no set is named in
// `notSent` with why; an archive that cannot be read is named once for all its entries.
struct PlotSources {
    std::vector<RFFile> sets;
    std::vector<std::string> notSent;
};
PlotSources sourcesForPlot(const std::vector<InputItem>& sources);

// The parent folder of a key; for a zip entry key that of the archive; "." for a bare name.
std::string _dirOf(std::string_view key);

// "RI", "MA" or "DB": the format the reader read the points of the file at a path in (the last option
// line that names one, "MA" without one), from the reader's own result, read whole by its name;
// nothing where it read no point or refused the text, for a zip entry key or a missing file.
std::optional<std::string> _detectTouchstoneFormatTagFromFile(const std::string& path);
std::optional<std::string> _detectTouchstoneFormatFromInputItem(const InputItem& item);
// "dB/Phase(dB)", "Re/Im(RI)", "Mag/Phase(MA)" or "-".
std::string _touchstoneFormatLabelFromTag(const std::optional<std::string>& tag);

// Name of a data set handed over from the chart: ".s<N>p" appended unless it already ends so.
std::string handedOverName(const RFFile& file);

}  // namespace korvex
