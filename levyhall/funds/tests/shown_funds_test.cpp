// The funds module's record screens on two workstations, each screen taken
// from the screens' registry: Save of a box another workstation changed
// meanwhile writes nothing and shows what is stored, the clerk's other
// edits staying; Save of a record deleted there says so plainly and shows
// one that exists. Every way a screen shows its record again (activation,
// a record asked for, its buttons, every notice of another screen) keeps
// what was typed or asks. And the refunds and deposits screens' own cases:
// a mailing date stored elsewhere, a refund deleted by a backout, an amount
// once its payment is posted, a deposit's cash corrected elsewhere.

#include "levyhall/funds/frmbankdeposits.h"
#include "levyhall/funds/frmrefunds.h"
#include "levyhall/funds/fundsscreens.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/funds/reviewscreens.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/records/tests/editablescreens.h"
#include "levyhall/shell/screennotices.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/db/shownrow.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/windowmanager.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

QDateTime fundsDay(int m, int d) { return lh::naive(QDate(2026, m, d)); }

class ShownFunds : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        ScreenStack().Clear();
        Screens::Register(QStringLiteral("frmFilter"), [] { return new frmFilter; });
        RegisterReviewScreens();
        RegisterFundsScreens();
        auto& db = sdb.db();
        db.execute("Insert Into Payments (ID, DatePosted, CashAmount) Values (1, ?, 100)", {fundsDay(2, 15)});
        db.execute("Insert Into Refunds (ID, PaymentID, Owner, Notes, Amount) Values (1, 1, 'PAT', 'first', 10)");
        db.execute("Insert Into Refunds (ID, PaymentID, Owner, Notes, Amount) Values (2, 1, 'LEE', 'second', 20)");
        db.execute("Insert Into Refunds (ID, PaymentID, Owner, Notes, Amount) Values (3, 0, 'KIM', 'waiting', 30)");
        db.execute("Insert Into BankDeposits (ID, [Date], CashAmount, CheckAmount, DepositNumber) Values (1, ?, 60, 0, 4)",
                   {fundsDay(3, 2)});
        db.execute("Insert Into BankDeposits (ID, [Date], CashAmount, CheckAmount, DepositNumber) Values (2, ?, 10, 0, 5)",
                   {fundsDay(3, 9)});
    }
    void TearDown() override
    {
        Screens::DropInstances();
        for (const QString& name : Screens::Names())
            Screens::Unregister(name);
        ScreenStack().Clear();
        QCoreApplication::processEvents();
    }

public:
    // A screen shown on a record, as the main window shows a record asked for.
    RecordScreen* showScreen(const QString& name, const QVariant& key)
    {
        auto* s = qobject_cast<RecordScreen*>(Screens::Instance(name));
        if (!s)
            return nullptr;
        s->show();
        s->SetSearchID(key);
        s->SetSecondTimeThru(false);
        QApplication::setActiveWindow(s);
        wm.activate(s);
        wm.settle();
        return s;
    }
    static void typeOver(QWidget* box, const QString& keys)
    {
        box->setFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->selectAll();
        QTest::keyClicks(box, keys);
    }
    // What a box holds, as its binding reads it.
    static QVariant held(QWidget* box) { return box->metaObject()->userProperty().read(box); }
    // Whether a box shows a value as its column holds it.
    bool shows(QWidget* box, const QString& table, const QString& column, const QVariant& stored)
    {
        lh::db::Statement st = sdb.db().prepare("Select " + lh::db::quoteName(column) + " From " + lh::db::quoteName(table));
        return lh::db::SameShownValue(held(box), stored, st.columnType(0));
    }
    QVariant stored(const QString& table, const QString& column, const QVariant& id)
    {
        return sdb.db().value("Select " + lh::db::quoteName(column) + " From " + lh::db::quoteName(table) + " Where ID=?", {id});
    }
    void save(RecordScreen* s)
    {
        s->KON1()->ClickButton(QStringLiteral("Save"));
        wm.settle();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb{lh::test::ScratchDatabase::WithSampleLookups};
    lh::test::FixedClock clock{lh::naive(QDate(2026, 8, 13), QTime(10, 0))};
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
};

struct FundsSaveCase {
    const char* screen;
    int key;
    const char* box;
    const char* caption; // the box's name in the clerk's messages
    const char* column;
    const char* typed;
    QVariant elsewhere;
    const char* second;
    const char* secondTyped;
};

