#pragma once

#include <QString>

namespace korvex {

// How the drop routing tells paths apart, from the name alone and in lower case.
namespace path_classes {

// A simulator configuration: ends with ".pcfs".
bool isSimConfig(const QString& path);
// A plot configuration: ends with ".pcf" (a ".pcfs" path does not).
bool isPlotConfig(const QString& path);
// The part after the last "." is "snp", "zip" or "s1p" to "s10p"; a path without a "." is tested
// whole.
bool isSnpOrZip(const QString& path);
// What the chart's path loader opens: the above and ".txt".
bool isChartLoadable(const QString& path);
// True for a ".zip" path.
bool isZip(const QString& path);
// The file name, cut at this platform's separators ("/" here; also "\" on Windows).
QString baseName(const QString& path);

}  // namespace path_classes

}  // namespace korvex
