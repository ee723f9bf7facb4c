#include "platform/file_writer.h"

#include "instrument/local_file.h"
#include "rf/number_text.h"

namespace korvex {

QString writeWholeFile(const QString& path, std::string_view bytes) {
    return QString::fromStdString(writeLocalFile(pathFromUtf8(path.toStdString()), bytes, false));
}

QString writeWholeFile(const QString& path, const QByteArray& bytes) {
    return writeWholeFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void writeWholeFileOrThrow(const QString& path, std::string_view bytes) {
    if (const QString error = writeWholeFile(path, bytes); !error.isEmpty()) throw Error(error.toStdString());
}

}  // namespace korvex
