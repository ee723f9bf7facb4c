/*
 * Reads a markers file through the file gate, capped at the document size limit, and parses its
 * marker list.
 */
#include "chart/markers_file_read.h"

#include "chart/marker_files.h"
#include "rf/file_gate.h"

namespace korvex {

std::optional<std::vector<double>> readMarkersFile(const std::string& path) {
    return parseMarkersJson(GatedFile(path, FileKind::text, kMaxDocumentFileBytes).readAll());
}

}  // namespace korvex
