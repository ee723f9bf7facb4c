#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;

namespace korvex {

// The payload of a drag out of the side panel's file explorer: the dragged paths in the
// explorer's order and the folder the drag started from. It travels inside the program as JSON
// under its own MIME type, so that other programs' drags never look like one.
struct ExplorerDragData {
    QStringList paths;
    QString sourceDir;

    static constexpr const char* kMimeType = "application/x-korvex-explorer-drag";

    // A new mime data object holding the payload; the drag takes ownership.
    QMimeData* toMimeData() const;
    // The payload of a drag, or none when it carries none or a malformed one.
    static std::optional<ExplorerDragData> fromMimeData(const QMimeData* mime);
};

}  // namespace korvex
