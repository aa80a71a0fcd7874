#pragma once
// The file names the program uses, one spelling each (file names are
// case-sensitive here). Folders are given apart: "the program folder" is the
// folder of the running program.

#include <QString>

namespace lh::files {

// Template structure database applied at start-up, and its moved-aside copy.
inline const QString UpdateDatabase = QStringLiteral("UpdateDB.mdb");
inline const QString UpdateDatabaseOld = QStringLiteral("UpdateDB(old).mdb");
// Working copy of a compaction (system temporary folder at start-up,
// program folder for the structure update).
inline const QString CompactCopy = QStringLiteral("TempDB.mdb");
// Error log of the utility library.
inline const QString ErrorLog = QStringLiteral("Error.Log");
// Report catalogue offered at start-up, and the copy kept after import.
inline const QString ReportCatalogue = QStringLiteral("ReportsDef.txt");
inline const QString ReportCatalogueOld = QStringLiteral("ReportsDEFOld.txt");
// Site configuration in the program folder.
inline const QString SiteConfig = QStringLiteral("SiteConfig.xml");
// The update helper program, in the program folder.
inline const QString UpdateHelper = QStringLiteral("patchling");
// Report files, in ReportFolder under the program folder.
inline const QString ReportFolder = QStringLiteral("Reports/Internal");
inline const QString BankDepositReport = QStringLiteral("BankDeposit.rpt");
inline const QString RemittalReport = QStringLiteral("Remittal.rpt");
inline const QString PaidParcelsReport = QStringLiteral("PaidParcels.rpt");
inline const QString UnpaidParcelsReport = QStringLiteral("UnpaidParcels.rpt");
// Bill background picture of the bill printing plug-in (its program folder).
inline const QString BillBackground = QStringLiteral("Images/2006 Tax Bill Blank.bmp");
// Backup archives end in this text (matched without regard to case when pruning).
inline const QString BackupSuffix = QStringLiteral(" Backup.ZIP");
// Lock file extension of a database (see platform/db/sessions.h).
inline const QString LockFileExtension = QStringLiteral(".ldb");
// Sample lookup rows loaded by levyhall-createdb --sample DIR.
inline const QString SampleLookups = QStringLiteral("sample-lookups.txt");

} // namespace lh::files
