#pragma once
// The screens the main window opens, registered by form name. Each module
// that builds a screen registers it once (at program start), e.g.
//
//   Screens::Register("frmParcels", [] { return new frmParcels; });
//
// The main window then creates the one program-wide instance on first use
// (no owner), keeps it, and shows it modally; a screen leaves by hiding
// itself. A command whose screen is not registered says
// "This screen is not available yet."
//
// What the main window sets on a screen before showing it, as Qt
// properties (declare them with Q_PROPERTY or read them as dynamic ones):
//   SearchID (QVariant) and SecondTimeThru (bool, set to false): frmParcels,
//       frmPayments, frmRefunds, frmBankDeposits, frmRemittals
//   SingleEntry (bool, set to false): frmPostPayment
//   RS, Title, FieldDefs (QString), ShowExcel (bool); read back FoundID
//       (QVariant): the record finder frmFilter
//
// What other screens call on a screen through its instance:
//   frmPostPayment: SingleEntry and PostingFromParcelScreen (bool
//       properties) and AddParcel(QString parcel number) of its interface
//       ParcelPosting (levyhall/parcels/parcelposting.h, reached with
//       qobject_cast), which starts a new payment for the parcel, before
//       ShowModal
// Screens that refresh when another one changes their data connect to the
// notices of ScreenNotices (screennotices.h), never a slot called by name.
//
// The report engine (CR1) that the report screens print through is not
// part of this module: the program installs one (platform/report) with
// SetReportEngine, and the screens reach it through CR1() and hand it a
// typed job: CR1()->Preview(lh::report::BankDepositJob{...}).

#include "platform/db/connection.h"
#include "platform/report/engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace Screens {

using Factory = std::function<QWidget*()>;

inline QString NotAvailableText() { return QStringLiteral("This screen is not available yet."); }

// Whether a screen has anything to work on in a database, as the module
// that builds the screen asks its engine (frmCreateRemittance: a bill is
// paid); the main window offers the screen's command by it.
using WorkCheck = std::function<bool(lh::db::Connection&)>;

// Registers (or replaces) the factory of a screen, and its work check when
// it has one. Replacing deletes an instance already made, as Unregister
// does, at once: a screen left for later deletion would go on hearing the
// program's notices (ScreenNotices) over a database that is no longer
// there. Neither is called from a handler of the screen itself.
void Register(const QString& formName, Factory factory, WorkCheck check = {});
void Unregister(const QString& formName);
// The answer of the screen's work check; nullopt when it has none. An error
// of the check (lh::Error) reaches the caller.
std::optional<bool> HasWork(const QString& formName, lh::db::Connection& db);
bool IsRegistered(const QString& formName);
// The form names registered, as they were registered.
QStringList Names();
// The program-wide instance, created on first use; nullptr when the screen
// is not registered.
QWidget* Instance(const QString& formName);
// Shows the screen modally and returns once it is hidden again. A screen
// that is not registered: the "not available" message, and false.
bool ShowModal(const QString& formName);
// Shows any window modally until it is hidden.
void ShowModal(QWidget* window);
// Deletes the instances made so far: at the program's end
// (Startup::Finish) and in tests.
void DropInstances();

} // namespace Screens

// The report engine the report screens print through (see
// platform/report/engine.h): one call per print with the whole typed job.
using ReportEngine = lh::report::ReportEngine;

// The installed report engine (not owned), nullptr until one is installed.
ReportEngine* CR1();
void SetReportEngine(ReportEngine* engine);
