// Lampwick: the street-light rules against scratch databases, the bill form
// driven offscreen, and the real plug-in program called as the parcel
// screen calls it (its clerk played through LH_PLUGIN_DRIVER).

#include "plugins/lampwick/frmaddstreetlightbill.h"
#include "plugins/lampwick/lampwick.h"
#include "plugins/lampwick/streetlight.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/automation/automation.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/variant.h"
#include "plugins/common/importengine.h"
#include "testsupport/errors.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/printers.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/windowmanager.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace lampwick;

namespace {

const QString kParcel = QStringLiteral("01-001-004.0-012.00");
const QString kOther = QStringLiteral("05-002-001.0-000.00"); // its Parcel part is 0

void addParcels(lh::db::Connection& db)
{
    for (const QString& p : {kParcel, kOther})
        db.execute("Insert Into Parcels (ParID) Values (?)", {p});
    // Two owner records: the later one is the current owner.
    db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, 'OLD OWNER', #01/01/2020#)", {kParcel});
    db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values (?, 'O''MALLEY NORA', #06/01/2024#)", {kParcel});
}

StreetLightBill billFor(const QString& parid, const char* amount = "25.50")
{
    StreetLightBill b;
    b.PARID = parid;
    b.Amount = lh::Currency::parse(QString::fromLatin1(amount));
    b.EffectiveDate = QDate(2026, 3, 15);
    const QList<QDate> p = StartingPeriods(2026);
    for (int i = 0; i < 6; ++i)
        b.Periods[size_t(i)] = p.at(i);
    return b;
}

qint64 count(lh::db::Connection& db, const char* sql) { return db.value(lh::test::rawSql(QString::fromLatin1(sql))).toLongLong(); }

// Every row of the tables a bill touches, to compare before and after.
QString snapshot(lh::db::Connection& db)
{
    QString s;
    for (const char* t : {"AssessedValues", "PaymentPeriods", "TaxTypes", "TaxGroups", "ReceiptCounters"})
        for (const lh::db::Row& r : db.rows("Select * From " + lh::db::quoteName(QString::fromLatin1(t)) + " Order By ID")) {
            for (const QVariant& v : r.values())
                s += v.toString() + QLatin1Char('|');
            s += QLatin1Char('\n');
        }
    return s;
}

} // namespace

TEST(StreetLightRules, TaxStructureOnABlankDatabaseAndBesideTheCountyGroup)
{
    lh::test::ScratchDatabase blank;
    auto& db = blank.db();
    const qint64 type = EnforceTaxStructure(db);
    ASSERT_GT(type, 0);
    EXPECT_EQ(db.value("Select GroupName From TaxGroups").toString(), QStringLiteral("CNTY & STLGHT"));
    EXPECT_EQ(EnforceTaxStructure(db), type); // nothing added twice
    EXPECT_EQ(StreetLightTaxTypeID(db), type);
    // Its name begins "CNTY": the next load renames it like the county group.
    EXPECT_EQ(db.value("Select GroupName From TaxGroups").toString(), QStringLiteral("CNTY, MUNI & STLGHT"));
    EXPECT_EQ(count(db, "Select Count(*) From TaxGroups"), 1);
    // The new group hands out receipt numbers from a counter of its own.
    EXPECT_EQ(db.value("Select ReceiptCounters.NextStampNumber From TaxGroups Join ReceiptCounters "
                       "On ReceiptCounters.ID = TaxGroups.ReceiptCounterID").toLongLong(), 1);
    EXPECT_EQ(count(db, "Select Count(*) From TaxTypes Where Type='Street Lights' and DiscountPercent=0 and PenaltyPercent=10 "
                        "and ReportTitle='Kestrel Township Street Light Tax Remittance Report'"), 1);

    lh::test::ScratchDatabase county;
    auto& cdb = county.db();
    cdb.execute("Insert Into ReceiptCounters (Name, NextStampNumber) Values ('CNTY & MUNI', 57)");
    cdb.execute("Insert Into TaxGroups (GroupName, ReceiptCounterID) Values ('School', 0)");
    cdb.execute("Insert Into TaxGroups (GroupName, ReceiptCounterID) Values ('CNTY & MUNI', 1)");
    EnforceTaxStructure(cdb);
    EXPECT_EQ(cdb.value("Select GroupName From TaxGroups Where ID=2").toString(), QStringLiteral("CNTY, MUNI & STLGHT"));
    EXPECT_EQ(count(cdb, "Select Count(*) From TaxGroups"), 2);
    EXPECT_EQ(count(cdb, "Select ReceiptCounterID From TaxGroups Where ID=2"), 1); // its counter kept
    EXPECT_EQ(count(cdb, "Select TaxGroupID From TaxTypes Where Type='Street Lights'"), 2);
}

TEST(StreetLightRules, TheStreetLightTypeIsNeverAnImportedOneWhicheverRanFirst)
{
    using lh::imports::ImportKind;
    // Who makes tax types first on a blank database: the street-light
    // plug-in (L), or the county (C), school (S) or interim (I) import.
    for (const char* order : {"LCS", "LSC", "CLS", "SLC", "LI", "ILS", "CSL"}) {
        SCOPED_TRACE(order);
        lh::test::ScratchDatabase blank;
        auto& db = blank.db();
        addParcels(db);
        for (const char* step = order; *step; ++step) {
            if (*step == 'L')
                EnforceTaxStructure(db);
            else
                lh::imports::EnforceTaxStructure(db, *step == 'C'   ? ImportKind::County
                                                     : *step == 'S' ? ImportKind::School
                                                                    : ImportKind::Interim);
        }
        lh::imports::EnforceTaxStructure(db, ImportKind::Interim); // all three imported types
        EXPECT_GE(StreetLightTaxTypeID(db), 4);
        EXPECT_EQ(count(db, "Select Count(*) From TaxTypes Where Type In ('County', 'Municipal', 'School') and ID < 4"), 3);
        const AddedBill bill = AddStreetLightBill(db, billFor(kParcel), 2026);
        EXPECT_EQ(lh::engine::CheckRemoveBill(bill.BillID, db), lh::engine::RemoveBillCheck::Allowed);
    }

    // An identifier a removed type's bills still name is not handed out again.
    lh::test::ScratchDatabase used;
    auto& db = used.db();
    db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear) Values ('01-001-001.0-001.00', 1, 2025)");
    const lh::imports::TaxStructure ts = lh::imports::EnforceTaxStructure(db, ImportKind::County);
    EXPECT_EQ(ts.CountyID, 2);
    EXPECT_EQ(ts.MunicipalID, 3);
    EXPECT_EQ(lh::imports::EnforceTaxStructure(db, ImportKind::School).SchoolID, 4);
    EXPECT_EQ(EnforceTaxStructure(db), 5);
}

