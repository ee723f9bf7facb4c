#include "convert/converter_inputs.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/renormalize.h"
#include "rf/step_outcome.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_path.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex {

std::vector<InputItem> selectedInputs(const std::vector<InputItem>& inputs) {
    std::vector<InputItem> out;
    for (const auto& i : inputs)
        if (i.selected) out.push_back(i);
    return out;
}

std::vector<std::string> selectedKeys(const std::vector<InputItem>& inputs) {
    std::vector<std::string> keys;
    // Every change of a list of thousands of entries asks for its keys: a search of the keys so
    // far for each would grow with the square of the list.
    std::unordered_set<std::string_view> seen;
    seen.reserve(inputs.size());
    for (const auto& i : inputs)
        if (i.selected && seen.insert(i.path).second) keys.push_back(i.path);
    return keys;
}

const InputItem* inputItemByPath(const std::vector<InputItem>& inputs, std::string_view key) {
    for (const auto& i : inputs)
        if (i.path == key) return &i;
    return nullptr;
}

std::vector<const InputItem*> inputItemsByPaths(const std::vector<InputItem>& inputs,
                                                const std::vector<std::string>& keys) {
    std::unordered_map<std::string_view, const InputItem*> first;
    first.reserve(inputs.size());
    for (const auto& i : inputs) first.try_emplace(i.path, &i);
    std::vector<const InputItem*> out;
    out.reserve(keys.size());
    for (const auto& k : keys) {
        const auto it = first.find(k);
        out.push_back(it == first.end() ? nullptr : it->second);
    }
    return out;
}

void sanitizeSelections(SourceSelections& s, const std::vector<InputItem>& inputs) {
    const auto keys = selectedKeys(inputs);
    const auto has = [&](const std::optional<std::string>& k) {
        return k && std::find(keys.begin(), keys.end(), *k) != keys.end();
    };
    if (s.sliceSource && !has(s.sliceSource)) {
        s.sliceSource.reset();
        s.slicePortCount = 0;
        s.slicePortA = 1;
        s.slicePortB = 2;
    }
    if (s.tool == ToolType::sxpToS2p && !s.sliceSource && !keys.empty()) {
        s.sliceSource = keys.front();
        s.slicePortCount = 0;
    }
    if (s.mapSource && !has(s.mapSource)) {
        s.mapSource.reset();
        s.mapPortCount = 0;
        s.mapOldToNew.clear();
        s.mapPreviewFrom = 1;
        s.mapPreviewTo = 2;
    }
    if (s.tool == ToolType::portMapping && !s.mapSource && !keys.empty()) s.mapSource = keys.front();
    if (s.rangeSource && !has(s.rangeSource)) s.rangeSource.reset();
    if (s.tool == ToolType::freqRangeModify && !s.rangeSource && !keys.empty()) s.rangeSource = keys.front();
    if (s.alignA && !has(s.alignA)) s.alignA.reset();
    if (s.alignB && !has(s.alignB)) s.alignB.reset();
    if (s.tool == ToolType::alignTwoSnp) {
        if (keys.size() >= 2) {
            if (!s.alignA) s.alignA = keys[0];
            if (!s.alignB) s.alignB = keys[1];
            if (s.alignA == s.alignB) s.alignB = keys.size() >= 3 ? keys[2] : keys[0];
        } else if (keys.size() == 1) {
            if (!s.alignA) s.alignA = keys[0];
            s.alignB.reset();
        }
    }
}

bool isZipEntryKey(std::string_view key) {
    return key.substr(0, 4) == "zip:" && key.find("::") != std::string_view::npos;
}

