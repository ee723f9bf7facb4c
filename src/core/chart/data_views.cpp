#include "chart/data_views.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "chart/frequency_text.h"
#include "rf/number_text.h"
#include "rf/renormalize.h"

namespace korvex {

namespace {

constexpr double kRadToDeg = 180.0 / 3.141592653589793;

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

double dbOrFloor(const Complex& s) {
    const double mag = s.abs();
    return mag > 1e-30 ? 20.0 * std::log10(mag) : -999.0;
}

double angleDeg(const Complex& s) {
    return std::atan2(s.im, s.re) * kRadToDeg;
}

// Characters that toFixed writes, with `digits` decimals, for any value of magnitude up to `maxAbs`
// (a minus sign counted when `negative`): found without writing a value. Values that are not
// numbers ("NaN") or of 1e21 and more (at most 24 characters in their shortest form) fit within it.
std::size_t fixedWidthBound(double maxAbs, bool negative, int digits) {
    // The largest magnitude rounded up at its last decimal, and a hair more for the rounding of the
    // magnitude itself (a dB value computed another way may differ in its last bits).
    const double rounded = maxAbs * (1 + 1e-12) + 0.5 * std::pow(10.0, -digits);
    std::size_t intDigits = 1;
    for (double p = 10; rounded >= p && intDigits < 22; p *= 10) ++intDigits;
    return (negative ? 1 : 0) + intDigits + 1 + static_cast<std::size_t>(digits);
}

// The longest point line of a set, bounded from the ranges of its numbers rather than by writing
// every line: a million lines are written in about a second, their ranges found in milliseconds.
// The bound is exact when the longest numbers of every column meet on one line, and never short.
class RowWidth {
  public:
    explicit RowWidth(std::string_view kind) : db_(kind == "DB"), ma_(kind == "MA") {}

    void add(const TouchstonePoint& pt) {
        freq_.add(pt.freq);
        if (columns_.size() < pt.sParams.size()) columns_.resize(pt.sParams.size());
        for (std::size_t p = 0; p < pt.sParams.size(); ++p) {
            const Complex& v = pt.sParams[p];
            Column& c = columns_[p];
            if (db_ || ma_) {
                const double mag = v.abs();
                c.maxMag = std::max(c.maxMag, mag);
                c.minMag = std::min(c.minMag, mag);
                c.im.add(angleDeg(v));
            } else {
                c.re.add(v.re);
                c.im.add(v.im);
            }
        }
    }

    std::size_t bound() const {
        std::size_t out = freq_.width(6);
        for (const Column& c : columns_) {
            out += 3;  // two blanks before the pair, one inside it
            if (db_) {
                const double hi = 20 * std::log10(std::max(c.maxMag, 1e-30));
                std::size_t db = fixedWidthBound(std::fabs(hi), hi < 0, 6);
                // Magnitudes of 1e-30 and less are written as -999.
                if (c.minMag <= 1e-30) {
                    db = std::max<std::size_t>(db, 11);
                } else {
                    const double lo = 20 * std::log10(c.minMag);
                    db = std::max(db, fixedWidthBound(std::fabs(lo), lo < 0, 6));
                }
                out += db + c.im.width(4);
            } else if (ma_) {
                out += fixedWidthBound(c.maxMag, false, 6) + c.im.width(4);
            } else {
                out += c.re.width(6) + c.im.width(6);
            }
        }
        return out;
    }

  private:
    struct Range {
        double maxAbs = 0;
        bool negative = false;
        void add(double x) {
            maxAbs = std::max(maxAbs, std::fabs(x));  // a NaN leaves it
            negative = negative || std::signbit(x);
        }
        std::size_t width(int digits) const { return fixedWidthBound(maxAbs, negative, digits); }
    };
    struct Column {
        Range re, im;  // the real and imaginary parts; the angles in degrees for "DB" and "MA"
        double minMag = std::numeric_limits<double>::infinity();
        double maxMag = 0;
    };

