#include "shell/path_classes.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace korvex::path_classes {

namespace {

QString extension(const QString& path) {
    const QString lower = path.toLower();
    return lower.mid(lower.lastIndexOf('.') + 1);
}

}  // namespace

bool isSimConfig(const QString& path) {
    return path.toLower().endsWith(".pcfs");
}

bool isPlotConfig(const QString& path) {
    return path.toLower().endsWith(".pcf");
}

bool isSnpOrZip(const QString& path) {
    static const QRegularExpression numbered("^s([1-9]|10)p$");
    const QString ext = extension(path);
    return ext == "snp" || ext == "zip" || numbered.match(ext).hasMatch();
}

bool isChartLoadable(const QString& path) {
    return isSnpOrZip(path) || extension(path) == "txt";
}

bool isZip(const QString& path) {
    return path.toLower().endsWith(".zip");
}

QString baseName(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace korvex::path_classes
