#include "common/explorer_drag_data.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace korvex {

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
        if (v.isString()) data.paths.push_back(v.toString());
    data.sourceDir = o.value("sourceDir").toString();
    return data;
}

}  // namespace korvex
