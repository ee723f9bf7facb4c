#include "convert/converter_engines.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

#include "convert/port_ops.h"
#include "convert/preview.h"
#include "convert/resample.h"
#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "rf/touchstone_reader.h"
#include "rf/ways_in.h"
#include "rf/zip_reader.h"

namespace korvex {

EngineOutcome refusal(std::string status) {
    EngineOutcome o;
    o.started = false;
    o.status = std::move(status);
    return o;
}

EngineOutcome failedAfterStart(std::string status, bool twoPanes) {
    EngineOutcome o;
    o.status = std::move(status);
    o.twoPanes = twoPanes;
    return o;
}

namespace {

// An error raised while a run works ends it with "Failed: <error>" and no outputs.
template <class F>
EngineOutcome guarded(bool twoPanes, F&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return failedAfterStart(std::string("Failed: ") + e.what(), twoPanes);
    }
}

// A single-source tool's input, or nothing with `why` receiving the reader's cause (nothing for a
// key that names no input), which the run's failure names after the input as the list tools do.
std::optional<LoadedInput> load(const std::optional<InputItem>& item, std::string& why,
                                StatedReference stated = StatedReference::one) {
    why.clear();
    if (!item) return std::nullopt;
    return loadInputItem(*item, &why, stated);
}

// A file on disk is named by its key, its path; an archive's entry or a set handed over by its name
// in the list, as the list tools name them: their keys are the list's own, never the user's words.
std::string parseFailed(const std::string& key, const std::optional<InputItem>& item,
                        const std::string& why) {
    if (item && (item->data || isZipEntryKey(item->path)))
        return "Parse failed: " + inputFailureText(*item, why);
    return "Parse failed: " + key + (why.empty() ? "" : ": " + why);
}

// The status's account of inputs that loaded although the reader warned of something.
void noteWarnings(std::vector<std::string>& warned, const InputItem& item, const LoadedInput& loaded) {
    if (!loaded.file.readWarnings.empty())
        warned.push_back(warnedFileText(inputLabel(item), loaded.file.readWarnings));
}

std::string warnedNote(
    std::initializer_list<std::pair<const std::optional<InputItem>*, const LoadedInput*>> sources) {
    std::vector<std::string> warned;
    for (const auto& [item, loaded] : sources)
        if (*item) noteWarnings(warned, **item, *loaded);
    return warnedFilesNote(warned);
}

int previewPort(int n) {
    return std::min(std::max(n, 1), 2);
}

// What a run of several inputs did, then `notes` (what was changed on the way). A whole run
// counts its inputs; one that fell short says how many it converted and why each other input was
// not, never opening with the words of a whole run: a count alone leaves the user guessing, and the
// first cause alone hides the others.
std::string runStatus(int ok, const std::vector<std::string>& failures, const std::string& notes) {
    if (failures.empty() && notes.empty()) return "Done: " + std::to_string(ok) + " success / 0 failed";
    BoundedNames causes("; ");
    for (const auto& f : failures)
        if (!f.empty()) causes.add(f);
    const std::string why = causes.empty() ? std::to_string(failures.size()) + " file(s)" : causes.text();
    if (ok == 0) return "Not converted: " + why + notes;
    return "Converted " + std::to_string(ok) + " of " + std::to_string(ok + failures.size()) + " file(s)" +
           (failures.empty() ? std::string() : "; not converted: " + why) + notes;
}

// The status of a preview made whole, or made with `notes` (what was changed on the way): one
// changed on the way is not announced as done.
std::string previewStatus(const std::string& notes) {
    return notes.empty() ? "Done (Preview)" : "Preview" + notes;
}

// What a finished run did: every input, some or none of them; a run whose status adds `notes` (what
// was changed on the way) did less than a plain success says.
StepOutcome runOutcome(std::size_t ok, std::size_t failed, const std::string& notes) {
    const StepOutcome o = outcomeOf(ok, failed);
    return o == StepOutcome::done && !notes.empty() ? StepOutcome::partial : o;
}

// The status's account of the sources of Touchstone outputs whose values were renormalised for them.
std::string renormalizedNote(
    std::initializer_list<std::pair<const std::optional<InputItem>*, const LoadedInput*>> sources) {
    std::vector<std::string> names;
    for (const auto& [item, loaded] : sources)
        if (*item && !loaded->renormalizedFrom.empty()) names.push_back((*item)->name);
    return renormalizedInputsText(names, StatedReference::one);
}

// The status's account of the points of a resampled output that lie beyond its source's band: the
// run succeeds, but those values are the source's end values, not data.
std::string endValueNote(const EndValueFill& filled, const InputItem& source) {
    const std::string text = endValueText(filled, inputLabel(source));
    return text.empty() ? text : "; " + text;
}

std::string bandOf(const RFFile& file) {
    return bandText(file.s2pData.front().freq, file.s2pData.back().freq);
}

// The values of 0 a Touchstone output of `n` ports writes as -100 dB: none but in dB.
std::size_t dbZeros(TouchstoneOutFormat format, const std::vector<TouchstonePoint>& points, int n) {
    return format == TouchstoneOutFormat::db ? zeroValueCount(points, n) : 0;
}

// The Touchstone text of `file` resampled onto `grid`, resampled and written a block of frequencies
// at a time: ten million resampled points beside their text would need half as much memory again,
// and the time to fill it.
std::string resampledTouchstone(const RFFile& file, const std::vector<double>& grid,
                                TouchstoneOutFormat format, FreqUnit unit, const OptionCarry& carry,
                                std::size_t& zeros) {
    const int n = _portCount(file);
    const std::size_t points = n > 0 ? grid.size() : 0;
    std::string text = _touchstoneHead(file, format, unit, carry);
    reserveText(text, text.size() + touchstoneLinesBound(points, n));
    constexpr std::size_t kBlock = 1 << 16;
    std::vector<double> part;
    for (std::size_t from = 0; from < points; from += kBlock) {
        part.assign(grid.begin() + static_cast<std::ptrdiff_t>(from),
                    grid.begin() + static_cast<std::ptrdiff_t>(std::min(points, from + kBlock)));
        const RFFile block = _resampleToGrid(file, part);
        appendTouchstoneLines(text, block.s2pData, format, unit, n);
        zeros += dbZeros(format, block.s2pData, n);
    }
    return text;
}

// An input's failure as the status names it: its name, then the cause unless that names it already.
std::string failureOf(const InputItem& item, const std::string& why) {
    return inputFailureText(item, why);
}

}  // namespace

