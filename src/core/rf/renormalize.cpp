#include "rf/renormalize.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "rf/number_text.h"

namespace korvex {

namespace {

double referenceAt(const std::vector<double>& references, std::size_t port) {
    return port < references.size() ? references[port] : kSystemReference;
}

// X with X M = N for n x n matrices stored row by row; false when M is singular.
bool solveRight(std::vector<Complex> m, std::vector<Complex> n, std::size_t size, std::vector<Complex>& x) {
    // X M = N is M^T X^T = N^T: eliminate on the transposes, columns of N^T being rows of N.
    const auto mt = [&](std::size_t r, std::size_t c) -> Complex& { return m[c * size + r]; };
    const auto nt = [&](std::size_t r, std::size_t c) -> Complex& { return n[c * size + r]; };
    double scale = 0;
    for (const Complex& v : m) scale = std::max(scale, v.abs());
    for (std::size_t col = 0; col < size; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < size; ++r)
            if (mt(r, col).abs() > mt(pivot, col).abs()) pivot = r;
        if (!(mt(pivot, col).abs() > scale * 1e-13)) return false;
        if (pivot != col) {
            for (std::size_t c = 0; c < size; ++c) {
                std::swap(mt(pivot, c), mt(col, c));
                std::swap(nt(pivot, c), nt(col, c));
            }
        }
        const Complex inv = mt(col, col).inverse();
        for (std::size_t r = 0; r < size; ++r) {
            if (r == col) continue;
            const Complex k = mt(r, col) * inv;
            if (k == Complex()) continue;
            for (std::size_t c = 0; c < size; ++c) {
                mt(r, c) -= k * mt(col, c);
                nt(r, c) -= k * nt(col, c);
            }
        }
    }
    x.assign(size * size, Complex());
    for (std::size_t r = 0; r < size; ++r) {
        const Complex inv = mt(r, r).inverse();
        for (std::size_t c = 0; c < size; ++c) x[c * size + r] = nt(r, c) * inv;  // back to X from X^T
    }
    return true;
}

}  // namespace

std::string impedanceText(double z) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, z);
    return std::string(buf, r.ptr);
}

bool allReferredTo(const std::vector<double>& references, double z) {
    return std::all_of(references.begin(), references.end(), [z](double r) { return r == z; });
}

std::string referenceText(const std::vector<double>& references) {
    if (references.empty()) return impedanceText(kSystemReference) + " ohms";
    const bool same = allReferredTo(references, references.front());
    std::string list;
    for (std::size_t i = 0; i < (same ? 1 : references.size()); ++i)
        list += (i ? ", " : "") + impedanceText(references[i]);
    return list + " ohms";
}

std::vector<TouchstonePoint> renormalizedPoints(const std::vector<TouchstonePoint>& points,
                                                const std::vector<double>& from, double to) {
    std::vector<TouchstonePoint> out;
    out.reserve(points.size());
    std::vector<Complex> m, n, x;
    for (const TouchstonePoint& p : points) {
        const std::size_t size = static_cast<std::size_t>(portCountOf(p.sParams.size()));
        if (size * size != p.sParams.size()) throw Error("a point does not hold a square matrix of values");
        std::vector<double> g(size), k(size);
        for (std::size_t i = 0; i < size; ++i) {
            const double z = referenceAt(from, i);
            g[i] = (to - z) / (to + z);
            k[i] = (to + z) / (2.0 * std::sqrt(z * to));
        }
        m.assign(size * size, Complex());
        n.assign(size * size, Complex());
        for (std::size_t i = 0; i < size; ++i) {
            for (std::size_t j = 0; j < size; ++j) {
                const Complex s = p.sParams[i * size + j];
                m[i * size + j] = (i == j ? Complex(1.0) : Complex()) - s * g[i];
                n[i * size + j] = s - (i == j ? Complex(g[i]) : Complex());
            }
        }
        if (!solveRight(m, n, size, x))
            throw Error("the values at " + toShortString(p.freq) + " GHz cannot be renormalised");
        SParamList s(size * size);
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = 0; j < size; ++j) s[i * size + j] = x[i * size + j] * (k[i] / k[j]);
        out.emplace_back(p.freq, std::move(s));
    }
    return out;
}

std::optional<NetworkParameters> networkParametersNamed(std::string_view letter) {
    if (letter == "Y") return NetworkParameters::y;
    if (letter == "Z") return NetworkParameters::z;
    if (letter == "H") return NetworkParameters::h;
    if (letter == "G") return NetworkParameters::g;
    return std::nullopt;
}

void convertToScattering(std::vector<TouchstonePoint>& points, int ports, NetworkParameters kind,
                         const std::vector<double>& references, std::optional<double> normalisedTo) {
    const char letter = "YZHG"[static_cast<int>(kind)];
    const bool hybrid = kind == NetworkParameters::h || kind == NetworkParameters::g;
    if (hybrid && ports != 2)
        throw Error(std::string("its data are ") + letter + "-parameters of " + std::to_string(ports) +
                    " ports: " + letter + "-parameters describe two-ports only");
    const auto size = static_cast<std::size_t>(ports);
    // +1 where the matrix takes the port's current and gives its voltage, -1 the other way round.
    std::vector<double> sigma(size), scale(size);
    for (std::size_t k = 0; k < size; ++k) {
        const bool zLike = kind == NetworkParameters::z || (kind == NetworkParameters::h && k == 0) ||
                           (kind == NetworkParameters::g && k == 1);
        sigma[k] = zLike ? 1.0 : -1.0;
        // An element (i, j) in ohms is scaled by 1 / sqrt(z_i z_j), in siemens by sqrt(z_i z_j), and a
        // dimensionless one by sqrt(z_j / z_i) or its inverse: one factor per port, z^(-sigma / 2). A
        // value normalised to R is first multiplied by R^((sigma_i + sigma_j) / 2).
        const double z = referenceAt(references, k);
        scale[k] = std::pow(normalisedTo ? *normalisedTo / z : 1.0 / z, sigma[k] / 2.0);
    }
    // Two-ports are held as N11, N21, N12, N22, larger networks row by row.
    const auto held = [&](std::size_t i, std::size_t j) { return ports == 2 ? j * size + i : i * size + j; };
    std::vector<Complex> m(size * size), n(size * size), x;
    for (TouchstonePoint& p : points) {
        if (p.sParams.size() != size * size) throw Error("a point does not hold a square matrix of values");
        for (std::size_t i = 0; i < size; ++i) {
            for (std::size_t j = 0; j < size; ++j) {
                const Complex v = p.sParams[held(i, j)] * (scale[i] * scale[j]);
                const Complex one(i == j ? 1.0 : 0.0);
                m[i * size + j] = v + one;
                n[i * size + j] = v - one;
            }
        }
        if (!solveRight(m, n, size, x))
            throw Error(std::string("the ") + letter + "-parameters at " + toShortString(p.freq) +
                        " GHz have no S-parameters");
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = 0; j < size; ++j) p.sParams[held(i, j)] = x[i * size + j] * sigma[i];
    }
}

RFFilePtr referredTo50(const RFFilePtr& file, std::string* note) {
    if (note) note->clear();
    if (!file || allReferredTo(file->referenceImpedances)) return file;
    auto copy = makeRFFile(*file);
    copy->s2pData = renormalizedPoints(file->s2pData, file->referenceImpedances);
    copy->referenceImpedances.assign(file->referenceImpedances.size(), kSystemReference);
    if (note) *note = "renormalised from " + referenceText(file->referenceImpedances) + " to 50 ohms";
    return copy;
}

}  // namespace korvex
