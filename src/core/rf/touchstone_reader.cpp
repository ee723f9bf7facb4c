#include "rf/touchstone_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::string_view kMarker = "by Korvex App";

enum class ValueFormat { ri, ma, db };

std::string formatName(ValueFormat f) {
    switch (f) {
        case ValueFormat::ri:
            return "RI";
        case ValueFormat::ma:
            return "MA";
        case ValueFormat::db:
            return "DB";
    }
    return "RI";
}

// The chart reader and the shared reader read the same layout but differ in a few rules.
enum class Flavor { chart, shared };

constexpr auto kBlank = [] {
    std::array<bool, 256> t{};
    for (const unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'}) t[c] = true;
    return t;
}();
inline bool isBlank(char c) {
    return kBlank[static_cast<unsigned char>(c)];
}
inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}
inline char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A decimal number filling the whole token. The common plain forms go straight to from_chars; a sign
// "+", "Infinity", "NaN" and out-of-range exponents take the general path.
inline bool parseNumber(const char* b, const char* e, double& v) {
    const char* p = b + (*b == '-');
    if (p < e && (isDigit(*p) || *p == '.')) {
        const auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) return true;
    }
    const auto o = parseDouble(std::string_view(b, static_cast<std::size_t>(e - b)));
    if (!o) return false;
    v = *o;
    return true;
}

// Whether a token can possibly be a number; cheap, used only to size buffers.
inline bool mayBeNumber(char c) {
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'I' || c == 'N';
}

// The lines of a Touchstone text, trimmed, blank ones skipped: onComment(line) for those beginning
// with "!", onOption(line) for those beginning with "#", and onData(begin, end) for every other line,
// cut at its first "!". onData returns false to stop the walk.
template <class OnComment, class OnOption, class OnData>
void walkLines(std::string_view text, OnComment&& onComment, OnOption&& onOption, OnData&& onData) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* b = p;
        p = nl ? nl + 1 : end;
        while (b < lineEnd && isBlank(*b)) ++b;
        if (b == lineEnd) continue;
        if (*b == '!' || *b == '#') {
            const char* e = lineEnd;
            while (e > b && isBlank(e[-1])) --e;
            const std::string_view line(b, static_cast<std::size_t>(e - b));
            if (*b == '!') {
                onComment(line);
            } else {
                onOption(line);
            }
            continue;
        }
        const char* bang =
            static_cast<const char*>(std::memchr(b, '!', static_cast<std::size_t>(lineEnd - b)));
        if (!onData(b, bang ? bang : lineEnd)) return;
    }
}

template <class OnData>
void walkDataLines(std::string_view text, OnData&& onData) {
    walkLines(
        text, [](std::string_view) {}, [](std::string_view) {}, onData);
}

// onToken(begin, end) for every token of [t, e); false when onToken stopped the walk.
template <class OnToken>
bool tokensOf(const char* t, const char* e, OnToken&& onToken) {
    while (t < e && isBlank(*t)) ++t;
    while (t < e) {
        const char* s = t;
        while (t < e && !isBlank(*t)) ++t;
        if (!onToken(s, t)) return false;
        while (t < e && isBlank(*t)) ++t;
    }
    return true;
}

// onToken(begin, end) for every data token of the text; onToken returns false to stop.
template <class OnToken>
void walkTokens(std::string_view text, OnToken&& onToken) {
    walkDataLines(text, [&](const char* b, const char* e) { return tokensOf(b, e, onToken); });
}

// Like walkTokens, but reads each token as a number on the way: onToken(isNumber, value, end). A plain
// number is read in one step by from_chars, which also finds where the token ends.
template <class OnToken>
void walkNumbers(std::string_view text, OnToken&& onToken) {
    walkDataLines(text, [&](const char* t, const char* e) {
        while (t < e) {
            double v = 0;
            const char* s = t + (*t == '-');
            bool isNumber = false;
            if (s < e && (isDigit(*s) || *s == '.')) {
                const auto r = std::from_chars(t, e, v);
                if (r.ec == std::errc() && (r.ptr == e || isBlank(*r.ptr))) {
                    isNumber = true;
                    t = r.ptr;
                }
            }
            if (!isNumber) {
                s = t;
                while (t < e && !isBlank(*t)) ++t;
                isNumber = parseNumber(s, t, v);
            }
            if (!onToken(isNumber, v, t)) return false;
            while (t < e && isBlank(*t)) ++t;
        }
        return true;
    });
}