std::optional<EngineOutcome> precheckSnpToCsv(const std::vector<InputItem>& selected) {
    if (selected.empty()) return refusal("No input file selected.");
    return std::nullopt;
}

EngineOutcome _runSnpToCsv(const std::vector<InputItem>& selected, CsvLayout layout, ValueFormat format,
                           FreqUnit unit) {
    return guarded(true, [&] {
        EngineOutcome o;
        o.twoPanes = true;
        int ok = 0;
        std::vector<std::string> failures;
        std::vector<std::string> renormalized;
        std::vector<std::string> warned;
        std::optional<RFFile> kept;
        std::string keptCsv;
        std::vector<std::string> names;
        std::size_t zeros = 0;
        SnpArchiveFiles archives;
        for (const auto& item : selected) {
            std::string why;
            // A CSV holds no reference and is read as 50-ohm data: values referred elsewhere are
            // written renormalised, and the previews show them so.
            auto loaded = loadInputItem(item, &why, StatedReference::none, &archives);
            if (!loaded) {
                failures.push_back(failureOf(item, why));
                continue;
            }
            std::string csv;
            try {
                csv = layout == CsvLayout::wide ? _csvWide(loaded->file, format, unit)
                                                : _csvLong(loaded->file, format, unit);
            } catch (const Error& e) {
                // A value no reader would take back: this input fails, the others are written.
                failures.push_back(failureOf(item, e.what()));
                continue;
            }
            if (!loaded->renormalizedFrom.empty()) renormalized.push_back(item.name);
            noteWarnings(warned, item, *loaded);
            if (format == ValueFormat::dbPhase)
                zeros += zeroValueCount(loaded->file.s2pData, _portCount(loaded->file));
            std::string nm = _baseName(item.name) + "_" + std::string(name(layout)) + "_" +
                             std::string(name(format)) + ".csv";
            if (keptCsv.empty() && !csv.empty()) keptCsv = csv;
            if (!kept) kept = std::move(loaded->file);
            names.push_back(nm);
            o.exports.push_back({std::move(nm), std::move(csv)});
            ++ok;
        }
        o.success = true;
        const std::string notes = renormalizedInputsText(renormalized, StatedReference::none) +
                                  warnedFilesNote(warned) + zeroDbNote(zeros);
        o.status = runStatus(ok, failures, notes);
        o.outcome = runOutcome(ok, failures.size(), notes);
        o.resultText = exportListText("As-Is vs To-Be (" + std::string(pairLabel(format)) + ")\n", names);
        if (kept) {
            const int n = _portCount(*kept);
            o.inputFormatLabel = _touchstoneFormatLabelFromTag(kept->format);
            o.asIsText = _dbPhasePreview(*kept, 1, previewPort(n));
            o.toBeText = _truncateLines(keptCsv, 200);
            o.resetColumnWidths = true;
        }
        return o;
    });
}

