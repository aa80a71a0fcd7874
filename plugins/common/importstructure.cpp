// The import engine's tax structure: the groups, receipt counters and tax
// types a run writes its bills to, and the bills already imported that the
// duplicate question is about.

#include "plugins/common/importengine.h"
#include "platform/db/declaredwrites.h"
#include "plugins/common/importengine_p.h"

#include "platform/db/sharedwrites.h"
#include "platform/runtime/variant.h"

namespace lh::imports {

namespace {

// Names a run gives the groups it has to create; the county name begins "CNTY", so
// kFindCountyGroup finds that group on the next run.
const QString kCountyGroup = QStringLiteral("CNTY & MUNI");
const QString kSchoolGroup = QStringLiteral("School");

// Finds the group by findSql, the lowest ID first, and creates it with `name` when findSql returns
// no row (an invalid value reads as 0); either way the group is then given a receipt counter if it
// lacks one.
qint64 ensureGroup(lh::db::Connection& db, const lh::db::SqlText& findSql, const QString& name)
{
    qint64 groupId = db.value(findSql).toLongLong();
    if (groupId == 0)
        groupId = db.insert("Insert Into TaxGroups (GroupName) Values (?)", {name});

    EnsureReceiptCounter(db, groupId);
    return groupId;
}

// Reuses the lowest-ID type of that name within the group; otherwise adds it as an imported type
// with a 2 percent discount and a 10 percent penalty, so it takes a free identifier from 1 to 3
// when there is one.
qint64 ensureType(lh::db::Connection& db, qint64 groupId, const QString& type, const QString& reportTitle)
{
    const QVariant id =
        db.value("Select ID From TaxTypes Where [Type]=? and TaxGroupID=? Order By ID", {type, groupId});
    if (id.isValid())
        return id.toLongLong();
    return AddTaxType(db, true, type, groupId, 2, 10, reportTitle);
}

} // namespace

// ---- tax structure -----------------------------------------------------------

void EnsureReceiptCounter(lh::db::Connection& db, qint64 groupId)
{
    // The counter is checked and, when missing, made under this declared write scope, whether the
    // group is new or old.
    const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::EnsureReceiptCounter);
    // A group without an ordinary receipt counter would hand out receipt
    // number 0: it gets the ordinary counter of its name.
    const QVariant counter = db.value(
        "Select ReceiptCounters.ID From TaxGroups Join ReceiptCounters On ReceiptCounters.ID = TaxGroups.ReceiptCounterID "
        "Where TaxGroups.ID=?",
        {groupId});
    if (counter.isValid())
        return;
    lh::db::ComparedAgain(db, "the group's counter");
    const QString groupName = db.value("Select GroupName From TaxGroups Where ID=?", {groupId}).toString();
    // Only an ordinary counter (InterimCounter 0 or null) of the group's own name is reused, the
    // lowest ID first; with none, a new one starts at stamp number 1.
    qint64 counterId = db.value("Select ID From ReceiptCounters Where [Name]=? and coalesce(InterimCounter,0)=0 Order By ID",
                                {groupName})
                           .toLongLong();
    if (counterId == 0)
        counterId = db.insert("Insert Into ReceiptCounters ([Name], NextStampNumber) Values (?, 1)", {groupName});
    db.execute("Update TaxGroups Set ReceiptCounterID=? Where ID=?", {counterId, groupId});
}

// Imported types take the lowest of 1, 2 and 3 that no tax type holds and no assessed value or
// remittal still names; other types go above every identifier used so far, and never below
// kFirstPluginTaxTypeID.
qint64 AddTaxType(lh::db::Connection& db, bool imported, const QString& type, qint64 groupId, double discountPercent,
                  double penaltyPercent, const QString& reportTitle)
{
    QVariant id; // Null: the next identifier
    if (imported) {
        // When all three identifiers are taken, no row comes back and the value stays invalid.
        id = db.value("Select n From (Select 1 As n Union All Select 2 Union All Select 3) "
                      "Where n Not In (Select ID From TaxTypes) "
                      "and n Not In (Select TaxTypeID From AssessedValues Where TaxTypeID Between 1 and 3) "
                      "and n Not In (Select TaxTypeID From Remittals Where TaxTypeID Between 1 and 3) Order By n");
    } else {
        // Above every identifier handed out so far, and above the imported ones.
        qint64 next = db.value("Select coalesce(Max(ID), 0) From TaxTypes").toLongLong();
        // The sequence table is read only when it exists, because a select from a missing table
        // would fail. Example: with Max(ID) 3 and the sequence at 7, the new type gets 8, unless
        // kFirstPluginTaxTypeID is higher.
        if (db.value("Select Count(*) From sqlite_master Where name='sqlite_sequence'").toLongLong() > 0)
            next = std::max(next, db.value("Select seq From sqlite_sequence Where name='TaxTypes'").toLongLong());
        id = std::max(next + 1, kFirstPluginTaxTypeID);
    }
    if (!id.isValid())
        id = lh::Null();
    return db.insert("Insert Into TaxTypes (ID, [Type], TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle) "
                     "Values (?, ?, ?, ?, ?, ?)",
                     {id, type, groupId, discountPercent, penaltyPercent, reportTitle});
}