const FundsSaveCase kFundsSaveCases[] = {
    {"frmRefunds", 1, "txtFields2", "Notes", "Notes", "called", QStringLiteral("phoned"), "txtFields0", "PAT O"},
    {"frmBankDeposits", 1, "txtNum0", "Cash Total", "CashAmount", "70", 50, "txtDates0", "03052026"},
};

} // namespace

TEST_F(ShownFunds, EveryRecordScreensSaveKeepsWhatAnotherWorkstationStored)
{
    auto other = lh::db::Connection::open(sdb.path());
    const QStringList editable = lh::test::EditableRecordScreens();
    ASSERT_FALSE(editable.isEmpty());
    for (const QString& name : editable) {
        SCOPED_TRACE(name.toStdString());
        const auto* c = std::find_if(std::begin(kFundsSaveCases), std::end(kFundsSaveCases),
                                     [&](const FundsSaveCase& c) { return name == QLatin1String(c.screen); });
        ASSERT_NE(c, std::end(kFundsSaveCases)) << "an editable record screen without a row";
        RecordScreen* s = showScreen(name, c->key);
        const RecordScreenSetup setup = s->Setup();
        const QString table = setup.tableName, column = QLatin1String(c->column);
        ASSERT_EQ(s->CurrentField(QStringLiteral("ID")).toInt(), c->key);
        auto* box = s->findChild<QWidget*>(QString::fromLatin1(c->box));
        auto* second = s->findChild<QWidget*>(QString::fromLatin1(c->second));
        ASSERT_TRUE(box && second);
        // A screen that asks before it writes is answered Yes.
        prompts.onMessage = [](const lh::MessageRequest& m) { return m.style & lh::vbYesNoCancel ? lh::vbYes : 0; };

        typeOver(box, QString::fromLatin1(c->typed));
        typeOver(second, QString::fromLatin1(c->secondTyped));
        const QVariant secondTyped = held(second);
        other.execute("Update " + lh::db::quoteName(table) + " Set " + lh::db::quoteName(column) + "=? Where ID=?", {c->elsewhere, c->key});
        prompts.asked.clear();
        save(s);
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().last(),
                  lh::db::ChangedElsewhereText(setup.recordName, {{QString::fromLatin1(c->caption), QString::fromLatin1(c->typed)}}));
        EXPECT_TRUE(shows(box, table, column, c->elsewhere));
        EXPECT_TRUE(shows(box, table, column, stored(table, column, c->key)));
        EXPECT_EQ(held(second), secondTyped);
        EXPECT_TRUE(s->HasUnsavedEdits());

        // Saved again, the clerk's other change goes in; the other's stays.
        prompts.asked.clear();
        save(s);
        EXPECT_FALSE(prompts.messages().contains(lh::db::ChangedElsewhereText(setup.recordName)));
        EXPECT_TRUE(shows(box, table, column, stored(table, column, c->key)));
        EXPECT_FALSE(s->HasUnsavedEdits());

        // Deleted elsewhere: the plain message, and a record that exists.
        typeOver(box, QString::fromLatin1(c->typed));
        other.execute("Delete From " + lh::db::quoteName(table) + " Where ID=?", {c->key});
        prompts.asked.clear();
        save(s);
        ASSERT_FALSE(prompts.messages().isEmpty());
        EXPECT_EQ(prompts.messages().last(), lh::db::DeletedElsewhereText(setup.recordName));
        const QVariant now = s->CurrentField(QStringLiteral("ID"));
        EXPECT_TRUE(stored(table, QStringLiteral("ID"), now).isValid());
        EXPECT_FALSE(s->HasUnsavedEdits());
        prompts.onMessage = nullptr;
        s->hide();
        wm.settle();
    }
}

