#pragma once

#include <QString>

#include "rf/ways_in.h"

namespace korvex {

// How the drop routing tells paths apart, from the name alone and in lower case.
namespace path_classes {

// A simulator configuration: ends with ".pcfs".
bool isSimConfig(const QString& path);
// A plot configuration: ends with ".pcf" (a ".pcfs" path does not).
bool isPlotConfig(const QString& path);
// Whether the way in takes the path, by its row of the ways-in table (rf/ways_in.h).
bool takes(Intake way, const QString& path);
// A path the way in does not take, as a refusal names it: "amp.ts (Open SNP opens ... files only)".
QString notTakenLine(Intake way, const QString& path);
// The way in's file dialog filter under `title`.
QString dialogFilter(Intake way, const QString& title);
// True for a ".zip" path.
bool isZip(const QString& path);
// The file name, cut at this platform's separators ("/" here; also "\" on Windows).
QString baseName(const QString& path);

}  // namespace path_classes

}  // namespace korvex
