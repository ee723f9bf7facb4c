#include "rf/deembed.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "rf/number_text.h"

namespace korvex {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr const char* kDutNotTwoPort = "DUT file must be 2-port S2P (requires 4 S-parameters).";
constexpr const char* kKorvexMarker = "by Korvex App";
// Port counts looked for in a fixture's data, up to the program's port limit.
constexpr std::size_t kMaxDataPorts = 99;

const Complex& c0() {
    static const Complex v{0.0, 0.0};
    return v;
}
const Complex& c1() {
    static const Complex v{1.0, 0.0};
    return v;
}

deembed::Mat2 identity2() {
    return {c1(), c0(), c0(), c1()};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

enum class ValueFormat { RI, MA, DB };

// The data tokens of a Touchstone text (a token that is not a number reads 0) with the unit and
// value format in force at its end.
struct TokenScan {
    std::vector<double> tokens;
    double unitFactor = 1e9;
    ValueFormat format = ValueFormat::RI;
    bool writtenByKorvex = false;
};

TokenScan scanTokens(std::string_view text) {
    TokenScan scan;
    scan.writtenByKorvex = text.find(kKorvexMarker) != std::string_view::npos;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '!') continue;
        if (const auto bang = line.find('!'); bang != std::string_view::npos) line = line.substr(0, bang);
        if (line.front() == '#') {
            const std::string opt = toUpper(line);
            if (opt.find(" MHZ") != std::string::npos)
                scan.unitFactor = 1e6;
            else if (opt.find(" KHZ") != std::string::npos)
                scan.unitFactor = 1e3;
            else if (opt.find(" HZ") != std::string::npos)
                scan.unitFactor = 1.0;
            else if (opt.find(" GHZ") != std::string::npos)
                scan.unitFactor = 1e9;
            if (opt.find("RI") != std::string::npos)
                scan.format = ValueFormat::RI;
            else if (opt.find("MA") != std::string::npos)
                scan.format = ValueFormat::MA;
            else if (opt.find("DB") != std::string::npos)
                scan.format = ValueFormat::DB;
            else  // an option line that names no format means MA, the Touchstone default
                scan.format = ValueFormat::MA;
            continue;
        }
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isBlank(line[i])) ++i;
            const std::size_t tokenStart = i;
            while (i < line.size() && !isBlank(line[i])) ++i;
            if (i > tokenStart)
                scan.tokens.push_back(parseDouble(line.substr(tokenStart, i - tokenStart)).value_or(0.0));
        }
    }
    return scan;
}

Complex pairValue(ValueFormat f, double p, double q) {
    switch (f) {
        case ValueFormat::MA:
            return Complex::fromPolar(p, q * kPi / 180.0);
        case ValueFormat::DB:
            return Complex::fromPolar(std::pow(10.0, p / 20.0), q * kPi / 180.0);
        case ValueFormat::RI:
            break;
    }
    return {p, q};
}

std::vector<TouchstonePoint> twoPortPoints(const TokenScan& scan) {
    constexpr std::size_t kRecord = 9;
    const auto& t = scan.tokens;
    std::vector<TouchstonePoint> points;
    points.reserve(t.size() / kRecord);
    for (std::size_t r = 0; r + kRecord <= t.size(); r += kRecord) {
        TouchstonePoint p;
        p.freq = t[r] * scan.unitFactor / 1e9;
        p.sParams.resize(4);
        for (std::size_t k = 0; k < 4; ++k)
            p.sParams[k] = pairValue(scan.format, t[r + 1 + 2 * k], t[r + 2 + 2 * k]);
        // Files written by this program list a two-port as S11, S12, S21, S22.
        if (scan.writtenByKorvex) std::swap(p.sParams[1], p.sParams[2]);
        points.push_back(std::move(p));
    }
    return points;
}

// The port count that the data itself shows: the smallest N whose records of 1 + 2N² tokens take
// up every token and whose record frequencies strictly increase. Data that shows none is read as
// the two-port that a fixture is meant to be.
int dataPortCount(const std::vector<double>& tokens) {
    for (std::size_t n = 1; n <= kMaxDataPorts; ++n) {
        const std::size_t record = 2 * n * n + 1;
        if (tokens.size() < record || tokens.size() % record != 0) continue;
        bool increasing = true;
        for (std::size_t r = record; r < tokens.size() && increasing; r += record)
            increasing = tokens[r - record] < tokens[r];
        if (increasing) return static_cast<int>(n);
    }
    return 2;
}

std::string notTwoPort(const std::string& path) {
    return "Not a 2-port S2P file (requires 4 S-parameters): " + path;
}

void checkFixturePoints(const DeembedFixture* fixture) {
    if (!fixture) return;
    for (const auto& p : fixture->points)
        if (p.sParams.size() != 4) throw Error(notTwoPort(fixture->path));
}

deembed::S2 firstFour(const SParamList& s) {
    return {s[0], s[1], s[2], s[3]};
}

// The inverse transfer matrix of one side at f; the identity without a fixture.
deembed::Mat2 inverseSide(const DeembedFixture* fixture, bool flip, double f) {
    if (!fixture) return identity2();
    deembed::S2 s = deembed::_interpS(fixture->points, f);
    if (flip) s = deembed::_flipS(s);
    return deembed::_matInv(deembed::_sToT(s));
}

}  // namespace

