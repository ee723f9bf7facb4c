#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace korvex {

// Every file the screens save goes through here to the program's one writer: the file is replaced
// whole or not at all, and a failure keeps the old file. The result is empty on success, else what
// failed with its cause ("... : No space left on device"), for the screen's failure message.
QString writeWholeFile(const QString& path, std::string_view bytes);
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// The same, throwing `Error` with that text on failure.
void writeWholeFileOrThrow(const QString& path, std::string_view bytes);

}  // namespace korvex
