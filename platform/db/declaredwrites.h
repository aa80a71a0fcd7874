/*
 * Declares each write as a static inline const SharedWrite built from six values. They come in the
 * order the comment below gives: name, home file, guard, tables written, comparison, and reason.
 * Rows are grouped by where they are made: the data layer, the money engine, the shell with its
 * upkeep and navigator, then the plug-ins and import. Every row with the Rechecked guard names its
 * comparison, and every other row passes nullptr there. Four rows write kEveryTable, and the two
 * data-layer shown-row writes give kRowsCompared in place of table names.
 */
#pragma once
// Every write of the shared file, in one table: its name, the source that
// makes it (its home), its guard, the tables of the file it may write and,
// for a rechecked write, the comparison it makes again inside its
// transaction before it writes (the comparison names itself there with
// lh::db::ComparedAgain), then why no clerk's change is lost. The engine's
// own report of each statement is judged against its row as it runs
// (sharedwrites.h): a table it does not name, a replace or delete of new
// rows, a rechecked write before its comparison or a shown-row write before
// it compared is a fault that fails the test or stops the checked program
// that met it.
//
// A write is added here, with its row, and run under its row where it is
// made:
//   const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::RemoveBill);
// Only this table makes a SharedWrite (the tests plant theirs through
// testsupport/plantedwrites.h); a declaration anywhere else does not
// compile. DeclaredWrites.EachRowSaysWhatKeepsItAndIsMadeInItsHome
// (tests/homes) reads each row's home for its use.

#include "platform/db/sharedwrites.h"

namespace lh::db {

// Holds no state, only static members; static inline const gives each row a single object shared
// by every file that includes this header. The alias G shortens WriteGuard in each row.
struct DeclaredWrites {
    using G = WriteGuard;

    // ---- the data layer's own writes of a row shown --------------------------------------------
    static inline const SharedWrite RecordsetUpdate{
        "Recordset::update", "platform/db/recordset.cpp", G::ShownRow, {SharedWrite::kRowsCompared}, nullptr,
        "a recordset's update() and deleteRecord(): the fields as the clerk was shown them (setShown), or as the edit "
        "began before the write's transaction, compared in it"};
    // Like RecordsetUpdate, it gives kRowsCompared in place of a table list and no comparison
    // name, under the ShownRow guard.
    static inline const SharedWrite SaveShown{
        "SaveShown", "platform/db/shownrow.cpp", G::ShownRow, {SharedWrite::kRowsCompared}, nullptr,
        "the row's columns as the clerk was shown them, compared in the write's transaction"};
    // An Upkeep write over kEveryTable whose home lies in the data layer itself.
    static inline const SharedWrite BringToStoredForms{
        "bringToStoredForms", "platform/db/storedforms.cpp", G::Upkeep, {SharedWrite::kEveryTable}, nullptr,
        "an earlier release's values written in their stored forms, each read as the program reads it: what every "
        "workstation reads of a row stays as it was"};

    // ---- the money engine -----------------------------------------------------------------------
    static inline const SharedWrite AddOwner{
        "AddOwner", "levyhall/engine/owners.cpp", G::ShownRow, {"Owners"}, nullptr,
        "the parcel the owner joins must still be there"};
    // EditOwner, DeleteOwner and MakeCurrentOwner share their home, the single table Owners and
    // the same reason text; only the name tells them apart.
    static inline const SharedWrite EditOwner{
        "EditOwner", "levyhall/engine/owners.cpp", G::ShownRow, {"Owners"}, nullptr, "the owner row as the grid showed it"};
    static inline const SharedWrite DeleteOwner{
        "DeleteOwner", "levyhall/engine/owners.cpp", G::ShownRow, {"Owners"}, nullptr, "the owner row as the grid showed it"};
    static inline const SharedWrite MakeCurrentOwner{
        "MakeCurrentOwner", "levyhall/engine/owners.cpp", G::ShownRow, {"Owners"}, nullptr,
        "the owner row as the grid showed it"};
    // Made in owners.cpp yet declared for Parcels alone; the tables list, not the home, is what
    // its statements are judged against.
    static inline const SharedWrite ChangeParcelAddress{
        "ChangeParcelAddress", "levyhall/engine/owners.cpp", G::ShownRow, {"Parcels"}, nullptr,
        "each address line the clerk changed, as shown"};
    // A shown-row write over two tables, so its statements may touch both AssessedValues and
    // Parcels.
    static inline const SharedWrite EnterExoneration{
        "EnterExoneration", "levyhall/engine/exoneration.cpp", G::ShownRow, {"AssessedValues", "Parcels"}, nullptr,
        "the bills' values shown, compared in its transaction"};
    // Writes BankDeposits, as AcceptDeposit below does, but under the ShownRow guard with no
    // comparison name.
    static inline const SharedWrite ChangeAcceptedDeposit{
        "ChangeAcceptedDeposit", "levyhall/engine/deposits.cpp", G::ShownRow, {"BankDeposits"}, nullptr,
        "each value of the deposit the clerk changed, as shown"};

