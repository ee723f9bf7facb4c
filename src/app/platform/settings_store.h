#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace korvex {

// The per-user store of strings and string lists, under the keys the features name. Each change is
// saved at once through the program's file writer, so a full disk never cuts the file; stores of
// the same file within the program see each other's changes.
class SettingsStore {
  public:
    SettingsStore();
    // A store in its own file, for tests.
    explicit SettingsStore(const QString& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<QString> getString(const QString& key) const;
    void setString(const QString& key, const QString& value);
    QStringList getStringList(const QString& key) const;  // empty when absent
    void setStringList(const QString& key, const QStringList& values);
    void remove(const QString& key);

  private:
    struct FileStamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);
    // Reads the file again when it changed since it was last read or written.
    void load() const;
    void change(const std::function<void(nlohmann::json&)>& edit);

    QString path_;
    // The INI file of earlier versions, read while the store has no file of its own.
    QString legacyPath_;
    bool legacyNative_ = false;
    mutable bool loaded_ = false;
    mutable FileStamp stamp_;
    mutable nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace korvex
