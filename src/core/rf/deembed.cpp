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
#include "sim/point_interpolation.h"

namespace korvex {

namespace {

constexpr const char* kSNames[] = {"S11", "S21", "S12", "S22"};

constexpr const char* kDutNotTwoPort = "DUT file must be 2-port S2P (requires 4 S-parameters).";

const Complex& c0() {
    static const Complex v{0.0, 0.0};
    return v;
}
const Complex& c1() {
    static const Complex v{1.0, 0.0};
    return v;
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

bool isZero(const Complex& c) {
    return c.re == 0.0 && c.im == 0.0;
}

// "S21 = 1e-300": a value as found, in the shortest text that reads back as it.
std::string valueText(const char* name, const Complex& c) {
    std::string text = std::string(name) + " = " + toShortString(c.re);
    if (c.im != 0.0) text += (std::signbit(c.im) ? " - j" : " + j") + toShortString(std::fabs(c.im));
    return text;
}

// One side's fixture, read once and searched per frequency.
struct FixtureSide {
    const DeembedFixture& asRead;
    PointInterpolator asReadAt;
    PointInterpolator usedAt;
    bool renormalized;
    bool flip;

    FixtureSide(const DeembedFixture& read, const DeembedFixture& used, bool flipped)
        : asRead(read),
          asReadAt(&read.points),
          usedAt(&used.points),
          renormalized(&read != &used),
          flip(flipped) {}

    // The fixture at f, in the cascade's orientation. Its transmission is judged on the values as
    // read: renormalising could round a zero to a trace of a value.
    deembed::S2 at(double f) const {
        const deembed::S2 s = firstFour(asReadAt.at(f).sParams);
        // A fixture with no path through it in either direction hides the device there: no
        // measurement says what lies behind it, so nothing is made up in its place.
        const bool no21 = isZero(s[1]);
        const bool no12 = isZero(s[2]);
        if (no21 || no12)
            throw Error(asRead.path + ": the fixture does not transmit at " + toShortString(f) + " GHz (" +
                        (no21 && no12 ? "S21 = S12 = 0"
                         : no21       ? "S21 = 0"
                                      : "S12 = 0") +
                        "), so it cannot be removed");
        const deembed::S2 used = renormalized ? firstFour(usedAt.at(f).sParams) : s;
        return flip ? deembed::_flipS(used) : used;
    }

    // The measurement with this side's fixture taken out at f. Where the one divisor of the removal
    // is exactly zero, the measurement is one no device behind the fixture gives: a quotient there
    // would be made up, so the removal is refused with the values it met. Where the exact quotients
    // lie beyond the largest double (a fixture passing 1e-160 each way in front of an ordinary
    // reflection), an infinity shown as the device would be a number nobody measured: refused too.
    deembed::S2 removeFrom(const deembed::S2& m, double f, bool outputSide) const {
        const deembed::S2 x = at(f);
        // The output side is the input side with both ports exchanged.
        const deembed::S2 mm = outputSide ? deembed::_flipS(m) : m;
        const deembed::S2 xx = outputSide ? deembed::_flipS(x) : x;
        const char* near = outputSide ? "S22" : "S11";
        const char* far = outputSide ? "S11" : "S22";
        const auto refused = [&](const std::string& why) {
            return Error(asRead.path + ": the fixture cannot be removed at " + toShortString(f) +
                         " GHz: " + why + " with the fixture's " + valueText(near, xx[0]) + ", " +
                         valueText("S21", x[1]) + ", " + valueText("S12", x[2]) + ", " +
                         valueText(far, xx[3]) + ")");
        };
        const std::optional<deembed::S2> removed = deembed::_removeInput(mm, xx);
        if (!removed)
            throw refused("no device behind it gives the measured " + valueText(near, mm[0]) +
                          " (S21·S12 + " + far + "·(measured " + near + " - " + near + ") = 0");
        const deembed::S2 device = outputSide ? deembed::_flipS(*removed) : *removed;
        std::string beyond;
        for (std::size_t k = 0; k < device.size(); ++k)
            if (!std::isfinite(device[k].re) || !std::isfinite(device[k].im))
                beyond += (beyond.empty() ? "" : " and ") + std::string(kSNames[k]);
        if (!beyond.empty())
            throw refused("the device behind it would have " + beyond +
                          " beyond ±1.8e308, the largest number held (measured " + valueText(near, mm[0]));
        return device;
    }
};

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

    // A fixture is connected to the device only between ports referred to the same impedance.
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
    const DeembedFixture* inputAsRead = input;
    const DeembedFixture* outputAsRead = output;
    input = at50(input, input50);
    output = at50(output, output50);

    std::optional<FixtureSide> inputSide, outputSide;
    if (input) inputSide.emplace(*inputAsRead, *input, flipInput);
    if (output) outputSide.emplace(*outputAsRead, *output, flipOutput);

    std::vector<TouchstonePoint> result;
    result.reserve(dutPoints.size());
    for (std::size_t i = 0; i < dutPoints.size(); ++i) {
        if (progress && (i + 1) % 100 == 0) progress(i + 1);
        const auto& point = dutPoints[i];
        const double f = point.freq;
        // The fixtures' inverses are connected to the device's S-parameters, never through its
        // transfer matrix, which a device that transmits nothing does not have.
        deembed::S2 s = firstFour(point.sParams);
        if (inputSide) s = inputSide->removeFrom(s, f, false);
        if (outputSide) s = outputSide->removeFrom(s, f, true);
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
    return firstFour(interpolatePoint(fixture, f).sParams);
}

S2 _flipS(const S2& s) {
    return {s[3], s[2], s[1], s[0]};
}

std::optional<S2> _removeInput(const S2& m, const S2& x) {
    // Solved from the measurement as the fixture's port 2 loaded by the device: every quotient
    // divides by the one divisor x21·x12 + x22·(m11 − x11), which the device's transmission does not
    // enter, so a device that transmits little or nothing is de-embedded as exactly as any other.
    // Products are taken at scaled exponents: a fixture that passes 1e-160 each way has a divisor
    // near 1e-320, which a double rounds to a few digits or to zero, while the quotients over it
    // are ordinary numbers.
    const WideComplex x21 = x[1], x12 = x[2], x22 = x[3];
    const WideComplex m21 = m[1], m12 = m[2];
    const WideComplex e = m[0] - x[0];
    const WideComplex den = x21 * x12 + x22 * e;
    if (den.isZero()) return std::nullopt;
    return S2{e.over(den), (m21 * x12).over(den), (m12 * x21).over(den), m[3] - (m21 * m12 * x22).over(den)};
}

}  // namespace deembed

}  // namespace korvex