TEST(StreetLightRules, AddsTheBillWithBoundValuesAndTheLatestOwnerAndPeriod)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addParcels(db);
    // Two rows with the bill's six dates: the later one is taken.
    for (int i = 0; i < 2; ++i)
        db.execute("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
                   "Values (#01/01/2026#, #02/28/2026#, #03/01/2026#, #06/30/2026#, #07/01/2026#, #12/31/2026#)");
    const AddedBill added = AddStreetLightBill(db, billFor(kParcel), 2026);
    EXPECT_EQ(added.PaymentPeriodID, 2);
    EXPECT_EQ(added.OwnerID, 2);
    const auto row = db.row("Select PARID, TaxTypeID, EffectiveDate, [Tax Amount], PaymentPeriodID, OwnerID, FiscalYear, "
                            "Interim, Paid, PaymentID From AssessedValues");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(0).toString(), kParcel);
    EXPECT_EQ(row->value(1).toLongLong(), StreetLightTaxTypeID(db));
    EXPECT_EQ(row->value(2).toDateTime().date(), QDate(2026, 3, 15));
    EXPECT_EQ(lh::CCur(row->value(3)), lh::Currency::parse("25.50"));
    EXPECT_EQ(row->value(6).toInt(), 2026);
    EXPECT_EQ(row->value(7).toInt() + row->value(8).toInt() + row->value(9).toInt(), 0);

    // A parcel without owners gets owner 0; other dates get a new period row.
    StreetLightBill other = billFor(kOther, "10");
    other.Periods[5] = QDate(2026, 11, 30);
    const AddedBill second = AddStreetLightBill(db, other, 2026);
    EXPECT_EQ(second.OwnerID, 0);
    EXPECT_EQ(second.PaymentPeriodID, 3);

    // Last year's bill does not stand in the way of this year's.
    EXPECT_NO_THROW(AddStreetLightBill(db, billFor(kParcel), 2027));
}