namespace {

// The ways a funds record screen shows its record again: activation, a
// record asked for, each of its buttons, and each notice another screen
// gives (ScreenNotices' signals).
QStringList fundsShowAgainPaths(RecordScreen* s)
{
    QStringList paths{QStringLiteral("activation"), QStringLiteral("requested: the record shown"),
                      QStringLiteral("requested: another record")};
    for (QPushButton* b : s->findChildren<QPushButton*>())
        paths << b->objectName();
    const QMetaObject& notices = ScreenNotices::staticMetaObject;
    for (int i = notices.methodOffset(); i < notices.methodCount(); ++i)
        if (notices.method(i).methodType() == QMetaMethod::Signal)
            paths << QStringLiteral("notice: ") + QString::fromLatin1(notices.method(i).name());
    return paths;
}

void fundsRequest(ShownFunds& t, RecordScreen* s, int key)
{
    s->SetSearchID(key);
    s->SetSecondTimeThru(false);
    t.wm.activate(s);
    t.wm.settle();
}

enum class FundsThen { Kept, Asked };
struct FundsShowAgainCase {
    const char* screen;
    const char* path;
    std::function<void(ShownFunds&, RecordScreen*)> take;
    FundsThen then;
};

const FundsShowAgainCase kFundsShowAgainCases[] = {
    {"frmRefunds", "activation", [](ShownFunds& t, RecordScreen* s) { t.wm.activate(s); }, FundsThen::Kept},
    {"frmRefunds", "requested: the record shown", [](ShownFunds& t, RecordScreen* s) { fundsRequest(t, s, 1); }, FundsThen::Kept},
    {"frmRefunds", "requested: another record", [](ShownFunds& t, RecordScreen* s) { fundsRequest(t, s, 2); }, FundsThen::Asked},
    {"frmRefunds", "notice: PaymentPosted", [](ShownFunds&, RecordScreen*) { emit ScreenNotices::instance().PaymentPosted(); },
     FundsThen::Kept},
    {"frmRefunds", "notice: DepositAccepted", [](ShownFunds&, RecordScreen*) { emit ScreenNotices::instance().DepositAccepted(); },
     FundsThen::Kept},
    {"frmBankDeposits", "activation", [](ShownFunds& t, RecordScreen* s) { t.wm.activate(s); }, FundsThen::Kept},
    {"frmBankDeposits", "requested: the record shown", [](ShownFunds& t, RecordScreen* s) { fundsRequest(t, s, 1); },
     FundsThen::Kept},
    {"frmBankDeposits", "requested: another record", [](ShownFunds& t, RecordScreen* s) { fundsRequest(t, s, 2); },
     FundsThen::Asked},
    {"frmBankDeposits", "btnMarkAllCleared",
     [](ShownFunds&, RecordScreen* s) { s->findChild<QPushButton*>("btnMarkAllCleared")->click(); }, FundsThen::Kept},
    {"frmBankDeposits", "notice: PaymentPosted",
     [](ShownFunds&, RecordScreen*) { emit ScreenNotices::instance().PaymentPosted(); }, FundsThen::Kept},
    {"frmBankDeposits", "notice: DepositAccepted",
     [](ShownFunds&, RecordScreen*) { emit ScreenNotices::instance().DepositAccepted(); }, FundsThen::Kept},
};

} // namespace

// Every way each editable funds record screen shows its record again, taken
// with a box typed over: what was typed stays, or the clerk is asked first
// (Cancel here: it stays as well).
TEST_F(ShownFunds, EveryWayTheRecordIsShownAgainKeepsOrAsksAboutWhatWasTyped)
{
    for (const QString& name : lh::test::EditableRecordScreens()) {
        auto* first = qobject_cast<RecordScreen*>(Screens::Instance(name));
        const auto* save = std::find_if(std::begin(kFundsSaveCases), std::end(kFundsSaveCases),
                                        [&](const FundsSaveCase& c) { return name == QLatin1String(c.screen); });
        ASSERT_NE(save, std::end(kFundsSaveCases));
        for (const QString& path : fundsShowAgainPaths(first)) {
            SCOPED_TRACE((name + QStringLiteral(": ") + path).toStdString());
            const auto* c = std::find_if(std::begin(kFundsShowAgainCases), std::end(kFundsShowAgainCases),
                                         [&](const FundsShowAgainCase& c) {
                                             return name == QLatin1String(c.screen) && path == QLatin1String(c.path);
                                         });
            ASSERT_NE(c, std::end(kFundsShowAgainCases)) << "a way of showing the record again without a row";
            Screens::DropInstances();
            RecordScreen* s = showScreen(name, save->key);
            auto* box = s->findChild<QWidget*>(QString::fromLatin1(save->box));
            typeOver(box, QString::fromLatin1(save->typed));
            const QVariant typed = held(box);
            prompts.asked.clear();
            prompts.onMessage = [](const lh::MessageRequest& m) { return m.text == KonActions::KeepOrAskText() ? lh::vbCancel : 0; };
            c->take(*this, s);
            wm.settle();
            prompts.onMessage = nullptr;
            EXPECT_EQ(prompts.messages().contains(KonActions::KeepOrAskText()), c->then == FundsThen::Asked);
            EXPECT_EQ(held(box), typed);
            EXPECT_TRUE(s->HasUnsavedEdits());
            EXPECT_EQ(s->CurrentField(QStringLiteral("ID")).toInt(), save->key);
            s->hide();
            wm.settle();
        }
    }
}

