#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace korvex {

// Paths between Qt and the standard library in the platform's own file-name encoding, so that a
// name the platform cannot spell as text never breaks a whole listing.
inline std::filesystem::path toFsPath(const QString& s) {
#ifdef Q_OS_WIN
    return std::filesystem::path(s.toStdU16String());
#else
    return std::filesystem::path(QFile::encodeName(s).toStdString());
#endif
}

inline QString fromFsPath(const std::filesystem::path& p) {
#ifdef Q_OS_WIN
    return QString::fromStdU16String(p.u16string());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.native()));
#endif
}

}  // namespace korvex