    // The first Rechecked row: its comparison name, CheckRemoveBill, is what that comparison
    // announces with ComparedAgain before the write.
    static inline const SharedWrite RemoveBill{
        "RemoveBill", "levyhall/engine/parcelbills.cpp", G::Rechecked, {"AssessedValues"}, "CheckRemoveBill",
        "a hand-entered bill with no activity (not paid, not pending, no payment, not held, not being posted), as "
        "CheckRemoveBill finds it again inside"};
    // Declares the same four tables as Post.
    static inline const SharedWrite BackoutPayment{
        "BackoutPayment", "levyhall/engine/parcelbills.cpp", G::Rechecked,
        {"AssessedValues", "Checks", "Payments", "Refunds"}, "CheckBackout",
        "no check deposited, no bill held, no refund sent, the cash still on hand, as CheckBackout finds them again "
        "inside"};
    // The comparison here is a phrase, not a function name, as in several Rechecked rows below.
    static inline const SharedWrite UpdatePaymentPaidStatus{
        "UpdatePaymentPaidStatus", "levyhall/engine/billrules.cpp", G::Rechecked, {"AssessedValues"},
        "the payment's checks not cleared",
        "the bills' paid state from their payment's checks as stored, counted by the statement that writes it"};
    // Like the row above, it writes only AssessedValues, and its comparison is described rather
    // than named.
    static inline const SharedWrite NumberRemittancePages{
        "NumberRemittancePages", "levyhall/engine/billrules.cpp", G::Rechecked, {"AssessedValues"},
        "the bills marked Selected",
        "pages of a remittance's bills as stored, numbered by the statement that reads them, inside its print"};
    // Declares Checks as well as BankDeposits, and its comparison is named ChecksChanged.
    static inline const SharedWrite AcceptDeposit{
        "AcceptDeposit", "levyhall/engine/deposits.cpp", G::Rechecked, {"BankDeposits", "Checks"}, "ChecksChanged",
        "every check still on hand with the amount the clerk saw, the cash on hand, the number"};
    // Its reason limits the write to checks not already in the state asked for.
    static inline const SharedWrite SetCheckCleared{
        "SetCheckCleared", "levyhall/engine/deposits.cpp", G::Rechecked, {"Checks"}, "the check's state",
        "writes the state asked for only when the check is not in it already, and never under an accepted "
        "remittance's bills"};
    // Writes Checks only, with the deposit's uncleared checks as its comparison.
    static inline const SharedWrite MarkAllChecksCleared{
        "MarkAllChecksCleared", "levyhall/engine/deposits.cpp", G::Rechecked, {"Checks"}, "the deposit's checks not cleared",
        "marks the deposit's checks not cleared as they stand in its transaction"};
    // The name string begins in lower case, unlike the member; the reason relies on max() in the
    // statement.
    static inline const SharedWrite AdvanceCounter{
        "advanceCounter", "levyhall/engine/posting.cpp", G::Rechecked, {"ReceiptCounters"}, "the counter's next number",
        "the receipt counter inside the payment's transaction, never moved back (max() in the statement)"};
    // The engine's widest Rechecked row, with four tables and the comparison AmountsChanged.
    static inline const SharedWrite Post{
        "PaymentPosting::Post", "levyhall/engine/posting.cpp", G::Rechecked,
        {"AssessedValues", "Checks", "Payments", "Refunds"}, "AmountsChanged",
        "every bill still there and open at the amount shown, each receipt number still free, as Post finds them "
        "again inside"};
    // An OwnChoice row over TaxTypes, the same guard and table as TickInUse.
    static inline const SharedWrite SetTaxTypeUse{
        "PaymentPosting::SetTaxTypeUse", "levyhall/engine/posting.cpp", G::OwnChoice, {"TaxTypes"}, nullptr,
        "the tax types the posting screen offers first"};
    // The four RemittanceBuilder rows all write AssessedValues, and only Accept adds Remittals.
    static inline const SharedWrite FreeStaleMarks{
        "RemittanceBuilder::freeStaleMarks", "levyhall/engine/remittance.cpp", G::Rechecked, {"AssessedValues"},
        "no other builder's print", "only marks of builders that are gone, while no other builder holds a print"};
    static inline const SharedWrite ClearPrinted{
        "RemittanceBuilder::clearPrinted", "levyhall/engine/remittance.cpp", G::Rechecked, {"AssessedValues"},
        "BillStates::printed", "only this builder's own print marks, each bill still printed"};
    static inline const SharedWrite PrintMarked{
        "RemittanceBuilder::printMarked", "levyhall/engine/remittance.cpp", G::Rechecked, {"AssessedValues"},
        "the listed bills read again", "Print's marks: the listed bills read again as they stand, each still free"};
    static inline const SharedWrite RemittanceAccept{
        "RemittanceBuilder::Accept", "levyhall/engine/remittance.cpp", G::Rechecked, {"AssessedValues", "Remittals"},
        "BillsChanged", "the print still at hand, and each printed bill still qualifying as printed (BillsChanged)"};