TEST(StreetLightRules, RefusalsWriteNothing)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addParcels(db);
    AddStreetLightBill(db, billFor(kOther), 2026);
    struct Case {
        const char* name;
        StreetLightBill bill;
        const char* title;
    } cases[] = {
        {"amount 0", billFor(kParcel, "0"), "Add Street Light Bill"},
        {"amount below 0", billFor(kParcel, "-5"), "Add Street Light Bill"},
        {"no effective date", [] { auto b = billFor(kParcel); b.EffectiveDate = QDate(); return b; }(), "Add Street Light Bill"},
        {"a period date missing", [] { auto b = billFor(kParcel); b.Periods[3] = QDate(); return b; }(), "Add Street Light Bill"},
        {"no such parcel", billFor(QStringLiteral("09-999-999.9-999.99")), "Add Street Light Bill"},
        {"second bill of the year", billFor(kOther), "Can't Add Street Light Bill to this Parcel"},
    };
    const QString before = snapshot(db);
    for (const Case& c : cases) {
        try {
            AddStreetLightBill(db, c.bill, 2026);
            ADD_FAILURE() << c.name << " was added";
        } catch (const StreetLightRefusal& r) {
            EXPECT_EQ(r.Title, QString::fromLatin1(c.title)) << c.name;
        }
        EXPECT_EQ(snapshot(db), before) << c.name;
    }
    // Amounts the books cannot hold, or not dollars and cents, name the box.
    const struct {
        const char* amount;
        QString text;
    } amounts[] = {
        {"100000000000", QStringLiteral("Tax Amount cannot be more than $ 99,999,999,999.99.")},
        {"922337203685477.58", QStringLiteral("Tax Amount cannot be more than $ 99,999,999,999.99.")},
        {"12.345", QStringLiteral("Tax Amount takes dollars and cents only (two decimals).")},
    };
    for (const auto& a : amounts) {
        try {
            AddStreetLightBill(db, billFor(kParcel, a.amount), 2026);
            ADD_FAILURE() << a.amount << " was added";
        } catch (const StreetLightRefusal& r) {
            EXPECT_EQ(r.Text, a.text) << a.amount;
        }
        EXPECT_EQ(snapshot(db), before) << a.amount;
    }
    EXPECT_NO_THROW(AddStreetLightBill(db, billFor(kParcel, "99999999999.99"), 2026));
}

TEST(StreetLightRules, AFailureHalfWayLeavesNoPaymentPeriodBehind)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addParcels(db);
    EnforceTaxStructure(db);
    db.execute("Create Trigger NoBills Before Insert On AssessedValues Begin Select Raise(Abort, 'disk gone'); End");
    const QString before = snapshot(db);
    EXPECT_NE(lh::test::errorNumber([&] { AddStreetLightBill(db, billFor(kParcel), 2026); }), 0);
    EXPECT_EQ(snapshot(db), before);
    EXPECT_FALSE(db.inTransaction());
}

// ---- the form -------------------------------------------------------------------

class StreetLightForm : public ::testing::Test {
protected:
    void SetUp() override { addParcels(sdb.db()); }
    lh::test::FixedClock clock{lh::naive(QDate(2026, 3, 15), QTime(9, 0))};
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDatabase sdb;
    lh::plugin::AboutInfo about = About();

    static void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
};