namespace {

const lh::db::SqlText kFindCountyGroup = "Select ID From TaxGroups Where GroupName Like 'CNTY%' Order By ID";
const lh::db::SqlText kFindSchoolGroup = "Select ID From TaxGroups Where GroupName='School' Order By ID";

} // namespace

// The groups and types a kind needs are made in one transaction, so either all of them are added
// or none are. County makes the county group with its County and Municipal types, School makes the
// school group and School type, and Interim makes both; the fields for groups the kind does not
// make keep their defaults.
TaxStructure EnforceTaxStructure(lh::db::Connection& db, ImportKind kind)
{
    lh::db::Transaction tx(db);
    TaxStructure ts;
    if (kind != ImportKind::School) {
        ts.CountyGroupID = ensureGroup(db, kFindCountyGroup, kCountyGroup);
        ts.CountyID = ensureType(db, ts.CountyGroupID, QStringLiteral("County"),
                                 QStringLiteral("Harrow County Property Tax Remittance Report"));
        ts.MunicipalID = ensureType(db, ts.CountyGroupID, QStringLiteral("Municipal"),
                                    QStringLiteral("Municipal Property Tax Remittance Report"));
    }
    if (kind != ImportKind::County) {
        ts.SchoolGroupID = ensureGroup(db, kFindSchoolGroup, kSchoolGroup);
        ts.SchoolID = ensureType(db, ts.SchoolGroupID, QStringLiteral("School"),
                                 QStringLiteral("School Property Tax Remittance Report"));
    }
    tx.commit();
    return ts;
}

namespace {

// The structure as it stands, creating nothing (0 where a row is missing).
TaxStructure findTaxStructure(lh::db::Connection& db)
{
    TaxStructure ts;
    // A missing group gives 0 without querying its types.
    auto typeIn = [&db](qint64 group, const char* type) {
        return group == 0 ? 0
                          : db.value("Select ID From TaxTypes Where [Type]=? and TaxGroupID=? Order By ID",
                                     {QString::fromLatin1(type), group})
                                .toLongLong();
    };
    ts.CountyGroupID = db.value(kFindCountyGroup).toLongLong();
    ts.CountyID = typeIn(ts.CountyGroupID, "County");
    ts.MunicipalID = typeIn(ts.CountyGroupID, "Municipal");
    ts.SchoolGroupID = db.value(kFindSchoolGroup).toLongLong();
    ts.SchoolID = typeIn(ts.SchoolGroupID, "School");
    return ts;
}

} // namespace

// County and School count only non-interim assessed values of their own types for the fiscal year.
// Interim counts interim values of any type whose interim bill has the same fiscal year and Fiscal
// Sub Year.
qint64 detail::DuplicateCount(lh::db::Connection& db, const DuplicateQuestion& question, const TaxStructure& ts)
{
    switch (question.Kind) {
    case ImportKind::County:
        return db.value("Select Count(*) From AssessedValues Where TaxTypeID In (?, ?) and FiscalYear=? and coalesce(Interim,0)=0",
                        {ts.CountyID, ts.MunicipalID, question.FiscalYear})
            .toLongLong();
    case ImportKind::School:
        return db.value("Select Count(*) From AssessedValues Where TaxTypeID=? and FiscalYear=? and coalesce(Interim,0)=0",
                        {ts.SchoolID, question.FiscalYear})
            .toLongLong();
    case ImportKind::Interim:
        return db.value("Select Count(*) From AssessedValues Join InterimBills On InterimBills.ID = AssessedValues.InterimID "
                        "Where AssessedValues.Interim<>0 and AssessedValues.FiscalYear=? and InterimBills.FiscalSubYear=?",
                        {question.FiscalYear, question.FiscalSubYear})
            .toLongLong();
    }
    // Reached only when Kind is none of the three cases.
    return 0;
}

qint64 DuplicateCount(lh::db::Connection& db, const DuplicateQuestion& question)
{
    // The structure is looked up, never created, so asking whether a file would duplicate bills
    // writes nothing.
    return detail::DuplicateCount(db, question, findTaxStructure(db));
}

} // namespace lh::imports
