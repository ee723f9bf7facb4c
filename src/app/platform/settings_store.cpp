#include "platform/settings_store.h"

#include <QSettings>

namespace korvex {

SettingsStore::SettingsStore() : settings_(new QSettings()) {}
SettingsStore::SettingsStore(const QString& iniPath)
    : settings_(new QSettings(iniPath, QSettings::IniFormat)) {}
SettingsStore::~SettingsStore() {
    delete settings_;
}

std::optional<QString> SettingsStore::getString(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

void SettingsStore::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
}

QStringList SettingsStore::getStringList(const QString& key) const {
    return settings_->value(key).toStringList();
}

void SettingsStore::setStringList(const QString& key, const QStringList& values) {
    settings_->setValue(key, values);
}

void SettingsStore::remove(const QString& key) {
    settings_->remove(key);
}

}  // namespace korvex
