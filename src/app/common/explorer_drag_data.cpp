#include "common/explorer_drag_data.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace korvex {

namespace {

// Any program can offer a drag of this type. The explorer only ever puts absolute paths in it; a
// relative one would be taken from the working folder, a NUL cuts a path short where it is opened,
// and a path starting with a colon names a resource built into the program, not a file.
bool isUsablePath(const QString& path) {
    return QDir::isAbsolutePath(path) && !path.startsWith(u':') && !path.contains(QChar(0));
}

}  // namespace

QMimeData* ExplorerDragData::toMimeData() const {
    QJsonObject o;
    o.insert("paths", QJsonArray::fromStringList(paths));
    o.insert("sourceDir", sourceDir);
    auto* mime = new QMimeData;
    mime->setData(kMimeType, QJsonDocument(o).toJson(QJsonDocument::Compact));
    return mime;
}

std::optional<ExplorerDragData> ExplorerDragData::fromMimeData(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kMimeType)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(mime->data(kMimeType));
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue list = o.value("paths");
    if (!list.isArray()) return std::nullopt;
    ExplorerDragData data;
    for (const QJsonValue& v : list.toArray())
        if (v.isString() && isUsablePath(v.toString())) data.paths.push_back(v.toString());
    const QString sourceDir = o.value("sourceDir").toString();
    if (isUsablePath(sourceDir)) data.sourceDir = sourceDir;
    return data;
}

}  // namespace korvex
