#include "sim/sim_touchstone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include "rf/file_gate.h"
#include "rf/number_text.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"
#include "rf/zip_reader.h"

namespace korvex {

namespace {

enum class Format { ri, ma, db };

struct Tokens {
    std::vector<std::string_view> values;
    double unit = 1e9;  // Hz per unit of the frequency column
    Format format = Format::ri;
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

void readOptionLine(std::string_view line, Tokens& t) {
    std::string up(line);
    std::transform(up.begin(), up.end(), up.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Each unit word needs the blank before it; "HZ" alone would also match inside the others.
    if (up.find(" MHZ") != std::string::npos)
        t.unit = 1e6;
    else if (up.find(" KHZ") != std::string::npos)
        t.unit = 1e3;
    else if (up.find(" HZ") != std::string::npos)
        t.unit = 1.0;
    else if (up.find(" GHZ") != std::string::npos)
        t.unit = 1e9;
    if (up.find("RI") != std::string::npos)
        t.format = Format::ri;
    else if (up.find("MA") != std::string::npos)
        t.format = Format::ma;
    else if (up.find("DB") != std::string::npos)
        t.format = Format::db;
}

// What the token list of one text may take: the Touchstone readers' budget for the values and lines
// they meet, so that a short-token text within the files' size rule cannot fill memory.
constexpr std::size_t kMaxTokens = kMaxTouchstoneBuildBytes / 2 / sizeof(std::string_view);

Tokens tokenise(std::string_view text) {
    Tokens t;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '!') continue;
        if (line.front() == '#') {
            readOptionLine(line, t);
            continue;
        }
        std::string_view data = line.substr(0, line.find('!'));
        std::size_t i = 0;
        while (i < data.size()) {
            while (i < data.size() && std::isspace(static_cast<unsigned char>(data[i]))) ++i;
            const std::size_t start = i;
            while (i < data.size() && !std::isspace(static_cast<unsigned char>(data[i]))) ++i;
            if (i == start) continue;
            if (t.values.size() == kMaxTokens)
                throw Error("the file (" + byteSizeText(text.size()) +
                            ") is too large to read: it holds more than " + std::to_string(kMaxTokens) +
                            " values");
            t.values.push_back(data.substr(start, i - start));
        }
    }
    return t;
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
        auto file = makeRFFile(fileName, readSimTouchstonePoints(text, n));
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
    return makeRFFile(name, std::move(points));
}

}  // namespace

RFFilePtr readSnpBytesForBlock(const std::string& name, std::string_view bytes) {
    if (fileKindForName(name) != FileKind::zip) {
        std::string decoded;
        return readBlockText(name, textOfFileBytes(bytes, decoded));
    }
    // The first Touchstone entry, read where it inflated.
    RFFilePtr file;
    std::exception_ptr failure;
    const auto stop = forEachSnpEntry(bytes, [&](std::string entry, std::string_view text) {
        try {
            file = readBlockText(entry, text);
        } catch (...) {
            failure = std::current_exception();
        }
        return false;
    });
    if (failure) std::rethrow_exception(failure);
    if (file) return file;
    throw Error(stop ? *stop : std::string("no Touchstone file in the archive"));
}

RFFilePtr readSnpFileForBlock(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const FileBytes bytes(path);
    return readSnpBytesForBlock(name, bytes.bytes());
}

RFFilePtr _parseSnpFileLocal(const std::string& name, std::string_view bytes) {
    try {
        return readSnpBytesForBlock(name, bytes);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace korvex
