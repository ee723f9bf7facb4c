/*
 * Picks one cause for a path's load, in order: read error, archive entries left out (even after a
 * partial load), then, only if nothing was added, the reader's cause or a suffix-based fallback.
 */
#include "chart/shared_path_load.h"

#include <QFileInfo>

namespace korvex {

std::optional<QString> notLoadedCause(const SharedPathLoad& load) {
    if (load.readError) return load.readError;
    if (!load.entriesNotLoaded.isEmpty()) return load.entriesNotLoaded;
    if (load.added > 0) return std::nullopt;
    if (load.notRead) return load.notRead;
    return QFileInfo(load.path).suffix().compare("zip", Qt::CaseInsensitive) == 0
               ? QString("no Touchstone file in the archive")
               : QString("no complete data record");
}

}  // namespace korvex
