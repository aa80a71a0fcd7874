#pragma once
// The per-user settings store: (application, section, key) -> text.
//
// Every deliverable shares one settings organisation, so a plug-in reads the
// main program's settings by its application title. Applications, sections
// and keys are compared without regard to case: a value saved under
// "DataBaseLocation" is read back under "DatabaseLocation". A write is on disk
// when the call returns, so another process sees it on its next read.
// Writers in several processes take turns on a lock file beside the store's
// file (lh::HeldFile) and each reads the file afresh under it, so no key is
// lost. The store's folder and its files are the user's alone (0700, 0600:
// the bank's name and account are among the settings).

#include <QList>
#include <QPair>
#include <QString>

namespace lh {

// The folder holding the store: $LH_SETTINGS_DIR when set, otherwise the
// per-user configuration folder's "Levyhall" subfolder.
QString settingsRoot();
// Points the store at another folder (tests); an empty text restores the default.
void setSettingsRoot(const QString& folder);

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Raises lh::Error 5 when app, section or key is empty.
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
// Stores several keys of one section in one write: all of them are on disk
// when the call returns, or (lh::Error 70) none is.
void SaveSettings(const QString& app, const QString& section,
                  const QList<QPair<QString, QString>>& values);
// Deletes one key, or the whole section when key is empty. Deleting what is
// not there does nothing.
void DeleteSetting(const QString& app, const QString& section, const QString& key = QString());
// Every (key, value) of a section, in the order they are stored.
QList<QPair<QString, QString>> GetAllSettings(const QString& app, const QString& section);

} // namespace lh