// What the line pass collects besides the values.
struct Layout {
    std::string header;
    bool optionSeen = false;
    std::optional<double> unitFactor;  // named by an option line
    std::optional<ValueFormat> namedFormat;
    std::uint64_t dataLines = 0;
    // Tokens of the first data lines, to size the point list without a full pass.
    std::uint64_t sampledLines = 0;
    std::uint64_t sampledTokens = 0;
    std::uint64_t sampledNumberLike = 0;
};

constexpr std::uint64_t kSampleLines = 1024;

void readOptionLine(std::string_view line, Flavor flavor, Layout& layout) {
    // Whatever follows "!" is a comment, not a unit or a format.
    const auto bang = line.find('!');
    if (bang != std::string_view::npos) line = line.substr(0, bang);
    std::string up(line);
    for (char& c : up) c = upper(c);
    layout.optionSeen = true;
    if (up.find("RI") != std::string::npos) {
        layout.namedFormat = ValueFormat::ri;
    } else if (up.find("MA") != std::string::npos) {
        layout.namedFormat = ValueFormat::ma;
    } else if (up.find("DB") != std::string::npos) {
        layout.namedFormat = ValueFormat::db;
    }
    struct Unit {
        const char* word;
        double factor;
    };
    static constexpr Unit chartUnits[] = {{" MHZ", 1e6}, {" KHZ", 1e3}, {" HZ", 1.0}, {" GHZ", 1e9}};
    static constexpr Unit sharedUnits[] = {{"GHZ", 1e9}, {"MHZ", 1e6}, {"KHZ", 1e3}, {"HZ", 1.0}};
    for (const Unit& u : flavor == Flavor::chart ? chartUnits : sharedUnits) {
        if (up.find(u.word) != std::string::npos) {
            layout.unitFactor = u.factor;
            break;
        }
    }
}

// The line pass: header, option lines and the number of data lines, without reading the values.
Layout scanLayout(std::string_view text, Flavor flavor) {
    Layout layout;
    walkLines(
        text,
        [&](std::string_view line) {
            layout.header.append(line);
            layout.header.push_back('\n');
        },
        [&](std::string_view line) { readOptionLine(line, flavor, layout); },
        [&](const char* b, const char* e) {
            ++layout.dataLines;
            if (layout.sampledLines < kSampleLines) {
                ++layout.sampledLines;
                tokensOf(b, e, [&](const char* t, const char*) {
                    ++layout.sampledTokens;
                    layout.sampledNumberLike += mayBeNumber(*t);
                    return true;
                });
            }
            return true;
        });
    return layout;
}

std::uint64_t countTokens(std::string_view text) {
    std::uint64_t n = 0;
    walkTokens(text, [&](const char*, const char*) {
        ++n;
        return true;
    });
    return n;
}

std::uint64_t countNumbers(std::string_view text) {
    std::uint64_t n = 0;
    walkNumbers(text, [&](bool isNumber, double, const char*) {
        n += isNumber;
        return true;
    });
    return n;
}

// Whether the first value of every record of n ports is a number and they strictly increase.
bool recordFrequenciesIncrease(std::string_view text, Flavor flavor, int n) {
    const std::uint64_t recordSize = 1 + 2 * static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    std::uint64_t pos = 0;
    double previous = -std::numeric_limits<double>::infinity();
    bool ok = true;
    walkNumbers(text, [&](bool isNumber, double v, const char*) {
        if (flavor == Flavor::shared && !isNumber) return true;  // the shared reader drops it
        if (pos == 0) {
            if (!isNumber || std::isnan(v) || !(v > previous)) {
                ok = false;
                return false;
            }
            previous = v;
        }
        if (++pos == recordSize) pos = 0;
        return true;
    });
    return ok;
}

// Port count from the digits of ".s<digits>p"; refuses what cannot be a real port count.
int portCountFromDigits(std::string_view digits) {
    std::uint64_t n = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && n > kMaxTouchstonePorts)) {
        throw Error("port count " + std::string(digits) + " is above the limit of " +
                    std::to_string(kMaxTouchstonePorts));
    }
    if (n < 1) throw Error("port count " + std::string(digits) + " is not valid");
    return static_cast<int>(n);
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// Chart reader: the first ".s<digits>p" anywhere in the name, 2 without one.
int chartPortCountFromName(std::string_view name) {
    for (std::size_t i = 0; i + 3 < name.size(); ++i) {
        if (name[i] != '.' || upper(name[i + 1]) != 'S' || !isDigit(name[i + 2])) continue;
        std::size_t j = i + 2;
        while (j < name.size() && isDigit(name[j])) ++j;
        if (j < name.size() && upper(name[j]) == 'P')
            return portCountFromDigits(name.substr(i + 2, j - i - 2));
    }
    return 2;
}

