#include "convert/port_ops.h"

#include <algorithm>

#include "convert/sparam_csv.h"
#include "convert/touchstone_out.h"
#include "rf/renormalize.h"

namespace korvex {

namespace {

Complex sAt(const TouchstonePoint& p, int n, int i, int j) {
    if (i < 1 || j < 1 || i > n || j > n) return {};
    const auto pos = static_cast<std::size_t>(valuePosition(n, i, j));
    return pos < p.sParams.size() ? p.sParams[pos] : Complex{};
}

RFFile frameLike(const RFFile& src, std::string name) {
    RFFile out;
    out.name = std::move(name);
    out.s2pHeader = src.s2pHeader;
    out.s2pData.reserve(src.s2pData.size());
    return out;
}

}  // namespace

RFFile _sliceToS2p(const RFFile& file, int a, int b) {
    const int n = _portCount(file);
    RFFile out =
        frameLike(file, _baseName(file.name) + "_p" + std::to_string(a) + std::to_string(b) + ".s2p");
    for (const auto& p : file.s2pData)
        out.s2pData.emplace_back(
            p.freq, SParamList{sAt(p, n, a, a), sAt(p, n, b, a), sAt(p, n, a, b), sAt(p, n, b, b)});
    // The sub-matrix holds the kept ports at the references the source holds them at.
    const auto referenceOf = [&](int port) {
        const auto k = static_cast<std::size_t>(port - 1);
        return port >= 1 && k < file.referenceImpedances.size() ? file.referenceImpedances[k]
                                                                : kSystemReference;
    };
    if (!file.referenceImpedances.empty()) out.referenceImpedances = {referenceOf(a), referenceOf(b)};
    return out;
}

RFFile _transpose(const RFFile& file) {
    const int n = _portCount(file);
    RFFile out = frameLike(file, _baseName(file.name) + "_transpose." + _extForPorts(n));
    for (const auto& p : file.s2pData) {
        SParamList v(static_cast<std::size_t>(n * n));
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                v[static_cast<std::size_t>(valuePosition(n, i, j))] = sAt(p, n, j, i);
        out.s2pData.emplace_back(p.freq, std::move(v));
    }
    return out;
}

RFFile _applyMapping(const RFFile& file, const std::vector<int>& newToOld) {
    const int n = _portCount(file);
    RFFile out = frameLike(file, _baseName(file.name) + "_mapped." + _extForPorts(n));
    for (const auto& p : file.s2pData) {
        SParamList v(static_cast<std::size_t>(n * n));
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                const int oi = i - 1 < static_cast<int>(newToOld.size()) ? newToOld[i - 1] : 0;
                const int oj = j - 1 < static_cast<int>(newToOld.size()) ? newToOld[j - 1] : 0;
                v[static_cast<std::size_t>(valuePosition(n, i, j))] = sAt(p, n, oi, oj);
            }
        }
        out.s2pData.emplace_back(p.freq, std::move(v));
    }
    return out;
}

std::vector<int> _newToOldFromOldToNew(const std::vector<int>& oldToNew) {
    std::vector<int> inv(oldToNew.size(), 1);
    for (std::size_t k = 1; k <= oldToNew.size(); ++k) {
        const int target = oldToNew[k - 1] - 1;
        // An entry outside the list cannot be a permutation's; it is left out rather than written
        // past the end.
        if (target >= 0 && target < static_cast<int>(inv.size()))
            inv[static_cast<std::size_t>(target)] = static_cast<int>(k);
    }
    return inv;
}

bool setOldToNew(std::vector<int>& list, int k, int v) {
    const int size = static_cast<int>(list.size());
    if (k < 1 || k > size || v < 1 || v > size || list[static_cast<std::size_t>(k - 1)] == v) return false;
    const int previous = list[static_cast<std::size_t>(k - 1)];
    const auto holder = std::find(list.begin(), list.end(), v);
    if (holder != list.end()) *holder = previous;
    list[static_cast<std::size_t>(k - 1)] = v;
    return true;
}

}  // namespace korvex