TEST_F(StreetLightForm, TheAddButtonIsGreyedOnlyWhileNoParcelIsFound)
{
    frmAddStreetLightBill form(sdb.db(), about);
    form.SingleEntry = true;
    auto* add = form.findChild<QPushButton*>(QStringLiteral("btnAddBill"));
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("txtAmount"));
    auto* date = form.findChild<lh::DateBox*>(QStringLiteral("txtEffDate"));
    auto* panel = form.findChild<QLabel*>(QStringLiteral("panel1"));
    auto* periods = form.findChild<PaymentPeriods*>(QStringLiteral("ucPaymentPeriods1"));
    form.show();
    EXPECT_EQ(form.State(), 0);
    EXPECT_FALSE(amount->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(periods->DiscountStart().toDate(), QDate(2026, 1, 1)); // this year's windows
    EXPECT_EQ(date->date(), QDate(2026, 3, 15));

    // A parcel whose Parcel part is the entry's old one is looked up too.
    form.setPARID(kOther);
    EXPECT_EQ(form.State(), 1);
    form.setPARID(QStringLiteral("09-999-999.9-999.99"));
    EXPECT_EQ(form.State(), 0);
    EXPECT_EQ(panel->text(), QStringLiteral("No Parcel Found"));
    EXPECT_FALSE(add->isEnabled());
    form.setPARID(kParcel);
    EXPECT_EQ(form.State(), 1);
    EXPECT_EQ(panel->text(), QStringLiteral("O'MALLEY NORA"));
    EXPECT_TRUE(amount->isEnabled());
    // Nothing typed greys it: the press names what is wrong.
    EXPECT_TRUE(add->isEnabled());
    type(amount, QStringLiteral("12.5"));
    EXPECT_EQ(form.State(), 2);
    date->SetValue(lh::Null());
    periods->SetPenaltyEnd(lh::Null());
    EXPECT_TRUE(add->isEnabled());
    date->SetValue(QDate(2026, 4, 1));
    periods->SetPenaltyEnd(QDate(2026, 12, 31));
    // Another parcel: state 1, the amount shown is the one added.
    form.setPARID(kOther);
    EXPECT_EQ(form.State(), 1);
    EXPECT_TRUE(add->isEnabled());

    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible()); // single entry: one bill, then closed
    EXPECT_FALSE(form.UserCanceled);
    EXPECT_EQ(sdb.db().value("Select [Tax Amount] From AssessedValues Where PARID=?", {kOther}).toDouble(), 12.5);
    EXPECT_EQ(sdb.db().value("Select EffectiveDate From AssessedValues").toDateTime().date(), QDate(2026, 4, 1));
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// As the clerk goes, under a window manager that activates the form again
// as each box over it closes: a click into a box, the keys, Tab on to Add
// and Enter (or a click on it). The box that is wrong is named, has the
// focus and keeps what was typed, and nothing is written; put right, the
// same press adds the bill.
TEST_F(StreetLightForm, AddNamesTheBoxTypedWrongAndKeepsWhatItHolds)
{
    struct Case {
        const char* box;
        const char* typed;
        const char* shown; // what the box holds after the refusal
        const char* text;
        const char* fix;
        bool click; // the press: a click on Add, else Tab to it and Enter
    } cases[] = {
        {"txtDates5", "02302026", "02/30/2026", "Penalty End takes a date (mm/dd/yyyy).", "12312026", false},
        {"txtDates0", "", "__/__/____", "Discount Start takes a date (mm/dd/yyyy).", "01012026", true},
        {"txtAmount", "0", "0.00", "The Tax Amount must be more than $0.00.", "25.50", false},
        {"txtAmount", "100000000000", "100000000000.00", "Tax Amount cannot be more than $ 99,999,999,999.99.", "25.50", true},
        {"txtEffDate", "02302026", "02/30/2026", "Effective Date takes a date (mm/dd/yyyy).", "04012026", false},
    };
    lh::test::WindowManager wm(prompter);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        sdb.db().execute("Delete From AssessedValues");
        sdb.db().execute("Delete From PaymentPeriods");
        prompter.asked.clear();
        frmAddStreetLightBill form(sdb.db(), about);
        form.SingleEntry = true;
        form.setPARID(kParcel); // as the parcel screen opens it
        form.show();
        wm.activate(&form);
        wm.settle();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // The parcel entry's own report of the number comes first.
        auto* report = form.findChild<QTimer*>(QStringLiteral("tmrRaiseChangeEvent"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !report->isActive(); }));
        auto* amount = form.findChild<QLineEdit*>(QStringLiteral("txtAmount"));
        ASSERT_TRUE(amount->hasFocus());
        lh::test::typeKeys(&form, QStringLiteral("25.50"));

        auto* box = form.findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* add = form.findChild<QPushButton*>(QStringLiteral("btnAddBill"));
        const auto enter = [&](const char* keys) {
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            if (*keys)
                lh::test::typeKeys(&form, QString::fromLatin1(keys));
            else
                QTest::keyClick(box, Qt::Key_Delete);
            if (c.click) {
                QTest::mouseClick(add, Qt::LeftButton);
            } else {
                for (int i = 0; i < 20 && !add->hasFocus(); ++i)
                    lh::test::typeKeys(&form, QStringLiteral("\t"));
                ASSERT_TRUE(add->hasFocus());
                lh::test::typeKeys(&form, QStringLiteral("\r"));
            }
            wm.settle();
        };
        enter(c.typed);
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(prompter.asked[0].title, QStringLiteral("Add Street Light Bill"));
        EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(box->displayText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 0);
        EXPECT_EQ(count(sdb.db(), "Select Count(*) From PaymentPeriods"), 0);
        EXPECT_TRUE(form.isVisible());

        enter(c.fix);
        EXPECT_EQ(prompter.asked.size(), 1);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues Where PARID='01-001-004.0-012.00' and [Tax Amount]=25.5"), 1);
    }
}