std::optional<EngineOutcome> precheckSxpToS2p(const std::optional<std::string>& sourceKey) {
    if (!sourceKey) return refusal("Please select an input file.");
    return std::nullopt;
}

EngineOutcome _runSxpToS2p(const std::optional<InputItem>& source, int a, int b, TouchstoneOutFormat format,
                           FreqUnit unit) {
    std::optional<LoadedInput> loaded;
    std::string why;
    try {
        // Sliced at the references the file states, so that the ports left out are terminated in
        // their own: renormalising first would terminate them in 50 ohms and change what is kept.
        loaded = load(source, why, StatedReference::each);
    } catch (const std::exception& e) {
        return failedAfterStart(std::string("Failed: ") + e.what(), false);
    }
    if (!loaded)
        return refusal(why.empty() ? "Failed to load file."
                                   : "Failed to load file: " + failureOf(*source, why) + ".");
    return guarded(false, [&] {
        const int n = _portCount(loaded->file);
        if (n < 2) return failedAfterStart("Port count is less than 2.", false);
        if (a == b || a < 1 || b < 1 || a > n || b > n)
            return failedAfterStart("Invalid port selection.", false);
        const LoadedInput kept =
            withReference({_sliceToS2p(loaded->file, a, b), loaded->carry, {}}, StatedReference::one);
        const RFFile& slice = kept.file;
        const std::string text = _formatTouchstone(slice, format, unit, 2, kept.carry);
        EngineOutcome o;
        o.success = true;
        std::string notes;
        if (!kept.renormalizedFrom.empty())
            notes =
                "; kept ports renormalised to 50 ohms after slicing, as they have different "
                "references and the file states one: " +
                source->name;
        notes += warnedNote({{&source, &*loaded}});
        notes += zeroDbNote(dbZeros(format, slice.s2pData, 2));
        o.status = previewStatus(notes);
        o.outcome = runOutcome(1, 0, notes);
        o.exports.push_back({slice.name, text});
        o.resultText = "Export ready: " + slice.name;
        o.asIsText = _truncateLines(text, 80);
        return o;
    });
}

std::optional<EngineOutcome> precheckPortMapping(const std::optional<std::string>& sourceKey) {
    if (!sourceKey) return refusal("Please select an input file.");
    return std::nullopt;
}

