#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex {

// Every file the screens save goes through here to the program's one writer: the file is replaced
// whole or not at all, and a failure keeps the old file. The result is empty on success, else what
// failed with its cause ("... : No space left on device"), for the screen's failure message.
QString writeWholeFile(const QString& path, std::string_view bytes);
QString writeWholeFile(const QString& path, const QByteArray& bytes);

// The same, throwing `Error` with that text on failure.
void writeWholeFileOrThrow(const QString& path, std::string_view bytes);

// Several files saved as one (an export into a folder): all of them are replaced or, when a write
// fails, none; throws `Error` naming the failure, and the files written and not when it came part way.
void writeWholeFilesOrThrow(const std::vector<std::pair<QString, std::string_view>>& files);

}  // namespace korvex
