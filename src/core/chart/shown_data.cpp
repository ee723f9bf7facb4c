#include "chart/shown_data.h"

#include <cmath>

#include "chart/data_views.h"
#include "rf/renormalize.h"

namespace korvex {

ShownData ownShownData(const RFFile& set) {
    return {set.s2pData, set.referenceImpedances};
}

ShownData shownDataOf(const ShownDataOf& of, const RFFile& set) {
    return of ? of(set) : ownShownData(set);
}

double valueReference(std::span<const double> references, std::size_t valueCount, std::size_t position) {
    const int ports = portCountOf(valueCount);
    const std::size_t port = static_cast<std::size_t>(portsOf(ports, position).first) - 1;
    if (port >= references.size()) return kSystemReference;
    const double z = references[port];
    // The readers refuse any other; a record made elsewhere still never reads as infinite ohms.
    return std::isfinite(z) && z > 0.0 ? z : kSystemReference;
}

}  // namespace korvex