EngineOutcome _runPortMapping(const std::string& sourceKey, const std::optional<InputItem>& source,
                              bool transpose, const std::vector<int>& oldToNew, int previewFrom,
                              int previewTo, TouchstoneOutFormat format, FreqUnit unit) {
    return guarded(true, [&] {
        std::string why;
        const auto loaded = load(source, why);
        if (!loaded) return failedAfterStart(parseFailed(sourceKey, source, why), true);
        const int n = _portCount(loaded->file);
        RFFile result;
        if (transpose) {
            result = _transpose(loaded->file);
        } else {
            if (static_cast<int>(oldToNew.size()) != n)
                return failedAfterStart("Mapping port count mismatch. Please reselect file.", true);
            result = _applyMapping(loaded->file, _newToOldFromOldToNew(oldToNew));
        }
        const std::string text = _formatTouchstone(result, format, unit, n, loaded->carry);
        EngineOutcome o;
        o.twoPanes = true;
        o.success = true;
        const std::string notes = renormalizedNote({{&source, &*loaded}}) +
                                  warnedNote({{&source, &*loaded}}) +
                                  zeroDbNote(dbZeros(format, result.s2pData, n));
        o.status = previewStatus(notes);
        o.outcome = runOutcome(1, 0, notes);
        o.exports.push_back({result.name, text});
        o.resultText = "As-Is vs To-Be (dB/Phase)\nExport ready: " + result.name;
        const int top = std::max(n, 1);
        const int from = std::clamp(previewFrom, 1, top);
        const int to = std::clamp(previewTo, 1, top);
        o.asIsText = _dbPhasePreview(loaded->file, from, to);
        o.toBeText = _dbPhasePreview(result, from, to);
        return o;
    });
}

std::optional<EngineOutcome> precheckFormatConvert(const std::vector<InputItem>& selected) {
    if (selected.empty()) return refusal("No input file selected.");
    return std::nullopt;
}

EngineOutcome _runFormatConvert(const std::vector<InputItem>& selected, TouchstoneOutFormat format,
                                FreqUnit unit) {
    return guarded(true, [&] {
        EngineOutcome o;
        o.twoPanes = true;
        int ok = 0;
        std::vector<std::string> failures;
        std::vector<std::string> renormalized;
        std::vector<std::string> warned;
        std::optional<RFFile> firstIn;
        std::optional<RFFile> firstBack;
        std::vector<std::string> names;
        std::size_t zeros = 0;
        SnpArchiveFiles archives;
        for (const auto& item : selected) {
            std::string why;
            auto loaded = loadInputItem(item, &why, StatedReference::one, &archives);
            if (!loaded) {
                failures.push_back(failureOf(item, why));
                continue;
            }
            const int n = _portCount(loaded->file);
            std::string nm = _baseName(item.name) + "_" + std::string(name(format)) + "." + _extForPorts(n);
            std::string text;
            try {
                text = _formatTouchstone(loaded->file, format, unit, n, loaded->carry);
            } catch (const Error& e) {
                failures.push_back(failureOf(item, e.what()));
                continue;
            }
            if (!loaded->renormalizedFrom.empty()) renormalized.push_back(item.name);
            noteWarnings(warned, item, *loaded);
            zeros += dbZeros(format, loaded->file.s2pData, n);
            RFFile back = _parseContent(nm, text);
            if (!firstIn) firstIn = std::move(loaded->file);
            if (!firstBack && !back.s2pData.empty()) firstBack = std::move(back);
            names.push_back(nm);
            o.exports.push_back({std::move(nm), std::move(text)});
            ++ok;
        }
        o.success = true;
        const std::string notes = renormalizedInputsText(renormalized, StatedReference::one) +
                                  warnedFilesNote(warned) + zeroDbNote(zeros);
        o.status = runStatus(ok, failures, notes);
        o.outcome = runOutcome(ok, failures.size(), notes);
        o.resultText = exportListText("As-Is vs To-Be (dB/Phase)\n", names);
        if (firstIn && firstBack) {
            o.inputFormatLabel = _touchstoneFormatLabelFromTag(firstIn->format);
            const int c = previewPort(_portCount(*firstIn));
            const std::string tag = toUpperAscii(name(format));
            o.asIsText = _formatPreview(*firstIn, firstIn->format, 1, c);
            o.toBeText = _formatPreview(*firstBack, tag, 1, c);
        }
        return o;
    });
}

namespace {

// A grid beyond this many points is no resampling an instrument file needs, and would exhaust memory.
constexpr long long kMaxGridPoints = 10'000'000;

}  // namespace

