#include "sim/sim_touchstone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <numbers>
#include <optional>
#include <vector>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/option_line.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_touchstone.h"

namespace korvex {

namespace {

using Format = PairFormat;

struct Tokens {
    std::vector<std::string_view> values;
    double unit = 1e9;  // Hz per unit of the frequency column
    Format format = Format::ri;
    std::optional<double> optionReference;
    // The version 2 "[Reference]" values, which may run on over the following lines.
    std::vector<std::string_view> references;
};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// What the token list of one text may take: the Touchstone readers' budget for the values and lines
// they meet, so that a short-token text within the files' size rule cannot fill memory.
constexpr std::size_t kMaxTokens = kMaxTouchstoneBuildBytes / 2 / sizeof(std::string_view);

void appendWords(std::string_view data, std::vector<std::string_view>& to, std::size_t textBytes) {
    std::size_t i = 0;
    while (i < data.size()) {
        while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
        const std::size_t start = i;
        while (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i]))) ++i;
        if (i == start) continue;
        if (to.size() == kMaxTokens)
            throw Error("the file (" + byteSizeText(textBytes) + ") is too large to read: it holds more than " +
                        std::to_string(kMaxTokens) + " values");
        to.push_back(data.substr(start, i - start));
    }
}

Tokens tokenise(std::string_view text) {
    Tokens t;
    enum class Region { data, reference, skipped } region = Region::data;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '!') continue;
        if (line.front() == '#') {
            const OptionLine o = readOptionLine(line, UnitWords::afterBlank);
            if (o.hzPerUnit) t.unit = *o.hzPerUnit;
            if (o.format) t.format = *o.format;
            if (o.reference) t.optionReference = o.reference;
            continue;
        }
        std::string_view data = line.substr(0, line.find('!'));
        // A keyword line of the version 2 layout is never data; only "[Reference]" carries values.
        // Noise parameters and whatever follows "[End]" are not S-parameters.
        if (data.front() == '[') {
            const auto close = data.find(']');
            const std::string keyword =
                lower(data.substr(0, close == std::string_view::npos ? 0 : close + 1));
            region = keyword == "[reference]"                          ? Region::reference
                     : keyword == "[noise data]" || keyword == "[end]" ? Region::skipped
                                                                       : Region::data;
            if (region == Region::reference) appendWords(data.substr(close + 1), t.references, text.size());
            continue;
        }
        if (region != Region::skipped)
            appendWords(data, region == Region::reference ? t.references : t.values, text.size());
    }
    return t;
}

// One impedance per port: the "[Reference]" values when they are one usable impedance per port, else
// the option line's, else 50 ohms.
std::vector<double> referencesOf(const Tokens& t, int ports) {
    const std::size_t n = static_cast<std::size_t>(ports);
    if (t.references.size() == n) {
        std::vector<double> z;
        for (const auto word : t.references) {
            const auto v = parseDouble(word);
            if (!v || !std::isfinite(*v) || *v <= 0) break;
            z.push_back(*v);
        }
        if (z.size() == n) return z;
    }
    return std::vector<double>(n, t.optionReference.value_or(50.0));
}

double number(std::string_view token) {
    return parseDouble(token).value_or(0.0);
}

std::vector<TouchstonePoint> readPoints(const Tokens& t, int n, bool swapTransmissions) {
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    const std::size_t record = 1 + 2 * nn;
    std::vector<TouchstonePoint> points;
    points.reserve(t.values.size() / record);
    constexpr double kDeg = std::numbers::pi / 180.0;
    for (std::size_t at = 0; at + record <= t.values.size(); at += record) {
        TouchstonePoint p;
        p.freq = number(t.values[at]) * t.unit / 1e9;
        p.sParams.resize(nn);
        for (std::size_t k = 0; k < nn; ++k) {
            const double a = number(t.values[at + 1 + 2 * k]);
            const double b = number(t.values[at + 2 + 2 * k]);
            switch (t.format) {
                case Format::ri:
                    p.sParams[k] = Complex(a, b);
                    break;
                case Format::ma:
                    p.sParams[k] = Complex(a * std::cos(b * kDeg), a * std::sin(b * kDeg));
                    break;
                case Format::db: {
                    const double m = std::pow(10.0, a / 20.0);
                    p.sParams[k] = Complex(m * std::cos(b * kDeg), m * std::sin(b * kDeg));
                    break;
                }
            }
        }
        if (swapTransmissions) std::swap(p.sParams[1], p.sParams[2]);
        points.push_back(std::move(p));
    }
    return points;
}

bool writtenHere(std::string_view text) {
    return text.find("by Korvex App") != std::string_view::npos;
}

}  // namespace

std::vector<TouchstonePoint> readSimTouchstonePoints(std::string_view text, int ports,
                                                     std::size_t* tokenCount) {
    const Tokens t = tokenise(text);
    if (tokenCount) *tokenCount = t.values.size();
    return readPoints(t, ports, ports == 2 && writtenHere(text));
}

RFFilePtr _parseStringS2P(std::string_view text, const std::string& fileName) {
    try {
        const int n = endsWith(lower(fileName), ".s1p") ? 1 : 2;
        const Tokens t = tokenise(text);
        auto file = makeRFFile(fileName, readPoints(t, n, n == 2 && writtenHere(text)));
        file->referenceImpedances = referencesOf(t, n);
        file->isVisible = false;
        return file;
    } catch (...) {
        return nullptr;
    }
}

namespace {

// A picked text's data set, its port count from the name's ".s<N>p" extension, inferred from the data
// for ".snp", else 2.
RFFilePtr readBlockText(const std::string& name, std::string_view text) {
    const std::string lowName = lower(name);
    const auto dot = lowName.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : lowName.substr(dot + 1);
    int n = 2;
    if (ext.size() >= 2 && ext.front() == 's' && ext.back() == 'p') {
        const auto digits = parseDouble(ext.substr(1, ext.size() - 2));
        if (digits && *digits >= 1 && *digits <= kMaxTouchstonePorts && std::floor(*digits) == *digits)
            n = static_cast<int>(*digits);
    }
    const Tokens t = tokenise(text);
    if (n == 2 && ext == "snp") {
        if (const auto inferred = inferTouchstoneNumPortsFromTokenCount(t.values.size())) n = *inferred;
    }
    auto points = readPoints(t, n, n == 2 && writtenHere(text));
    if (points.empty()) throw Error("it holds no complete S-parameter record");
    auto file = makeRFFile(name, std::move(points));
    file->referenceImpedances = referencesOf(t, n);
    return file;
}

}  // namespace

RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes, std::string* entriesNote) {
    if (fileKindForName(name) != FileKind::zip) {
        std::string decoded;
        return readBlockText(name, textOfFileBytes(bytes, decoded));
    }
    auto first = readFirstReadableSnpEntry(bytes, [](const SnpEntry& entry, std::string_view text) {
        return readCheckedEntry(entry.name, text, [](std::string_view n, std::string_view t) {
            return readBlockText(std::string(n), t);
        });
    });
    if (entriesNote) *entriesNote = korvex::entriesNote(first);
    return std::move(first.value);
}

RFFilePtr readSnpFileForBlock(const std::string& path, std::string* entriesNote) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const FileBytes bytes(path);
    return readSnpBytesForBlock(name, bytes.bytes(), entriesNote);
}

RFFilePtr _parseSnpFileLocal(const std::string& name, std::string_view bytes) {
    try {
        return readSnpBytesForBlock(name, bytes);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace korvex
