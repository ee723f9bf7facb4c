/*
 * Keeps settings as one JSON object in a file. The file is read lazily and read again whenever its
 * size or modification time differs from the last stamp seen, so several stores of one file see
 * each other's saves. Each change reloads, edits the object and writes the whole file through
 * writeLocalFile. Until a JSON file exists, the keys of the older QSettings store are imported as
 * strings and string lists.
 */
#include "platform/settings_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <nlohmann/json.hpp>

#include "instrument/local_file.h"

namespace korvex {

namespace {

// A settings file holds a few paths and lists; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxSettingsBytes = 16 << 20;

// The user's store beside where earlier versions kept theirs.
QString userStorePath() {
    // Uses the folder and base name of QSettings' default file with the extension changed to
    // .json.
    const QFileInfo legacy(QSettings().fileName());
    return legacy.absoluteDir().filePath(legacy.completeBaseName() + ".json");
}

QString userLegacyPath() {
    return QSettings().fileName();
}

// The strings and string lists of an INI settings file written by earlier versions.
nlohmann::json importLegacy(const QString& path, bool native) {
    nlohmann::json out = nlohmann::json::object();
    if (!QFileInfo::exists(path)) return out;
    // When native is set, this reads the application's default QSettings store in whatever format
    // it uses; otherwise the file at path is read as INI.
    const auto old =
        native ? std::make_unique<QSettings>() : std::make_unique<QSettings>(path, QSettings::IniFormat);
    for (const QString& key : old->allKeys()) {
        const QVariant v = old->value(key);
        // Lists stay lists; every other value is stored as its string form, so a value that has no
        // string form becomes an empty string.
        if (v.typeId() == QMetaType::QStringList) {
            nlohmann::json list = nlohmann::json::array();
            for (const QString& s : v.toStringList()) list.push_back(s.toStdString());
            out[key.toStdString()] = std::move(list);
        } else {
            out[key.toStdString()] = v.toString().toStdString();
        }
    }
    return out;
}

}  // namespace

SettingsStore::SettingsStore() : path_(userStorePath()), legacyPath_(userLegacyPath()), legacyNative_(true) {}

// A store at an explicit path uses that same path as the legacy file to import from.
SettingsStore::SettingsStore(const QString& path) : path_(path), legacyPath_(path) {}

SettingsStore::~SettingsStore() = default;

SettingsStore::FileStamp SettingsStore::stampOf(const QString& path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path.toStdString());
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(p, ec);
    if (ec) return {};
    stamp.modified = std::filesystem::last_write_time(p, ec);
    stamp.exists = !ec;
    return stamp;
}

void SettingsStore::load() const {
    const FileStamp stamp = stampOf(path_);
    // Reads the file again only when its stamp differs from the one recorded at the last load or
    // save.
    if (loaded_ && stamp == stamp_) return;
    loaded_ = true;
    stamp_ = stamp;
    const bool exists = stamp.exists;
    values_ = nlohmann::json::object();
    // An existing file that is over 16 MB, cannot be opened or is not a JSON object leaves the
    // store empty, unless the legacy path is the store's own path, in which case that file is
    // imported.
    if (exists && stamp.size <= kMaxSettingsBytes) {
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            nlohmann::json doc =
                nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
            if (doc.is_object()) {
                values_ = std::move(doc);
                return;
            }
        }
    }
    // Before the first save the settings of earlier versions are the store.
    if (!exists || legacyPath_ == path_) values_ = importLegacy(legacyPath_, legacyNative_);
}

void SettingsStore::change(const std::function<void(nlohmann::json&)>& edit) {
    load();  // what other stores of this file saved meanwhile is kept
    edit(values_);
    // Through the program's writer: a save that fails keeps the settings file whole. The change
    // stays for this session.
    const std::string error = writeLocalFile(pathFromUtf8(path_.toStdString()), values_.dump(1), true);
    if (!error.empty()) qWarning().noquote() << "Settings not saved:" << QString::fromStdString(error);
    // Taking the stamp after the write keeps the next load from rereading this store's own save.
    // After a failed write the stamp matches the old file, so the edited values stay in memory.
    stamp_ = stampOf(path_);
}

std::optional<QString> SettingsStore::getString(const QString& key) const {
    load();
    const auto it = values_.find(key.toStdString());
    // A missing key and a value of another type both read as no value.
    if (it == values_.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void SettingsStore::setString(const QString& key, const QString& value) {
    change([&](nlohmann::json& v) { v[key.toStdString()] = value.toStdString(); });
}

QStringList SettingsStore::getStringList(const QString& key) const {
    load();
    const auto it = values_.find(key.toStdString());
    QStringList out;
    if (it == values_.end()) return out;
    // A single string reads as a one-item list, and items in an array that are not strings are
    // skipped.
    if (it->is_string()) return {QString::fromStdString(it->get<std::string>())};
    if (!it->is_array()) return out;
    for (const auto& s : *it)
        if (s.is_string()) out << QString::fromStdString(s.get<std::string>());
    return out;
}

void SettingsStore::setStringList(const QString& key, const QStringList& values) {
    change([&](nlohmann::json& v) {
        nlohmann::json list = nlohmann::json::array();
        for (const QString& s : values) list.push_back(s.toStdString());
        v[key.toStdString()] = std::move(list);
    });
}

void SettingsStore::remove(const QString& key) {
    change([&](nlohmann::json& v) { v.erase(key.toStdString()); });
}

}  // namespace korvex