std::vector<TouchstonePoint> DeembedService::apply(std::vector<TouchstonePoint> dutPoints, bool flipInput,
                                                   bool flipOutput, const std::string& inputPath,
                                                   const std::string& outputPath, const Progress& progress) {
    if (dutPoints.empty()) return dutPoints;
    for (const auto& p : dutPoints)
        if (p.sParams.size() != 4) throw Error(kDutNotTwoPort);
    std::optional<DeembedFixture> input;
    std::optional<DeembedFixture> output;
    if (!inputPath.empty()) input = _loadFixture(inputPath);
    if (!outputPath.empty()) output = _loadFixture(outputPath);
    return apply(std::move(dutPoints), flipInput, flipOutput, input ? &*input : nullptr,
                 output ? &*output : nullptr, progress);
}

std::vector<TouchstonePoint> DeembedService::apply(std::vector<TouchstonePoint> dutPoints, bool flipInput,
                                                   bool flipOutput, const DeembedFixture* input,
                                                   const DeembedFixture* output, const Progress& progress) {
    if (dutPoints.empty()) return dutPoints;
    // Every point, not only the first: a shorter point further on would be read past its end.
    for (const auto& p : dutPoints)
        if (p.sParams.size() != 4) throw Error(kDutNotTwoPort);
    checkFixturePoints(input);
    checkFixturePoints(output);
    if (!input && !output) return dutPoints;

    std::vector<TouchstonePoint> result;
    result.reserve(dutPoints.size());
    for (std::size_t i = 0; i < dutPoints.size(); ++i) {
        if (progress && (i + 1) % 100 == 0) progress(i + 1);
        const auto& point = dutPoints[i];
        const double f = point.freq;
        const deembed::Mat2 td = deembed::_sToT(firstFour(point.sParams));
        const deembed::Mat2 a = inverseSide(input, flipInput, f);
        const deembed::Mat2 b = inverseSide(output, flipOutput, f);
        const deembed::S2 s = deembed::_tToS(deembed::_matMul(deembed::_matMul(a, td), b));
        result.emplace_back(f, SParamList{s[0], s[1], s[2], s[3]});
    }
    return result;
}

DeembedFixture DeembedService::_loadFixture(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw Error("File not found: " + path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("Cannot read file: " + path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return fixtureFromText(text, path);
}

DeembedFixture DeembedService::fixtureFromText(std::string_view text, const std::string& path) {
    const TokenScan scan = scanTokens(text);
    if (!scan.tokens.empty() && dataPortCount(scan.tokens) != 2) throw Error(notTwoPort(path));
    DeembedFixture fixture{path, twoPortPoints(scan)};
    if (fixture.points.empty()) throw Error("Failed to read S2P data: " + path);
    return fixture;
}

namespace deembed {

std::vector<TouchstonePoint> _parseS2P(std::string_view text) {
    return twoPortPoints(scanTokens(text));
}

S2 _interpS(const std::vector<TouchstonePoint>& fixture, double f) {
    if (fixture.empty()) return {c0(), c1(), c1(), c0()};
    const auto& first = fixture.front();
    const auto& last = fixture.back();
    if (f <= first.freq) return firstFour(first.sParams);
    if (f >= last.freq) return firstFour(last.sParams);
    for (std::size_t i = 0; i + 1 < fixture.size(); ++i) {
        const auto& lo = fixture[i];
        const auto& hi = fixture[i + 1];
        if (lo.freq <= f && f <= hi.freq) {
            const double span = hi.freq - lo.freq;
            // After a frequency that is not a number, two equal frequencies can be the first pair that
            // holds f; the first of them stands rather than a division of zero by zero.
            const double w = span > 0.0 ? (f - lo.freq) / span : 0.0;
            S2 out;
            for (std::size_t k = 0; k < 4; ++k) {
                const Complex& x = lo.sParams[k];
                const Complex& y = hi.sParams[k];
                out[k] = {x.re + (y.re - x.re) * w, x.im + (y.im - x.im) * w};
            }
            return out;
        }
    }
    return firstFour(last.sParams);
}

S2 _flipS(const S2& s) {
    return {s[3], s[2], s[1], s[0]};
}

Mat2 _sToT(const S2& s) {
    const Complex& s11 = s[0];
    const Complex& s21 = s[1];
    const Complex& s12 = s[2];
    const Complex& s22 = s[3];
    if (s21.abs() < 1e-30) return identity2();
    const Complex ds = s11 * s22 - s21 * s12;
    return {-ds / s21, s11 / s21, -s22 / s21, c1() / s21};
}

S2 _tToS(const Mat2& t) {
    const Complex& t11 = t[0];
    const Complex& t12 = t[1];
    const Complex& t21 = t[2];
    const Complex& t22 = t[3];
    return {t12 / t22, c1() / t22, t11 - t12 * t21 / t22, -t21 / t22};
}

Mat2 _matMul(const Mat2& a, const Mat2& b) {
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

Mat2 _matInv(const Mat2& m) {
    const Complex det = m[0] * m[3] - m[1] * m[2];
    if (det.abs() < 1e-30) return identity2();
    return {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det};
}

}  // namespace deembed

}  // namespace korvex
