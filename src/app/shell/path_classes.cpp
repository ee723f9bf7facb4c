/*
 * Sorts paths by the lower-cased ending of their name and converts QString paths to and from the
 * std::string ways-in table, which gives take checks, refusal lines and dialog filters.
 */
#include "shell/path_classes.h"

#include <QFileInfo>

namespace korvex::path_classes {

bool isSimConfig(const QString& path) {
    return path.toLower().endsWith(".pcfs");
}

bool isPlotConfig(const QString& path) {
    // ".pcfs" does not end with ".pcf", so this check and isSimConfig never both hold for one
    // path.
    return path.toLower().endsWith(".pcf");
}

bool takes(Intake way, const QString& path) {
    return takesName(way, path.toStdString());
}

QString notTakenLine(Intake way, const QString& path) {
    return baseName(path) + " (" + QString::fromStdString(notTakenCause(way)) + ")";
}

QString dialogFilter(Intake way, const QString& title) {
    return QString::fromStdString(korvex::dialogFilter(way, title.toStdString()));
}

bool isZip(const QString& path) {
    return path.toLower().endsWith(".zip");
}

QString baseName(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace korvex::path_classes