// A refund already sent: another workstation corrects its mailing date
// while this clerk types another; Save writes nothing over it and shows
// the stored date.
TEST_F(ShownFunds, ARefundsMailingDateStoredElsewhereIsNotSavedOver)
{
    sdb.db().execute("Update Refunds Set Sent=1, DateCheckMailed=?, CheckNumber=5001 Where ID=1", {fundsDay(8, 10)});
    auto* r = static_cast<frmRefunds*>(showScreen(QStringLiteral("frmRefunds"), 1));
    ASSERT_TRUE(r->chkSent()->isChecked());
    typeOver(r->DateRefundSent(), QStringLiteral("08122026"));
    auto other = lh::db::Connection::open(sdb.path());
    other.execute("Update Refunds Set DateCheckMailed=? Where ID=1", {fundsDay(8, 11)});
    save(r);
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("refund", {{"Refund Sent", "ticked, 08/12/2026"}})});
    EXPECT_EQ(stored("Refunds", "DateCheckMailed", 1).toDateTime(), fundsDay(8, 11));
    EXPECT_EQ(r->DateRefundSent()->Value().toDateTime(), fundsDay(8, 11));
    EXPECT_FALSE(r->HasUnsavedEdits());
}

// A refund a backout deleted at another workstation: a note typed and
// saved, or Sent ticked and saved, gets the plain message (never the data
// layer's error), and the screen moves to a refund that exists; opened
// again, it does not come back on the deleted one.
TEST_F(ShownFunds, ARefundDeletedElsewhereIsSaidPlainlyAndLeft)
{
    auto other = lh::db::Connection::open(sdb.path());
    for (const int id : {1, 2}) {
        SCOPED_TRACE(id);
        auto* r = static_cast<frmRefunds*>(showScreen(QStringLiteral("frmRefunds"), id));
        ASSERT_EQ(r->CurrentRefundID(), id);
        if (id == 1)
            typeOver(r->txtFields(2), QStringLiteral("called the payer"));
        else
            QTest::mouseClick(r->chkSent(), Qt::LeftButton, {}, QPoint(8, r->chkSent()->height() / 2));
        other.execute("Delete From Refunds Where ID=?", {id});
        prompts.asked.clear();
        save(r);
        EXPECT_EQ(prompts.messages(), QStringList{lh::db::DeletedElsewhereText("refund")});
        EXPECT_TRUE(stored("Refunds", "ID", r->CurrentRefundID()).isValid());
        EXPECT_FALSE(r->HasUnsavedEdits());
        r->KON1()->ClickButton(QStringLiteral("Exit"));
        wm.settle();
        r->show();
        wm.activate(r);
        wm.settle();
        EXPECT_TRUE(stored("Refunds", "ID", r->CurrentRefundID()).isValid());
        EXPECT_EQ(prompts.messages().size(), 1);
    }
}

