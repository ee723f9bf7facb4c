#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QSettings;

namespace korvex {

// The per-user store of strings and string lists, under the keys the features name.
class SettingsStore {
  public:
    SettingsStore();
    // A store in its own file, for tests.
    explicit SettingsStore(const QString& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<QString> getString(const QString& key) const;
    void setString(const QString& key, const QString& value);
    QStringList getStringList(const QString& key) const;  // empty when absent
    void setStringList(const QString& key, const QStringList& values);
    void remove(const QString& key);

  private:
    QSettings* settings_;
};

}  // namespace korvex