namespace {

constexpr std::size_t kSniffBytes = 8192;

// The parts of a "zip:<archive>::<index>::<entry path>" key.
struct ZipEntryKey {
    std::string_view archive;
    std::optional<std::uint64_t> index;  // none in a key that does not give one
    std::string_view path;
};

ZipEntryKey zipEntryKeyParts(std::string_view key) {
    const auto sep = key.find("::");
    ZipEntryKey out{key.substr(4, sep - 4), std::nullopt, key.substr(sep + 2)};
    const auto end = out.path.find("::");
    if (end == std::string_view::npos) return out;
    std::uint64_t index = 0;
    const char* first = out.path.data();
    const auto [at, ec] = std::from_chars(first, first + end, index);
    if (ec != std::errc() || at != first + end) return out;
    out.index = index;
    out.path = out.path.substr(end + 2);
    return out;
}

// Hands the text of the archive entry that a zip entry key names to `use`, where it inflated: the
// converter keeps only the key, so a large entry is held only while it is read, and no other entry
// of the archive inflates. False when the archive or the entry cannot be read; `why` then names the
// cause.
// A run over many entries passes `archives`, so that each archive is read and opened once.
template <class Use>
bool withZipEntryText(std::string_view key, Use&& use, std::string* why = nullptr,
                      SnpArchiveFiles* archives = nullptr) {
    const ZipEntryKey parts = zipEntryKeyParts(key);
    std::optional<std::string> stop = std::string(parts.path) + " is not in the archive";
    if (parts.index) {
        SnpArchiveFiles once;
        stop = (archives ? *archives : once)
                   .withEntry(std::string(parts.archive), *parts.index, parts.path, use);
    }
    if (stop && why) *why = *stop;
    return !stop;
}

std::string fileHead(const std::string& path) {
    try {
        return latin1ToUtf8(GatedFile(path, FileKind::text).readHead(kSniffBytes));
    } catch (const Error&) {
        return {};  // a file the gate refuses shows no format
    }
}

}  // namespace

// The reference as the reader found it, wherever the file states it (a version 2 "[Reference]", an
// entry of a zip): an output's one option line states it. Values referred to what the output cannot
// state are taken renormalised to 50 ohms.
LoadedInput withReference(LoadedInput l, StatedReference stated) {
    const std::vector<double>& refs = l.file.referenceImpedances;
    if (refs.empty() || stated == StatedReference::each) return l;
    const bool statable =
        stated == StatedReference::one ? allReferredTo(refs, refs.front()) : allReferredTo(refs);
    if (!statable) {
        l.file.s2pData = renormalizedPoints(l.file.s2pData, refs);
        l.renormalizedFrom = refs;
        l.file.referenceImpedances.assign(refs.size(), kSystemReference);
    }
    // The option line's own text stands where it says the same ("50.0").
    const double z = l.file.referenceImpedances.front();
    if (parseDouble(l.carry.reference) != z) l.carry.reference = impedanceText(z);
    return l;
}

namespace {

// Every failure, whatever raised it, is the input's own: it is named with its cause and the other
// inputs of a run still load.
std::optional<LoadedInput> readInputItem(const InputItem& item, SnpArchiveFiles* archives) {
    std::optional<LoadedInput> l;
    if (item.data) {
        l = LoadedInput{*item.data, optionCarryFromText(item.data->s2pHeader), {}};
    } else if (isZipEntryKey(item.path)) {
        std::string cause;
        if (!withZipEntryText(
                item.path,
                [&](std::string_view text) {
                    l = LoadedInput{
                        readCheckedSharedTouchstone(item.name, text), optionCarryFromText(text), {}};
                },
                &cause, archives))
            throw Error(cause);
    } else {
        // A file on disk: refused through the files' gate before it is read.
        l = LoadedInput{readSharedTouchstonePath(item.path).file, {}, {}};
        if (fileKindForName(item.path) != FileKind::zip) l->carry = optionCarryFromText(fileHead(item.path));
    }
    // Set on every way that does not throw: an entry read by its path is handed over or refused.
    checkEntryRecords(l->file);
    return l;
}

}  // namespace

