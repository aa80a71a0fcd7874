#pragma once
// The one door to the office's file: every program of this release that
// opens it (levyhall-import, the plug-ins and the import form, month_run,
// the peers a test starts as another workstation, the dashboard's reader)
// opens it here. A file not yet in this release's stored forms
// (platform/db/storedforms.h: a table of the schema that an earlier release
// made, without the checks this release writes) is refused before anything
// reads or writes it, naming why and what to do: no program of this
// release writes a value into an earlier form or reads one otherwise than
// the program reads it (a bill's Interim 'No' taken as set).
//
// The program's start is the one that brings such a file to its forms
// (UpgradeDatabase, after a copy of it), on the file as it lies, and then asks
// the door's question (TableInAnEarlierForm) before it goes on. A blank
// file (CreateBlankDatabase) is made in the forms.
//
//   lh::db::Connection db = OpenOfficeFile(path, lh::imports::ImportConnectionOptions());
//
//   levyhall-import: error 3318: The database '/srv/tax/Levy.db' was made by an earlier
//   release of Levyhall: its table AssessedValues is not yet in this release's forms.
//   Start Levyhall once on this file to bring it to this release's forms.

#include "platform/db/connection.h"

#include <QString>

#include <optional>

// Opens the office's file as lh::db::Connection::open does, then refuses
// it (lh::Error ErrEarlierForms, naming the file, the table and what to
// do; the connection closed) when it is not in this release's forms.
lh::db::Connection OpenOfficeFile(const QString& path, const lh::db::OpenOptions& options = {});

// The first table of the program's (SchemaTableNames) that the open file
// holds in an earlier form; nullopt when the file is in this release's
// forms. A table an office added is not asked about.
std::optional<QString> TableInAnEarlierForm(lh::db::Connection& db);
