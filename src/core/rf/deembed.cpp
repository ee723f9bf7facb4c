#include "rf/deembed.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "rf/number_text.h"
#include "rf/read_warnings.h"
#include "rf/renormalize.h"
#include "rf/text_bytes.h"
#include "rf/touchstone_reader.h"

namespace korvex {

namespace {

constexpr const char* kDutNotTwoPort = "DUT file must be 2-port S2P (requires 4 S-parameters).";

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
                                                   const std::string& outputPath, const Progress& progress,
                                                   const std::vector<double>& dutReferences,
                                                   Renormalized* renormalized,
                                                   std::vector<std::string>* warned, FixtureFills* filled) {
    if (dutPoints.empty()) return dutPoints;
    for (const auto& p : dutPoints)
        if (p.sParams.size() != 4) throw Error(kDutNotTwoPort);
    std::optional<DeembedFixture> input;
    std::optional<DeembedFixture> output;
    const auto load = [warned](const std::string& path) {
        std::vector<std::string> warnings;
        DeembedFixture fixture = _loadFixture(path, &warnings);
        if (warned && !warnings.empty())
            warned->push_back(warnedFileText(std::filesystem::path(path).filename().string(), warnings));
        return fixture;
    };
    if (!inputPath.empty()) input = load(inputPath);
    if (!outputPath.empty()) output = load(outputPath);
    return apply(std::move(dutPoints), flipInput, flipOutput, input ? &*input : nullptr,
                 output ? &*output : nullptr, progress, dutReferences, renormalized, filled);
}

std::vector<TouchstonePoint> DeembedService::apply(std::vector<TouchstonePoint> dutPoints, bool flipInput,
                                                   bool flipOutput, const DeembedFixture* input,
                                                   const DeembedFixture* output, const Progress& progress,
                                                   const std::vector<double>& dutReferences,
                                                   Renormalized* renormalized, FixtureFills* filled) {
    if (filled) *filled = {};
    if (dutPoints.empty()) return dutPoints;
    // Every point, not only the first: a shorter point further on would be read past its end.
    for (const auto& p : dutPoints)
        if (p.sParams.size() != 4) throw Error(kDutNotTwoPort);
    checkFixturePoints(input);
    checkFixturePoints(output);
    if (!input && !output) return dutPoints;
    if (filled && input) filled->input = endValueFill(input->points, dutPoints);
    if (filled && output) filled->output = endValueFill(output->points, dutPoints);

    // Transfer matrices cascade only between ports referred to the same impedance.
    if (!allReferredTo(dutReferences)) dutPoints = renormalizedPoints(dutPoints, dutReferences);
    std::optional<DeembedFixture> input50, output50;
    const auto at50 = [&](const DeembedFixture* f, std::optional<DeembedFixture>& copy) {
        if (!f || allReferredTo(f->referenceImpedances)) return f;
        copy = DeembedFixture{f->path, renormalizedPoints(f->points, f->referenceImpedances), {}};
        if (renormalized) {
            const std::string name = std::filesystem::path(f->path).filename().string();
            renormalized->push_back(name + " (" + referenceText(f->referenceImpedances) + ")");
        }
        return static_cast<const DeembedFixture*>(&*copy);
    };
    input = at50(input, input50);
    output = at50(output, output50);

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

DeembedFixture DeembedService::_loadFixture(const std::string& path, std::vector<std::string>* warnings) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw Error("File not found: " + path);
    const FileBytes bytes(path);
    return fixtureFromText(bytes.bytes(), path, warnings);
}

DeembedFixture DeembedService::fixtureFromText(std::string_view text, const std::string& path,
                                               std::vector<std::string>* warnings) {
    // A fixture is read as every way in reads a file: its name gives its port count, and the data
    // are taken or refused by the one reader's verdict, so that no file is a one-port in the Plot and
    // a two-port here.
    TouchstoneRead read;
    try {
        read = readSharedTouchstone(std::filesystem::path(path).filename().string(), text);
    } catch (const Error& e) {
        // Data that cannot be a sweep (a frequency that is not finite, negative or decreasing, a
        // layout this reader cannot take) would make the interpolation read the wrong points.
        throw Error(path + ": " + e.what());
    }
    RFFile& file = read.file;
    if (file.s2pData.empty()) throw Error("Failed to read S2P data: " + path);
    if (file.portCount() != 2) throw Error(notTwoPort(path));
    DeembedFixture fixture{path, std::move(file.s2pData), std::move(file.referenceImpedances)};
    if (warnings) *warnings = std::move(read.warnings);
    return fixture;
}

namespace deembed {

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
            // Equal neighbours (the repeated edge of a segmented sweep) can be the first pair that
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
