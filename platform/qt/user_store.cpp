/*
 * Reads, writes and removes per-user text settings through a QSettings built fresh on each call,
 * with the application name as both organisation and application and section and key joined into
 * one QSettings key.
 */
#include "user_store.h"

#include <QSettings>

namespace platform {

namespace {
QString &titleSlot() {
  static QString title = QStringLiteral("Vastrel");
  return title;
}

// An empty key gives the bare section, so DeleteSetting without a key removes that whole group;
// ("Port", "Speed") gives "Port/Speed".
QString settingsKey(const QString &section, const QString &key) {
  return key.isEmpty() ? section : section + QLatin1Char('/') + key;
}
}  // namespace

QString applicationTitle() { return titleSlot(); }
void setApplicationTitle(const QString &title) { titleSlot() = title; }

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, appName, appName);
  return store.value(settingsKey(section, key), defaultValue).toString();
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, appName, appName);
  store.setValue(settingsKey(section, key), value);
  store.sync();
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, appName, appName);
  store.remove(settingsKey(section, key));
  store.sync();
}

// Only QSettings objects made after this call use the folder; each accessor here builds a new one,
// so every later call does.
void setUserStoreFolder(const QString &folder) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

}  // namespace platform