RangeCheck precheckFreqRange(const std::optional<std::string>& sourceKey, const RangeFields& f) {
    RangeCheck rc;
    if (!sourceKey) {
        rc.refused = refusal("Select an input file.");
        return rc;
    }
    const auto start = parseDouble(f.start);
    const auto stop = parseDouble(f.stop);
    if (!start || !stop || !(*start < *stop) || !std::isfinite(*start) || !std::isfinite(*stop)) {
        rc.refused = refusal("Invalid start/stop frequency (GHz).");
        return rc;
    }
    const std::string tooMany = tooManyGridPoints();
    if (f.usePoints) {
        const auto n = parseDouble(f.points);
        long long count = 0;
        if (n && *n == std::floor(*n) && std::isfinite(*n))
            count = static_cast<long long>(std::max(-1.0, std::min(*n, 1e12)));
        if (count < 2) {
            rc.refused = refusal("Number of points must be >= 2.");
            return rc;
        }
        if (count > kMaxGridPoints) {
            rc.refused = refusal(tooMany);
            return rc;
        }
        rc.makeGrid = [start = *start, stop = *stop, count] {
            return std::optional(gridByPoints(start, stop, static_cast<int>(count)));
        };
        return rc;
    }
    const auto step = parseDouble(f.step);
    if (!step || !(*step > 0.0) || !std::isfinite(*step)) {
        rc.refused = refusal("Step (GHz) must be positive.");
        return rc;
    }
    // What the grid would refuse, known before it is made: too many steps, or a step too small to
    // move the frequency of largest magnitude (and so any between).
    const double far = std::max(std::abs(*start), std::abs(*stop));
    if ((*stop - *start) / *step > static_cast<double>(kMaxGridPoints) || far + *step == far) {
        rc.refused = refusal(tooMany);
        return rc;
    }
    rc.makeGrid = [start = *start, stop = *stop, step = *step] {
        return gridByStep(start, stop, step, kMaxGridPoints);
    };
    return rc;
}

std::string tooManyGridPoints() {
    return "Too many points (at most " + std::to_string(kMaxGridPoints) + ").";
}

EngineOutcome _runFreqRangeModify(const std::string& sourceKey, const std::optional<InputItem>& source,
                                  const std::vector<double>& grid, TouchstoneOutFormat format,
                                  FreqUnit unit) {
    return guarded(false, [&] {
        std::string why;
        const auto loaded = load(source, why);
        if (!loaded) return failedAfterStart(parseFailed(sourceKey, source, why), false);
        const RFFile& file = loaded->file;
        const int n = _portCount(file);
        std::string name = _baseName(file.name) + "_freqRange." + _extForPorts(n);
        const std::size_t points = n > 0 ? grid.size() : 0;
        const EndValueFill filled = endValueFill(file.s2pData, grid);
        std::size_t zeros = 0;
        std::string text = resampledTouchstone(file, grid, format, unit, loaded->carry, zeros);
        EngineOutcome o;
        o.success = true;
        const std::string notes = renormalizedNote({{&source, &*loaded}}) + endValueNote(filled, *source) +
                                  warnedNote({{&source, &*loaded}}) + zeroDbNote(zeros);
        o.status = previewStatus(notes);
        o.outcome = runOutcome(1, 0, notes);
        o.resultText = "Export ready: " + name + "\nPoints: " + std::to_string(points);
        o.asIsText = _truncateLines(text, 80);
        o.exports.push_back({std::move(name), std::move(text)});
        return o;
    });
}

std::optional<EngineOutcome> precheckAlign(const std::optional<std::string>& keyA,
                                           const std::optional<std::string>& keyB) {
    if (!keyA || !keyB || *keyA == *keyB)
        return refusal("Select two different input files (File A and File B).");
    return std::nullopt;
}