std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Shared reader: the extension "s<integer>p", 2 otherwise.
int sharedPortCountFromName(std::string_view name) {
    const auto ext = extensionOf(name);
    if (ext.size() < 3 || upper(ext.front()) != 'S' || upper(ext.back()) != 'P') return 2;
    const auto middle = ext.substr(1, ext.size() - 2);
    for (const char c : middle) {
        if (!isDigit(c)) return 2;
    }
    return portCountFromDigits(middle);
}

Complex toComplex(double p, double q, ValueFormat f) {
    switch (f) {
        case ValueFormat::ri:
            return {p, q};
        case ValueFormat::ma: {
            const double theta = q * kPi / 180.0;
            return {p * std::cos(theta), p * std::sin(theta)};
        }
        case ValueFormat::db: {
            const double m = std::pow(10.0, p / 20.0);
            const double theta = q * kPi / 180.0;
            return {m * std::cos(theta), m * std::sin(theta)};
        }
    }
    return {p, q};
}

struct Parsed {
    std::vector<TouchstonePoint> points;
    bool badFrequency = false;  // a record's frequency was not a number
};

template <ValueFormat F>
Parsed readRecords(std::string_view text, Flavor flavor, int n, std::uint64_t recordEstimate,
                   const std::optional<double>& unitFactor) {
    const std::size_t valueCount = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::size_t recordSize = 1 + 2 * valueCount;
    Parsed out;
    out.points.reserve(static_cast<std::size_t>(recordEstimate));
    adviseHugePages(out.points.data(), out.points.capacity() * sizeof(TouchstonePoint));
    std::vector<double> record(recordSize);
    std::size_t pos = 0;
    walkNumbers(text, [&](bool isNumber, double v, const char* e) {
        if (!isNumber) {
            if (flavor == Flavor::shared) return true;
            // The chart reader keeps the place: a value reads as 0, a frequency ends the parse.
            v = pos == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        }
        record[pos] = v;
        if (++pos < recordSize) return true;
        pos = 0;
        const double f = record[0];
        if (std::isnan(f)) {
            out.badFrequency = true;
            return false;
        }
        if (out.points.size() == out.points.capacity()) {
            // The estimate fell short: grow by what the rest of the text should hold, not by doubling.
            const auto done = static_cast<double>(e - text.data());
            const double expected =
                static_cast<double>(out.points.size() + 1) * static_cast<double>(text.size()) / done;
            out.points.reserve(static_cast<std::size_t>(expected * 1.05) + 16);
            adviseHugePages(out.points.data(), out.points.capacity() * sizeof(TouchstonePoint));
        }
        TouchstonePoint& pt = out.points.emplace_back();
        if (unitFactor) {
            pt.freq = f * *unitFactor / 1e9;
        } else if (f >= 1e3 && f <= 1e6) {
            pt.freq = f / 1e3;
        } else if (f > 1e6) {
            pt.freq = f / 1e9;
        } else {
            pt.freq = f;
        }
        pt.sParams.resize(valueCount);
        Complex* dst = pt.sParams.data();
        const double* src = record.data() + 1;
        for (std::size_t k = 0; k < valueCount; ++k) dst[k] = toComplex(src[2 * k], src[2 * k + 1], F);
        return true;
    });
    return out;
}