// Once its payment is posted a refund's Amount is part of the payment: the
// box is read-only. A refund still waiting takes a typed amount, unless its
// payment was posted meanwhile at another workstation: then Save writes
// nothing and the box turns read-only.
TEST_F(ShownFunds, ARefundsAmountIsFixedOnceItsPaymentIsPosted)
{
    auto* r = static_cast<frmRefunds*>(showScreen(QStringLiteral("frmRefunds"), 1));
    EXPECT_TRUE(r->txtNum(1)->isReadOnly());
    // It looks read-only, with the focus too: never the yellow of a box being typed into.
    QTest::mouseClick(r->txtNum(1), Qt::LeftButton);
    EXPECT_EQ(r->txtNum(1)->palette().color(QPalette::Base), r->txtNum(1)->palette().color(QPalette::Window));
    EXPECT_NE(r->txtNum(1)->palette().color(QPalette::Base), FocusedColor());
    r->KON1()->ClickButton(QStringLiteral("Last"));
    ASSERT_EQ(r->CurrentRefundID(), 3);
    EXPECT_FALSE(r->txtNum(1)->isReadOnly());
    EXPECT_NE(r->txtNum(1)->palette().color(QPalette::Base), r->txtNum(1)->palette().color(QPalette::Window));
    typeOver(r->txtNum(1), QStringLiteral("25"));
    auto other = lh::db::Connection::open(sdb.path());
    other.execute("Update Refunds Set PaymentID=1 Where ID=3");
    save(r);
    EXPECT_EQ(prompts.messages(), QStringList{lh::db::ChangedElsewhereText("refund")});
    EXPECT_EQ(lh::db::asCurrency(stored("Refunds", "Amount", 3)), lh::Currency::fromWhole(30));
    EXPECT_TRUE(r->txtNum(1)->isReadOnly());
    // The typed amount is refused at the next Save, naming why.
    prompts.asked.clear();
    save(r);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith(QStringLiteral("The Amount of this refund cannot be changed")));
    EXPECT_EQ(lh::db::asCurrency(stored("Refunds", "Amount", 3)), lh::Currency::fromWhole(30));
}

// A screen that cannot save (Review Remittals) takes no typing: each of its
// boxes is read-only and looks it, no key changes it, and leaving asks
// nothing.
TEST_F(ShownFunds, AScreenThatCannotSaveTakesNoTyping)
{
    RegisterRemittanceScreens();
    sdb.db().execute("Insert Into Remittals (ID, [Date]) Values (1, ?)", {fundsDay(3, 2)});
    RecordScreen* s = showScreen(QStringLiteral("frmRemittals"), 1);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->CurrentField(QStringLiteral("ID")).toInt(), 1);
    const QList<std::pair<QWidget*, QString>> bound = KonBoundFields::of(s->daoMain())->Bound();
    ASSERT_FALSE(bound.isEmpty());
    for (const auto& [box, field] : bound) {
        SCOPED_TRACE(field.toStdString());
        auto* line = qobject_cast<QLineEdit*>(box);
        ASSERT_TRUE(line);
        EXPECT_TRUE(line->isReadOnly());
        EXPECT_EQ(line->focusPolicy() & Qt::TabFocus, 0);
        const QString before = line->text();
        QTest::mouseClick(line, Qt::LeftButton);
        QTest::keyClicks(line, QStringLiteral("0704"));
        EXPECT_EQ(line->text(), before);
        EXPECT_EQ(line->palette().color(QPalette::Base), line->palette().color(QPalette::Window));
    }
    prompts.asked.clear();
    s->KON1()->ClickButton(QStringLiteral("Exit"));
    wm.settle();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_FALSE(s->isVisible());
}

// A failure part way through the refund's one write (the disk gone at the
// update) leaves the refund as it was, Sent and the note alike, and what
// was typed stays for the next Save.
TEST_F(ShownFunds, ARefundSaveThatFailsPartWayWritesNothing)
{
    auto* r = static_cast<frmRefunds*>(showScreen(QStringLiteral("frmRefunds"), 1));
    typeOver(r->txtFields(2), QStringLiteral("mailed"));
    QTest::mouseClick(r->chkSent(), Qt::LeftButton, {}, QPoint(8, r->chkSent()->height() / 2));
    sdb.db().execute("Create Trigger NoRefundWrites Before Update On Refunds Begin Select Raise(Abort, 'disk gone'); End");
    prompts.answer(lh::vbAbort);
    save(r);
    EXPECT_FALSE(sdb.db().inTransaction());
    EXPECT_EQ(stored("Refunds", "Notes", 1).toString(), "first");
    EXPECT_FALSE(lh::db::asFlag(stored("Refunds", "Sent", 1)));
    EXPECT_EQ(r->txtFields(2)->text(), "mailed");
    EXPECT_TRUE(r->chkSent()->isChecked());
    EXPECT_TRUE(r->HasUnsavedEdits());
    sdb.db().execute("Drop Trigger NoRefundWrites");
    prompts.asked.clear();
    save(r);
    EXPECT_EQ(stored("Refunds", "Notes", 1).toString(), "mailed");
    EXPECT_TRUE(lh::db::asFlag(stored("Refunds", "Sent", 1)));
}
