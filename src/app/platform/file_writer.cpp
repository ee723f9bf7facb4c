/*
 * Connects the screens' Qt paths and byte buffers to writeLocalFile and writeLocalFiles, and turns
 * the error strings they return into QString results or thrown Error.
 */
#include "platform/file_writer.h"

#include "instrument/local_file.h"
#include "rf/number_text.h"

namespace korvex {

QString writeWholeFile(const QString& path, std::string_view bytes) {
    return QString::fromStdString(writeLocalFile(pathFromUtf8(path.toStdString()), bytes, false));
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    // Views the array's bytes in place; a QByteArray size is never negative, so the cast keeps its
    // value.
    return writeWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void writeWholeFileOrThrow(const QString& path, std::string_view bytes) {
    if (const QString error = writeWholeFile(path, bytes); !error.isEmpty()) throw Error(error.toStdString());
}

void writeWholeFilesOrThrow(const std::vector<std::pair<QString, std::string_view>>& files) {
    std::vector<LocalFileWrite> writes;
    writes.reserve(files.size());
    // The string views still point into the callers' buffers, which must stay alive until
    // writeLocalFiles returns.
    for (const auto& [path, bytes] : files) writes.push_back({pathFromUtf8(path.toStdString()), bytes});
    if (std::string error = writeLocalFiles(writes); !error.empty()) throw Error(error);
}

}  // namespace korvex