    bool db_, ma_;
    Range freq_;
    std::vector<Column> columns_;
};

// A set's listing before its rows are found: its heading split into lines.
TextListingSet headingOnly(const RFFilePtr& f, std::string_view heading, std::string kind, ViewRange view) {
    TextListingSet set;
    set.file = f;
    set.points = f->s2pData.data();
    set.pointCount = f->s2pData.size();
    set.kind = std::move(kind);
    set.view = view;
    std::size_t from = 0;
    for (std::size_t nl = heading.find('\n'); nl != std::string_view::npos; nl = heading.find('\n', from)) {
        set.heading.emplace_back(heading.substr(from, nl - from));
        from = nl + 1;
    }
    return set;
}

}  // namespace

std::optional<std::size_t> chipIndexOf(std::size_t valueCount, std::size_t position, int chipPorts) {
    const int n = portCountOf(valueCount);
    if (chipPorts < 1 || n < 1 || static_cast<std::size_t>(n) * static_cast<std::size_t>(n) != valueCount ||
        n == chipPorts)
        return position;
    if (position >= valueCount) return std::nullopt;
    const auto [i, j] = portsOf(n, position);
    if (i > chipPorts || j > chipPorts) return std::nullopt;
    if (chipPorts == 2) return static_cast<std::size_t>((i - 1) + 2 * (j - 1));
    return static_cast<std::size_t>(chipPorts) * static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(j - 1);
}

std::optional<std::size_t> valuePositionOfChip(std::size_t valueCount, std::size_t chip, int chipPorts) {
    for (std::size_t p = 0; p < valueCount; ++p)
        if (chipIndexOf(valueCount, p, chipPorts) == chip) return p;
    return std::nullopt;
}

std::vector<bool> visibleValuesOf(std::size_t valueCount, const std::vector<bool>& paramVisible,
                                  int chipPorts) {
    std::vector<bool> out(valueCount, false);
    for (std::size_t p = 0; p < valueCount; ++p) {
        const auto k = chipIndexOf(valueCount, p, chipPorts);
        out[p] = k && *k < paramVisible.size() && paramVisible[*k];
    }
    return out;
}

std::vector<TextListingSet> textListingHeadings(const std::vector<RFFilePtr>& files, ViewRange view) {
    std::vector<TextListingSet> sets;
    for (const auto& f : files) {
        if (!f || !f->isVisible || f->s2pData.empty()) continue;
        std::string out;
        out += "--- " + f->name + " ---\n";
        out += "Comments:";
        const std::string_view comments = trim(f->s2pHeader);
        if (comments.empty()) {
            out += " (none)\n";
        } else {
            out += '\n';
            out += comments;
            out += '\n';
        }
        const std::size_t values = f->s2pData.front().sParams.size();
        const int ports = portCountOf(values);
        const std::string format = f->format ? *f->format : "RI";
        const std::string kind = upper(format);
        // Values are listed as stored, so the header names the reference they are stored against.
        const std::vector<double>& refs = f->referenceImpedances;
        if (refs.empty() || allReferredTo(refs, refs.front())) {
            out += "# GHz S " + format + " R " +
                   impedanceText(refs.empty() ? kSystemReference : refs.front()) + "\n";
        } else {
            out += "# GHz S " + format + "\n[Reference]";
            for (const double z : refs) out += " " + impedanceText(z);
            out += '\n';
        }
        out += "Freq(GHz)";
        for (std::size_t p = 0; p < values; ++p) {
            const std::string n = sParamName(ports, p);
            if (kind == "DB")
                out += "  " + n + "_dB  " + n + "_phase";
            else if (kind == "MA")
                out += "  " + n + "_mag  " + n + "_phase";
            else
                out += "  " + n + "_re   " + n + "_im";
        }
        out += '\n';
        sets.push_back(headingOnly(f, out, kind, view));
    }
    return sets;
}

void appendTextRow(std::string& out, const TouchstonePoint& pt, std::string_view kind, int freqDigits) {
    out += toFixed(pt.freq, freqDigits);
    for (const Complex& s : pt.sParams) {
        out += "  ";
        if (kind == "DB") {
            out += toFixed(dbOrFloor(s), 6);
            out += ' ';
            out += toFixed(angleDeg(s), 4);
        } else if (kind == "MA") {
            out += toFixed(s.abs(), 6);
            out += ' ';
            out += toFixed(angleDeg(s), 4);
        } else {
            out += toFixed(s.re, 6);
            out += ' ';
            out += toFixed(s.im, 6);
        }
    }
}

bool findTextListingRows(TextListingSet& set, const std::atomic<bool>* cancelled) {
    set.runs.clear();
    set.runRows.clear();
    set.rowCount = 0;
    set.widestRow = 0;
    const auto& points = set.file->s2pData;
    set.points = points.data();
    set.pointCount = points.size();
    RowWidth width(set.kind);
    // Listed points close enough that six decimals might write them alike; the others read apart.
    std::vector<double> close;
    std::optional<double> previous;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Checked often enough that a superseded listing lets its worker go within a few milliseconds.
        if (cancelled && i % 4096 == 0 && cancelled->load(std::memory_order_relaxed)) return false;
        const double f = points[i].freq;
        if (!(f >= set.view.start && f <= set.view.end)) continue;
        if (!set.runs.empty() && set.runs.back().second == i) {
            ++set.runs.back().second;
        } else {
            set.runs.emplace_back(i, i + 1);
            set.runRows.push_back(set.rowCount);
        }
        ++set.rowCount;
        width.add(points[i]);
        if (previous && std::abs(f - *previous) < 2e-6) {
            close.push_back(*previous);
            close.push_back(f);
        }
        previous = f;
    }
    set.freqDigits = distinctDecimals(close, 6);
    set.widestRow = set.rowCount ? width.bound() + static_cast<std::size_t>(set.freqDigits - 6) : 0;
    return true;
}