// Both readers: header, unit, format and tokens first, then the records with the values in force.
RFFile readTouchstone(std::string_view name, std::string_view text, Flavor flavor) {
    int n = flavor == Flavor::chart ? chartPortCountFromName(name) : sharedPortCountFromName(name);
    Layout layout = scanLayout(text, flavor);

    bool infer = false;
    std::uint64_t inferCount = 0;
    if (n == 2) {
        if (flavor == Flavor::chart && name.size() >= 4 && iequals(name.substr(name.size() - 4), ".txt")) {
            infer = true;
            inferCount = countTokens(text);
        } else if (flavor == Flavor::shared && iequals(extensionOf(name), "snp")) {
            infer = true;
            inferCount = countNumbers(text);
        }
    }
    if (infer) {
        const auto inferred = inferTouchstoneNumPortsFromTokenCount(
            inferCount, [&](int candidate) { return recordFrequenciesIncrease(text, flavor, candidate); });
        if (inferred) n = *inferred;
    }

    const ValueFormat defaultFormat = flavor == Flavor::chart ? ValueFormat::ri : ValueFormat::db;
    // An option line that names no format means MA, the format's own default.
    const ValueFormat format =
        layout.namedFormat ? *layout.namedFormat : (layout.optionSeen ? ValueFormat::ma : defaultFormat);
    std::optional<double> unit = layout.unitFactor;
    if (!unit && (flavor == Flavor::chart || layout.optionSeen)) unit = 1e9;

    // Size the point list from the sampled lines so that it never has to double; reserved pages
    // that are never written cost no memory.
    const std::uint64_t recordSize = 1 + 2 * static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n);
    const std::uint64_t sampled = flavor == Flavor::chart ? layout.sampledTokens : layout.sampledNumberLike;
    std::uint64_t estimate = 0;
    if (layout.sampledLines > 0) {
        const double tokensPerLine = static_cast<double>(sampled) / static_cast<double>(layout.sampledLines);
        const double records =
            static_cast<double>(layout.dataLines) * tokensPerLine / static_cast<double>(recordSize);
        estimate = layout.sampledLines == layout.dataLines ? sampled / recordSize
                                                           : static_cast<std::uint64_t>(records * 1.02) + 16;
    }
    estimate = std::min<std::uint64_t>(estimate, text.size() / 2 / recordSize + 1);

    Parsed parsed;
    switch (format) {
        case ValueFormat::ri:
            parsed = readRecords<ValueFormat::ri>(text, flavor, n, estimate, unit);
            break;
        case ValueFormat::ma:
            parsed = readRecords<ValueFormat::ma>(text, flavor, n, estimate, unit);
            break;
        case ValueFormat::db:
            parsed = readRecords<ValueFormat::db>(text, flavor, n, estimate, unit);
            break;
    }

    RFFile file;
    file.name = std::string(name);
    file.isVisible = true;
    file.isSpreadsheet = false;
    file.format = formatName(format);
    file.s2pHeader = std::move(layout.header);
    if (parsed.badFrequency) return file;  // a prose text must not become a data set of zeros
    file.s2pData = std::move(parsed.points);
    if (n == 2 && text.find(kMarker) != std::string_view::npos) {
        // Our own writer lists a two-port as S11, S12, S21, S22.
        for (TouchstonePoint& p : file.s2pData) std::swap(p.sParams[1], p.sParams[2]);
    }
    return file;
}

void writeLog(const DiagnosticLog& log, const std::string& line) {
    if (log) {
        log(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::string_view lastPathSegment(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<int> inferTouchstoneNumPortsFromTokenCount(
    std::uint64_t count, const std::function<bool(int)>& frequenciesIncrease) {
    std::optional<int> smallestFitting;
    for (int n = 1; n <= 6; ++n) {
        const std::uint64_t recordSize = 1 + 2 * static_cast<std::uint64_t>(n * n);
        if (count < recordSize || count % recordSize != 0) continue;
        if (!frequenciesIncrease || frequenciesIncrease(n)) return n;
        if (!smallestFitting) smallestFitting = n;
    }
    return smallestFitting;
}

std::optional<int> inferTouchstoneNumPortsFromTokens(std::span<const double> tokens) {
    return inferTouchstoneNumPortsFromTokenCount(tokens.size(), [&](int n) {
        const std::size_t recordSize = 1 + 2 * static_cast<std::size_t>(n * n);
        double previous = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < tokens.size(); i += recordSize) {
            if (std::isnan(tokens[i]) || !(tokens[i] > previous)) return false;
            previous = tokens[i];
        }
        return true;
    });
}

RFFile _parseContent(std::string_view name, std::string_view text) {
    return readTouchstone(name, text, Flavor::shared);
}

std::optional<RFFile> _parseSnpContent(std::string_view name, std::string_view text,
                                       const DiagnosticLog& log) {
    try {
        RFFile file = readTouchstone(name, text, Flavor::chart);
        if (file.s2pData.empty()) return std::nullopt;
        file.s2pHeader = std::string(trim(file.s2pHeader));
        return file;
    } catch (const std::exception& e) {
        writeLog(log, std::string("Parse Error: ") + e.what());
        return std::nullopt;
    }
}

std::optional<RFFile> parseTouchstoneFilePath(const std::string& path, const DiagnosticLog& log) {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return std::nullopt;
        const std::string_view name = lastPathSegment(path);
        const FileBytes file(path);
        const std::string_view bytes = file.bytes();
        if (name.size() >= 4 && iequals(name.substr(name.size() - 4), ".zip")) {
            auto entry = extractSnpFromZipBytes(bytes);
            if (!entry) return std::nullopt;
            return _parseContent(entry->first, entry->second);
        }
        // Valid UTF-8 is read in place; the readers skip a byte-order mark themselves.
        if (isValidUtf8(bytes)) return _parseContent(name, bytes);
        return _parseContent(name, latin1ToUtf8(bytes));
    } catch (const std::exception& e) {
        writeLog(log, std::string("Parse Error(parseTouchstoneFilePath): ") + e.what());
        return std::nullopt;
    }
}

}  // namespace korvex
