#pragma once
// The store under the declared settings (settings.h): application, section
// and key as text. Internal to platform/settings (its tests and its probe
// program included): everything else reads and writes a setting through
// its declaration.

#include "platform/settings/settings.h"

namespace lh {

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Raises lh::Error 5 when app, section or key is empty.
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
// Several keys of one section in one write (see settings.h).
void SaveSettings(const QString& app, const QString& section,
                  const QList<QPair<QString, QString>>& values);
// Deletes one key, or the whole section when key is empty. Deleting what is
// not there does nothing.
void DeleteSetting(const QString& app, const QString& section, const QString& key = QString());
// Every (key, value) of a section, in the order they are stored.
QList<QPair<QString, QString>> GetAllSettings(const QString& app, const QString& section);

} // namespace lh