EngineOutcome _runAlignTwoSnp(const std::string& keyA, const std::optional<InputItem>& a,
                              const std::string& keyB, const std::optional<InputItem>& b,
                              AlignGrid gridChoice, TouchstoneOutFormat format, FreqUnit unit) {
    return guarded(true, [&] {
        std::string why;
        const auto la = load(a, why);
        if (!la) return failedAfterStart(parseFailed(keyA, a, why), true);
        const auto lb = load(b, why);
        if (!lb) return failedAfterStart(parseFailed(keyB, b, why), true);
        const int nA = _portCount(la->file);
        const int nB = _portCount(lb->file);
        if (nA != nB)
            return failedAfterStart("Port count mismatch: File A has " + std::to_string(nA) +
                                        " ports, File B has " + std::to_string(nB) +
                                        ". Align only same port count.",
                                    true);
        const bool useA = gridChoice == AlignGrid::useA;
        const InputItem& movedItem = useA ? *b : *a;
        const auto& gridPoints = (useA ? la : lb)->file.s2pData;
        std::vector<double> grid;
        grid.reserve(gridPoints.size());
        for (const auto& p : gridPoints) grid.push_back(p.freq);
        EndValueFill filled;
        // The file whose grid is taken is written from its own points, not from a copy of them.
        const RFFile resampled = _resampleToGrid((useA ? lb : la)->file, grid, &filled);
        const RFFile& outA = useA ? la->file : resampled;
        const RFFile& outB = useA ? resampled : lb->file;
        // Files that share no band would be aligned into copies of one end point of the file
        // resampled, under a status that says it worked.
        if (!filled.sharesBand())
            return failedAfterStart("File A and File B share no band: " + inputLabel(*a) + " spans " +
                                        bandOf(la->file) + ", " + inputLabel(*b) + " " + bandOf(lb->file) +
                                        ".",
                                    true);
        const std::string nameA = _baseName(la->file.name) + "_align." + _extForPorts(_portCount(outA));
        const std::string nameB = _baseName(lb->file.name) + "_align." + _extForPorts(_portCount(outB));
        EngineOutcome o;
        o.twoPanes = true;
        o.success = true;
        const std::string count = std::to_string(grid.size());
        const std::string note =
            renormalizedNote({{&a, &*la}, {&b, &*lb}}) + warnedNote({{&a, &*la}, {&b, &*lb}});
        const std::string zeroes =
            zeroDbNote(dbZeros(format, outA.s2pData, nA) + dbZeros(format, outB.s2pData, nB));
        const std::string notes = note + endValueNote(filled, movedItem) + zeroes;
        o.status = notes.empty() ? "Done (Preview). Both files have " + count + " points."
                                 : "Preview: both files have " + count + " points" + notes + ".";
        o.outcome = runOutcome(1, 0, notes);
        o.exports.push_back({nameA, _formatTouchstone(outA, format, unit, nA, la->carry)});
        o.exports.push_back({nameB, _formatTouchstone(outB, format, unit, nB, lb->carry)});
        o.resultText =
            "As-Is vs To-Be (dB/Phase)\nExport ready: " + nameA + ", " + nameB + "\nPoints: " + count;
        const int c = previewPort(nA);
        o.asIsText = _dbPhasePreview(outA, 1, c);
        o.toBeText = _dbPhasePreview(outB, 1, c);
        return o;
    });
}

std::optional<RFFile> _rfFromPendingExport(const PendingExportFile& e) {
    std::string lower = e.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto endsWith = [&](std::string_view s) {
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".csv")) return _parseCsvToRfFileForPlot(e.content, e.name);
    if (numberedPortCount(e.name) == 0 && !endsWith(".snp")) return std::nullopt;
    return _parseContent(e.name, e.content);
}

std::vector<std::string> uniqueExportNames(const std::vector<std::string>& names) {
    std::set<std::string> taken;
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const auto& raw : names) {
        // An output is named after its source, and a handed-over data set may carry any name: a
        // separator would place the file outside the chosen folder.
        std::string n = raw;
        for (char& c : n)
            if (c == '/' || c == '\\' || c == ':' || c == '\0') c = '_';
        if (n.empty() || n == "." || n == "..") n = "_" + n;
        std::string candidate = n;
        if (taken.count(candidate)) {
            const auto dot = n.rfind('.');
            const std::string stem = dot == std::string::npos || dot == 0 ? n : n.substr(0, dot);
            const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : n.substr(dot);
            for (int k = 2;; ++k) {
                candidate = stem + "_" + std::to_string(k) + ext;
                if (!taken.count(candidate)) break;
            }
        }
        taken.insert(candidate);
        out.push_back(std::move(candidate));
    }
    return out;
}

}  // namespace korvex