std::optional<LoadedInput> loadInputItem(const InputItem& item, std::string* why, StatedReference stated,
                                         SnpArchiveFiles* archives) {
    try {
        return withReference(std::move(*readInputItem(item, archives)), stated);
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

namespace {

// One read of an archive as the Plot's open reads it: its sets marked as that read's, each with its
// entry's place in the archive's directory, or why the archive could not be read.
struct ArchiveForPlot {
    std::vector<RFFile> sets;
    // The set of each entry, by the entry's place in the directory.
    std::unordered_map<std::uint64_t, std::size_t> setAt;
    std::vector<SnpEntryFailure> failed;
    std::optional<std::string> error;

    std::string causeFor(std::string_view entryPath) const {
        for (const SnpEntryFailure& f : failed)
            if (f.entry == entryPath) return f.cause;
        // The scan ended before it reached the entry.
        for (const SnpEntryFailure& f : failed)
            if (f.entry.empty()) return f.cause;
        return std::string(entryPath) + " is not in the archive";
    }
};

ArchiveForPlot readArchiveForPlot(const std::string& archive) {
    ArchiveForPlot out;
    try {
        const FileBytes file(archive);
        struct Placed {
            RFFile set;
            std::uint64_t place;
        };
        auto read = readSnpEntries(file.bytes(), [](const SnpEntry& entry, std::string_view text) {
            return Placed{readChartTouchstoneEntry(entry, text), entry.index};
        });
        const auto marks = std::make_shared<const ArchiveRead>(ArchiveRead{archive, read.loaded.size()});
        for (std::size_t i = 0; i < read.loaded.size(); ++i) {
            markArchiveSet(read.loaded[i].set, marks, std::move(read.readEntries[i]), i);
            out.sets.push_back(std::move(read.loaded[i].set));
            out.setAt.emplace(read.loaded[i].place, i);
        }
        out.failed = std::move(read.failed);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

}  // namespace

PlotSources sourcesForPlot(const std::vector<InputItem>& sources) {
    PlotSources out;
    // Each archive is read once, whatever number of its entries are sent; one that cannot be read
    // is named once.
    std::unordered_map<std::string, ArchiveForPlot> archives;
    std::unordered_set<std::string> archivesNamed;
    for (const InputItem& item : sources) {
        try {
            if (item.data) {
                out.sets.push_back(*item.data);
                continue;
            }
            const bool entry = isZipEntryKey(item.path);
            if (!entry && fileKindForName(item.path) != FileKind::zip) {
                TouchstoneRead read = readChartTouchstoneFile(item.path);
                checkEntryRecords(read.file);
                read.file.path = item.path;
                out.sets.push_back(std::move(read.file));
                continue;
            }
            const ZipEntryKey parts = entry ? zipEntryKeyParts(item.path) : ZipEntryKey{item.path, {}, {}};
            const std::string archive(parts.archive);
            auto [at, fresh] = archives.try_emplace(archive);
            if (fresh) at->second = readArchiveForPlot(archive);
            const ArchiveForPlot& read = at->second;
            if (read.error) {
                if (archivesNamed.insert(archive).second)
                    out.notSent.push_back(std::string(lastPathSegment(archive)) + ": " + *read.error);
                continue;
            }
            if (!entry) {
                // An archive listed as one input goes as the Plot's open of it gives its sets.
                if (read.sets.empty())
                    out.notSent.push_back(inputFailureText(item, read.failed.empty()
                                                                     ? "no Touchstone file in the archive"
                                                                     : failuresText(read.failed)));
                out.sets.insert(out.sets.end(), read.sets.begin(), read.sets.end());
                continue;
            }
            const auto set = parts.index ? read.setAt.find(*parts.index) : read.setAt.end();
            if (set == read.setAt.end())
                out.notSent.push_back(inputFailureText(item, read.causeFor(parts.path)));
            else
                out.sets.push_back(read.sets[set->second]);
        } catch (const std::exception& e) {
            out.notSent.push_back(inputFailureText(item, e.what()));
        }
    }
    return out;
}

std::string inputFailureText(const InputItem& item, const std::string& why) {
    const std::string label = inputLabel(item);
    if (why.empty() || why.starts_with(label)) return boundedText(why, kNameChars + kCauseChars);
    return namedCause(label, ": ", why);
}

std::vector<InputItem> inputItemsForFile(const std::string& path, const std::string& name,
                                         std::string* problem) {
    if (fileKindForName(path) != FileKind::zip) return {{path, name, nullptr, true}};
    SnpEntryListing listing;
    try {
        listing = listSnpEntries(FileBytes(path).bytes());
    } catch (const std::exception&) {
        listing = {};  // read again, and refused naming why, when a tool converts it
    }
    if (listing.failure && problem) *problem = *listing.failure;
    if (listing.entries.empty()) return {{path, name, nullptr, true}};
    // Each entry by its own path in the archive, so that entries of one name in different folders
    // stay apart. Outputs take its base name only: an inner path is never joined onto anything.
    std::vector<InputItem> items;
    for (auto& entry : listing.entries)
        items.push_back({zipEntryKey(path, entry), std::move(entry.name), nullptr, true});
    return items;
}

std::string zipEntryKey(const std::string& archive, const SnpEntry& entry) {
    return "zip:" + archive + "::" + std::to_string(entry.index) + "::" + entry.path;
}

std::string inputLabel(const InputItem& item) {
    return isZipEntryKey(item.path) ? std::string(zipEntryKeyParts(item.path).path) : item.name;
}

std::string renormalizedInputsText(const std::vector<std::string>& names, StatedReference stated) {
    if (names.empty()) return {};
    const std::string list = boundedNames(names);
    // Worded as the chart's save of Touchstone files says the same.
    return std::string("; renormalised to 50 ohms, as ") +
           (stated == StatedReference::one ? "their ports have different references and the file states one"
                                           : "a CSV states no reference") +
           ": " + list;
}

std::string _dirOf(std::string_view key) {
    std::string_view p = key;
    if (isZipEntryKey(key)) p = zipEntryKeyParts(key).archive;
    std::filesystem::path parent = std::filesystem::path(std::string(p)).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

namespace {

// The format in force where the reader read points: the last option line's, MA without one.
std::optional<std::string> formatRead(const TouchstoneRead& read) {
    if (read.file.s2pData.empty()) return std::nullopt;
    return read.file.format;
}

}  // namespace

std::optional<std::string> _detectTouchstoneFormatTagFromFile(const std::string& path) {
    if (isZipEntryKey(path)) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    try {
        return formatRead(readSharedTouchstonePath(path));
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> _detectTouchstoneFormatFromInputItem(const InputItem& item) {
    if (item.data) return item.data->format;
    if (isZipEntryKey(item.path)) {
        std::optional<std::string> tag;
        try {
            withZipEntryText(item.path, [&](std::string_view text) {
                tag = formatRead(readSharedTouchstone(item.name, text));
            });
        } catch (const std::exception&) {
            tag.reset();  // an entry that cannot be read shows no format
        }
        return tag;
    }
    return _detectTouchstoneFormatTagFromFile(item.path);
}

std::string _touchstoneFormatLabelFromTag(const std::optional<std::string>& tag) {
    const std::string t = toUpperAscii(tag.value_or(""));
    if (t == "DB") return "dB/Phase(dB)";
    if (t == "RI") return "Re/Im(RI)";
    if (t == "MA") return "Mag/Phase(MA)";
    return "-";
}

std::string handedOverName(const RFFile& file) {
    const int n = file.s2pData.empty() ? 2 : file.portCount();
    const std::string ext = "." + _extForPorts(n);
    std::string lower = file.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.size() >= ext.size() && lower.substr(lower.size() - ext.size()) == ext) return file.name;
    return file.name + ext;
}

}  // namespace korvex