    // ---- the shell, its upkeep and the navigator ------------------------------------------------
    static inline const SharedWrite MarkNewRows{
        "DataListRules::MarkNewRows", "levyhall/navigation/frmdatalistrules.cpp", G::NewRows,
        {SharedWrite::kEveryTable}, nullptr,
        "marks the rows the list added (the auto field still 0), which nobody was shown; the table is the list's own, "
        "whichever lookup list the editor is given"};
    // Shares Preferences with SavePreferences below, but under Upkeep rather than ShownRow.
    static inline const SharedWrite SetPreferences{
        "SetPreferences", "levyhall/shell/rules/preferences.cpp", G::Upkeep, {"Preferences"}, nullptr,
        "what the program keeps of its own upkeep (the last backup, the report catalogue imported), no value a clerk "
        "was shown"};
    // Its name string differs from the member name. It lists fifteen tables rather than
    // kEveryTable, so a statement on any table outside the list does not match this row.
    static inline const SharedWrite ClearAllRecords{
        "ClearAllRecordsIn", "levyhall/shell/frmmenu.cpp", G::Upkeep,
        {"AssessedValues", "BankDeposits", "Checks", "Owners", "Parcels", "PaymentPeriods", "Payments", "Refunds",
         "Remittals", "Services", "TaxGroups", "TaxTypes", "TempChecks", "TempParcels", "TempRemittals"},
        nullptr, "Clear All Records: every row of the tables emptied, at the clerk's ask, in one transaction"};
    // The ShownRow counterpart of SetPreferences over the same table.
    static inline const SharedWrite SavePreferences{
        "savePreferenceValues", "levyhall/shell/upkeep/frmpreferences.cpp", G::ShownRow, {"Preferences"}, nullptr,
        "each preference the clerk changed, while the file holds what its box showed"};
    // An Upkeep write limited to the two report tables.
    static inline const SharedWrite StoreReportBlock{
        "storeReportBlock", "levyhall/shell/upkeep/reportcatalogue.cpp", G::Upkeep, {"Reports", "ReportTypes"}, nullptr,
        "the report catalogue's rows, as the catalogue delivered with the program gives them"};
    // One of the four rows over kEveryTable.
    static inline const SharedWrite MakeUpdateDatabase{
        "MakeUpdateDatabase", "levyhall/shell/upkeep/structureupdate.cpp", G::Upkeep, {SharedWrite::kEveryTable}, nullptr,
        "a copy of the file in a folder of its own, emptied to make the update template"};
    // Also over kEveryTable, under the Upkeep guard.
    static inline const SharedWrite Upgrade{
        "UpgradeDatabase", "levyhall/shell/upkeep/upgrade.cpp", G::Upkeep, {SharedWrite::kEveryTable}, nullptr,
        "the file brought in line with the schema at start: a table whose definition changed copied whole into its "
        "new shape, rows an earlier release wrote mended, counters seeded"};

    // ---- the plug-ins and the import ------------------------------------------------------------
    static inline const SharedWrite ImportWrite{
        "WriteCheckedFile", "plugins/common/importwrite.cpp", G::FileValues,
        {"AssessedValues", "InterimBills", "Owners", "Parcels", "PaymentPeriods", "TaxGroups", "TaxTypes"}, nullptr,
        "new parcels, owners and bills, and a parcel's address and descriptive lines as the county's file gives them, "
        "with the tax groups and types the import's structure needs, in one transaction"};
    // The only Rechecked row outside the engine: its comparison reads the group's counter again in
    // the caller's transaction.
    static inline const SharedWrite EnsureReceiptCounter{
        "EnsureReceiptCounter", "plugins/common/importstructure.cpp", G::Rechecked, {"ReceiptCounters", "TaxGroups"},
        "the group's counter", "a group without a counter gets one: its counter read again in the caller's transaction"};
    // The name here is a command line, not a function name.
    static inline const SharedWrite TickInUse{
        "levyhall-import --in-use", "plugins/common/importtool_main.cpp", G::OwnChoice, {"TaxTypes"}, nullptr,
        "the imported tax types ticked in use for posting, as the command asks"};
    // The member name differs from the name string, and the home lies in a plug-in folder.
    static inline const SharedWrite EnforceStreetLightStructure{
        "EnforceTaxStructure", "plugins/lampwick/streetlight.cpp", G::Upkeep, {"ReceiptCounters", "TaxGroups", "TaxTypes"},
        nullptr,
        "the tax structure the street-light bill needs, set by the plug-in's rule when it loads"};
};

} // namespace lh::db
