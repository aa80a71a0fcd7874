#pragma once
// The Preferences table: one row of program preferences shared by every
// workstation, one column per preference (LastBackup, Backuphours,
// BackupPath, KeepBackupCopiesForDays, SilentReportUpdate, SilentDBUpdate,
// ReportPath, and any column added later). Names are matched without regard
// to case. The first row is the one read and written; it is added when the
// table is empty.

#include "platform/db/connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// The first row as stored, every column with its rowid (named "rowid");
// nullopt when the table has no row, or the database is not open or has no
// Preferences table.
std::optional<lh::db::Row> ReadPreferencesRow(lh::db::Connection& db);

// The column's value in the first row, as stored (callers convert it), or
// `defaultValue` when there is no row, the value is Null, the table or the
// column does not exist, or the database is not open. Other errors are
// raised to the caller.
QVariant GetPreference(const QString& name, const QVariant& defaultValue, lh::db::Connection& db);
// The same on the program's open database.
QVariant GetPreference(const QString& name, const QVariant& defaultValue);

// Stores the value in the first row (adding the row when there is none), in
// one transaction: for what the program keeps of its own upkeep (the last
// backup, the report catalogue imported), no value a clerk was shown (the
// Preferences dialog compares what it showed: frmpreferences.h). A missing column is first added as Text(255) to the same
// database, and the value is stored. Without an open database: the box
// "Can't save preference, database not open!" and nothing stored. Without a
// Preferences table: the box "Preference Field '<name>' does not exist!"
// (critical, "Preference Error!") and nothing stored. Other errors are raised.
void SetPreference(const QString& name, const QVariant& value, lh::db::Connection& db);
void SetPreference(const QString& name, const QVariant& value);
// Several preferences in one transaction: all are stored or (an error
// raised) none is. The boxes and missing columns as SetPreference.
void SetPreferences(const QList<QPair<QString, QVariant>>& values, lh::db::Connection& db);