TEST_F(StreetLightForm, ASecondBillTypedInTheFormIsRefusedAndTheFormStays)
{
    AddStreetLightBill(sdb.db(), billFor(kParcel), 2026);
    frmAddStreetLightBill form(sdb.db(), about);
    form.SingleEntry = true;
    form.show();
    form.setPARID(kParcel);
    type(form.findChild<QLineEdit*>(QStringLiteral("txtAmount")), QStringLiteral("30"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnAddBill")), Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{kRefusalText});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 1);

    // Cancel, and closing from code, leave it as cancelled.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_TRUE(form.UserCanceled);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(StreetLightForm, AnAmountAboveWhatTheBooksHoldIsRefusedNamingTheBox)
{
    frmAddStreetLightBill form(sdb.db(), about);
    form.SingleEntry = true;
    form.show();
    form.setPARID(kParcel);
    type(form.findChild<QLineEdit*>(QStringLiteral("txtAmount")), QStringLiteral("100000000000"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnAddBill")), Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Tax Amount cannot be more than $ 99,999,999,999.99.")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 0);
    form.hide();
}

TEST_F(StreetLightForm, AnAmountTypedWithSeparatorsIsTakenWholeUpToTheLargest)
{
    // Typed key by key as a clerk groups it: the separators take no digit's room.
    const struct {
        const char* typed;
        const char* stored; // nothing: refused, naming the box
    } cases[] = {
        {"100,000,000,000.00", nullptr},
        {"$ 1,234.56", "1234.56"},
        {"99,999,999,999.99", "99999999999.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sdb.db().execute("Delete From AssessedValues");
        prompter.asked.clear();
        frmAddStreetLightBill form(sdb.db(), about);
        form.SingleEntry = true;
        form.show();
        form.setPARID(kParcel);
        auto* amount = form.findChild<QLineEdit*>(QStringLiteral("txtAmount"));
        type(amount, QString::fromLatin1(c.typed));
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.typed)); // no key refused
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnAddBill")), Qt::LeftButton);
        if (!c.stored) {
            EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Tax Amount cannot be more than $ 99,999,999,999.99.")});
            EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 0);
            form.hide();
            continue;
        }
        EXPECT_TRUE(prompter.asked.isEmpty());
        EXPECT_EQ(sdb.db().value("Select [Tax Amount] From AssessedValues").value<lh::Currency>(),
                  lh::Currency::parse(QString::fromLatin1(c.stored)));
    }
}

TEST(Lampwick, DefaultDistrictOfTheParameters)
{
    EXPECT_EQ(DefaultDistrictOf(QString()), 0);
    EXPECT_EQ(DefaultDistrictOf(QStringLiteral("5")), 5);
    EXPECT_EQ(DefaultDistrictOf(QStringLiteral("99")), 99);
    EXPECT_EQ(lh::test::errorNumber([] { DefaultDistrictOf(QStringLiteral("256")); }), 6);
    EXPECT_EQ(lh::test::errorNumber([] { DefaultDistrictOf(QStringLiteral("-1")); }), 6);
    EXPECT_EQ(lh::test::errorNumber([] { DefaultDistrictOf(QStringLiteral("x")); }), 13);
}

// ---- the real plug-in program ------------------------------------------------

class LampwickProcess : public ::testing::Test {
protected:
    void SetUp() override { addParcels(sdb.db()); }
    void TearDown() override { qunsetenv("LH_PLUGIN_DRIVER"); }

    // The plug-in's form is driven: each box typed into with its text, then
    // each button clicked. (The pairs are built here: a braced array of one
    // array is that array itself to some compilers, an array holding it to
    // others.)
    void drive(const QList<QPair<QString, QString>>& typing, const QStringList& clicks)
    {
        QJsonArray type;
        for (const auto& [box, text] : typing)
            type.append(QJsonArray{box, text});
        QJsonObject script{{QStringLiteral("type"), type},
                           {QStringLiteral("click"), QJsonArray::fromStringList(clicks)},
                           {QStringLiteral("log"), dir.path(QStringLiteral("messages.txt"))}};
        dir.write(QStringLiteral("driver.json"), QJsonDocument(script).toJson());
        qputenv("LH_PLUGIN_DRIVER", dir.path(QStringLiteral("driver.json")).toLocal8Bit());
    }
    bool method1(const QString& parid)
    {
        cSiteConfig config;
        config.Districts()->Add(QStringLiteral("1"), QStringLiteral("Sample Township"));
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><Parameters><DBLocation>%1</DBLocation><PARID>%2</PARID>"
                                           "<DISTRICTS>1</DISTRICTS><DefaultDistrict>99</DefaultDistrict><AppTitle>Levyhall</AppTitle></Parameters>")
                                .arg(sdb.path().toHtmlEscaped(), parid);
        return lh::automation::PluginObject(QStringLiteral("Lampwick.PF")).call(QStringLiteral("Method1"), {xml, config.XML()});
    }
    QStringList messages() const
    {
        QFile f(dir.path(QStringLiteral("messages.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScratchDatabase sdb;
};

TEST_F(LampwickProcess, AddsOneBillAndRefusesASecondForTheYear)
{
    const int year = lh::appClock().now().date().year();
    // Another workstation has the form open on the same parcel, its amount
    // typed, before the plug-in adds the bill.
    lh::test::ScriptedPrompter prompter;
    lh::db::Connection other = lh::db::Connection::open(sdb.path());
    frmAddStreetLightBill form(other, About());
    form.SingleEntry = true;
    form.show();
    form.setPARID(kParcel);
    // The parcel entry's own (delayed) report of the number comes before
    // the clerk types the amount.
    QTest::qWait(2 * ParcelEntry::kChangeInterval);
    auto* amount = form.findChild<QLineEdit*>(QStringLiteral("txtAmount"));
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, QStringLiteral("40"));
    auto* add = form.findChild<QPushButton*>(QStringLiteral("btnAddBill"));
    ASSERT_TRUE(add->isEnabled());

    drive({{QStringLiteral("txtAmount"), QStringLiteral("25.50")}}, {QStringLiteral("btnAddBill")});
    EXPECT_TRUE(method1(kParcel));
    EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join(QLatin1Char('|')));
    const auto bill = sdb.db().row("Select [Tax Amount], FiscalYear, OwnerID, PaymentPeriodID From AssessedValues Where PARID=?", {kParcel});
    ASSERT_TRUE(bill);
    EXPECT_EQ(lh::CCur(bill->value(0)), lh::Currency::parse("25.50"));
    EXPECT_EQ(bill->value(1).toInt(), year);
    EXPECT_EQ(bill->value(2).toInt(), 2);
    EXPECT_EQ(sdb.db().value("Select DiscountStart From PaymentPeriods Where ID=?", {bill->value(3)}).toDateTime().date(),
              QDate(year, 1, 1));

    // The second call refuses before any form opens: the Add click finds nothing.
    EXPECT_FALSE(method1(kParcel));
    EXPECT_EQ(messages(), QStringList{kRefusalTitle + QLatin1Char('\t') + kRefusalText});
    EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 1);

    // The form that was open meanwhile cannot add a second one: the rule is
    // checked again inside the adding transaction.
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(prompter.messages(), QStringList{kRefusalText});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 1);
}

TEST_F(LampwickProcess, CancelAnswersFalseAndAddsNothing)
{
    drive({{QStringLiteral("txtAmount"), QStringLiteral("25.50")}}, {QStringLiteral("btnCancel")});
    EXPECT_FALSE(method1(kParcel));
    EXPECT_EQ(count(sdb.db(), "Select Count(*) From AssessedValues"), 0);
    // The form's load made sure of the tax type.
    EXPECT_GT(StreetLightTaxTypeID(sdb.db()), 0);
}

TEST_F(LampwickProcess, AMissingDatabaseFailsTheCall)
{
    drive({}, {});
    const QString xml = QStringLiteral("<Parameters><DBLocation>%1</DBLocation><PARID>%2</PARID></Parameters>")
                            .arg(dir.path(QStringLiteral("missing.db")), kParcel);
    try {
        lh::automation::PluginObject(QStringLiteral("Lampwick.PF")).call(QStringLiteral("Method1"), {xml});
        ADD_FAILURE() << "the call answered";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 3024);
    }
}
