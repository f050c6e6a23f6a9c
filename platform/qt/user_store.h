// The per-user settings store: text values keyed by application name,
// section and key, kept with QSettings (organisation and application = the
// application name).
#pragma once

#include <QString>

namespace platform {

// The program's title, the application name the terminal stores under.
QString applicationTitle();
void setApplicationTitle(const QString &title);

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue = {});
void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value);
void DeleteSetting(const QString &appName, const QString &section, const QString &key = {});

// Keeps the store under `folder` instead of the user's configuration folder
// (tests and portable set-ups).
void setUserStoreFolder(const QString &folder);

}  // namespace platform