bool sameTextListingSet(const TextListingSet& done, const TextListingSet& wanted) {
    return done.file == wanted.file && done.points == wanted.file->s2pData.data() &&
           done.pointCount == wanted.file->s2pData.size() && done.kind == wanted.kind &&
           done.heading == wanted.heading && done.view == wanted.view;
}

TextListing::TextListing(std::vector<std::shared_ptr<const TextListingSet>> sets) : sets_(std::move(sets)) {
    for (const auto& s : sets_) {
        starts_.push_back(lines_);
        lines_ += s->heading.size() + s->rowCount + 1;
    }
}

std::pair<std::size_t, std::size_t> TextListing::locate(std::size_t line) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), line);
    const auto set = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return {set, line - starts_[set]};
}

std::string TextListing::line(std::size_t i) const {
    std::string out;
    appendLine(out, i);
    return out;
}

void TextListing::appendLine(std::string& out, std::size_t i) const {
    if (i >= lines_) return;
    const auto [index, local] = locate(i);
    const TextListingSet& s = *sets_[index];
    if (local < s.heading.size()) {
        out += s.heading[local];
        return;
    }
    const std::size_t row = local - s.heading.size();
    if (row >= s.rowCount) return;
    const auto run = static_cast<std::size_t>(std::upper_bound(s.runRows.begin(), s.runRows.end(), row) -
                                              s.runRows.begin()) -
                     1;
    const std::size_t point = s.runs[run].first + (row - s.runRows[run]);
    // The shared record may have had its points replaced since the rows were found; the listing
    // that follows that change is on its way, and until then a row past the end stays empty.
    const auto& points = s.file->s2pData;
    if (points.data() == s.points && point < points.size())
        appendTextRow(out, points[point], s.kind, s.freqDigits);
}

std::string TextListing::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_; ++i) {
        appendLine(out, i);
        out += '\n';
    }
    return out;
}

std::string _tableNumFormat(std::string_view field) {
    const auto v = parseDouble(trim(field));
    return v ? toFixed(*v, 2) : std::string(field);
}

std::pair<std::string, std::string> tableValueTexts(const Complex& s, std::string_view format) {
    const std::string kind = upper(format);
    if (kind == "DB") return {toFixed(dbOrFloor(s), 2), toFixed(angleDeg(s), 2) + "\u00B0"};
    if (kind == "MA") return {toFixed(s.abs(), 2), toFixed(angleDeg(s), 2) + "\u00B0"};
    return {toFixed(s.re, 2), toFixed(s.im, 2)};
}

std::vector<std::string> tableGridColumns(std::size_t values, std::string_view format) {
    const std::string kind = upper(format);
    const int ports = portCountOf(values);
    std::vector<std::string> out{"Freq(GHz)"};
    for (std::size_t p = 0; p < values; ++p) {
        const std::string n = sParamName(ports, p);
        if (kind == "DB") {
            out.push_back(n + "_dB");
            out.push_back(n + "_\u00B0");
        } else if (kind == "MA") {
            out.push_back(n + "_Mag");
            out.push_back(n + "_\u00B0");
        } else {
            out.push_back(n + "_Re");
            out.push_back(n + "_Im");
        }
    }
    return out;
}

int tableViewSetIndex(const std::vector<RFFilePtr>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = files[i];
        if (!f || !f->isVisible) continue;
        if ((f->tableHeaders && !f->tableHeaders->empty()) || !f->s2pData.empty()) return static_cast<int>(i);
    }
    return -1;
}

bool anyTableData(const std::vector<RFFilePtr>& files) {
    for (const auto& f : files)
        if (f && f->tableHeaders && !f->tableHeaders->empty()) return true;
    return false;
}

}  // namespace korvex
