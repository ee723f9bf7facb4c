#pragma once

#include <functional>
#include <memory>
#include <mutex>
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

// A text that may be absent, shared read-only by every copy: the items of the input list are
// copied into each run on the interface thread, and a set handed over from the chart holds tens of
// megabytes of text. A text made `later` is made once, by the first reader, which is a run's
// worker, never the interface thread that handed the set over.
class SharedText {
  public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}  // NOLINT: implicit, as for std::optional
    SharedText(std::string text)   // NOLINT: implicit, as for std::optional
        : state_(std::make_shared<State>()) {
        state_->text = std::move(text);
        std::call_once(state_->once, [] {});
    }
    SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT
    static SharedText later(std::function<std::string()> make) {
        SharedText t;
        t.state_ = std::make_shared<State>();
        t.state_->make = std::move(make);
        return t;
    }

    explicit operator bool() const { return state_ != nullptr; }
    bool has_value() const { return state_ != nullptr; }
    const std::string& operator*() const {
        std::call_once(state_->once, [this] {
            state_->text = state_->make();
            state_->make = nullptr;
        });
        return state_->text;
    }
    const std::string* operator->() const { return &**this; }
    void reset() { state_.reset(); }

  private:
    struct State {
        std::once_flag once;
        std::function<std::string()> make;
        std::string text;
    };
    std::shared_ptr<State> state_;
};

struct InputItem {
    std::string path;  // the input key
    std::string name;  // shown in the list; outputs are named after it
    // Touchstone text held in memory (sets handed over from the chart). A zip entry holds none: its
    // key "zip:<archive>::<entry>" names where it is read from whenever it is needed.
    SharedText content;
    bool selected = true;
};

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
// Touchstone option line), or none at all (a CSV, the summary table), which readers take for 50 ohms.
enum class StatedReference { one, none };

// Held text is parsed at once (a parse error is thrown to the caller); a file on disk is read anew
// (for a ".zip" path its first Touchstone entry), and so is the entry that a zip entry key names
// (its parse error is thrown too). Nothing when the file is missing, refused or unreadable, or the
// data set holds no point; `why` then receives the cause. Values referred to references that the
// output cannot state are renormalised to 50 ohms: different references at the ports for `one`,
// anything but 50 ohms for `none`.
std::optional<LoadedInput> loadInputItem(const InputItem& item, std::string* why = nullptr,
                                         StatedReference stated = StatedReference::one);

// The status line's account of the inputs whose outputs hold values renormalised to 50 ohms:
// "; renormalised to 50 ohms, as <why>: <names>", empty for no name.
std::string renormalizedInputsText(const std::vector<std::string>& names, StatedReference stated);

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
