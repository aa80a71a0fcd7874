#pragma once
// What upkeep uses of the main program's data layer: GetPreference,
// SetPreference, AddFieldIfMissing and the data-layer error box.

#include "platform/db/connection.h"
#include "platform/runtime/error.h"

#include <QString>
#include <QVariant>

namespace upkeep::data {

QVariant GetPreference(const QString& name, const QVariant& defaultValue, lh::db::Connection& db);
void SetPreference(const QString& name, const QVariant& value, lh::db::Connection& db);
void AddFieldIfMissing(lh::db::Connection& db, const QString& table, const QString& field, int type, int size);
// Abort, Retry or Ignore (vbAbort, vbRetry, vbIgnore).
int ShowDataError(const lh::Error& e);

} // namespace upkeep::data
