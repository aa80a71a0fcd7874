// Every date box a clerk types into, on the screens and dialogs of the
// parcels and funds modules and in the payment-period control, takes dates
// one way: a click selects the date, a letter changes nothing, eight plain
// digits read as mm/dd/yyyy, and a date the calendar lacks is refused at the
// accepting button, which names the box, puts the focus back in it and
// leaves the text as typed. A date box of these windows without a row in the
// table fails the test.

#include "levyhall/parcels/frmexoneration.h"
#include "levyhall/parcels/frmparcels.h"
#include "levyhall/parcels/frmpostpayment.h"
#include "levyhall/parcels/ownerdialogs.h"
#include "levyhall/parcels/parcelentry.h"
#include "levyhall/parcels/parcelscreens.h"

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "levyhall/funds/dashboardscreens.h"
#include "levyhall/funds/frmmakedeposit.h"
#include "levyhall/funds/frmrefunds.h"
#include "levyhall/funds/fundsscreens.h"
#include "levyhall/funds/remittancescreens.h"
#include "levyhall/funds/reviewscreens.h"
#include "levyhall/navigation/frmfilter.h"
#include "levyhall/navigation/kon.h"
#include "levyhall/records/boundcontrols.h"
#include "levyhall/shell/rules/storedsettings.h"
#include "levyhall/shell/parameters.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/grid/grid.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/printers.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/typing.h"
#include "testsupport/values.h"
#include "testsupport/windowmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Named apart: the test program compiles its sources in batches.
namespace dateboxes_test {

using lh::test::at;

const QString kDateParcel = QStringLiteral("01-001-017.0-008.00");

// A date box as the clerk meets it: a formatted box of kind Date, or a
// payment-period date box. Read-only boxes are no stops of the clerk's.
bool isDateBox(const QLineEdit* box)
{
    const auto* formatted = qobject_cast<const FormattedBox*>(box);
    return (formatted && formatted->kind() == FormattedBox::Date) || qobject_cast<const lh::DateBox*>(box);
}

// "window/box", the name a row of the table goes by.
QString dateBoxName(const QLineEdit* box) { return box->window()->objectName() + u'/' + box->objectName(); }

// The clerk's click on a navigator button.
void clickNavigator(QWidget* screen, const char* name)
{
    auto* s = qobject_cast<RecordScreen*>(screen);
    QAction* action = s->KON1()->Button(QString::fromLatin1(name));
    for (QToolButton* b : s->KON1()->Toolbar()->findChildren<QToolButton*>())
        if (b->defaultAction() == action)
            QTest::mouseClick(b, Qt::LeftButton);
}

void clickButton(QWidget* window, const char* name)
{
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// What a row opens: the window, ready for the clerk (its other boxes filled
// so that only the date can be wrong), and how its accepting button is
// pressed; then the check runs, and the row leaves the window.
struct Opened {
    QWidget* window = nullptr;
    std::function<void()> press; // empty: no accepting button of this window takes the date (see the row)
};

class DateBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb.makeProgramDatabase();
        SetOpenDatabasePath(sdb.path());
        auto& db = sdb.db();
        db.execute("Insert Into Parcels (ParID, Location) Values (?, '1234 N ELM STREET')", {kDateParcel});
        db.execute("Insert Into Owners (PARID, [Owner 1], EffectiveDate, Source) Values (?, 'SMITHSONIAN JOHN Q', ?, 'U')",
                   {kDateParcel, at(2020, 1, 1)});
        db.execute("Insert Into ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) Values (1, 'County', 100, 0)");
        db.execute("Insert Into TaxGroups (ID, GroupName, ReceiptCounterID) Values (1, 'County/Municipal', 1)");
        db.execute("Insert Into TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, [Use]) "
                   "Values (1, 'County', 1, 2, 10, 1)");
        const qint64 period = db.insert("Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                                        "PenaltyEnd) Values (?,?,?,?,?,?)",
                                        {at(2026, 3, 1), at(2026, 4, 30), at(2026, 5, 1), at(2026, 6, 30), at(2026, 7, 1),
                                         at(2026, 12, 31)});
        db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Total, Rate) "
                  "Values (?, 1, 2026, ?, 55, 10000, 5.5)",
                  {kDateParcel, period});
        // A bill of another parcel paid, for the remittance builder.
        db.execute("Insert Into Parcels (ParID, Location) Values ('01-001-017.0-009.00', '1236 N ELM STREET')");
        db.insert("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount], Total, Rate, Paid, "
                  "PaymentID, AmountPaid, ReceiptNumber) Values ('01-001-017.0-009.00', 1, 2026, ?, 50, 10000, 5, 1, 1, 50, 500)",
                  {period});
        // A payment with a check on hand, its refund, a deposit, a remittance.
        db.execute("Insert Into Payments (DatePosted, CashAmount) Values ('2026-05-02 00:00:00', 10)");
        db.execute("Insert Into Checks (PaymentID, Number, Amount, Deposited, BankDepositID) Values (1, '1001', 25, 0, 0)");
        db.execute("Insert Into Refunds (PaymentID, Owner, Amount) Values (1, 'SMITHSONIAN JOHN Q', 5)");
        db.execute("Insert Into BankDeposits ([Date], CashAmount, CheckAmount, DepositNumber) Values ('2026-05-03 00:00:00', 0, 0, 1)");
        db.execute("Insert Into Remittals ([Date], TaxTypeID) Values ('2026-05-04 00:00:00', 1)");
        lh::test::storeSetting(LevyhallTitle(), "Settings", "DefaultDistrict", "1");
        lh::test::storeSetting(lh::stored::Program, "frmParcels", "LastViewedID", kDateParcel);
        ScreenStack().Clear();
        Screens::Register("frmFilter", [] { return new frmFilter; });
        RegisterParcelScreens();
        RegisterFundsScreens();
        RegisterReviewScreens();
        RegisterRemittanceScreens();
        RegisterDashboardScreens();
        ParcelEntry::setFinderSource([] { return Screens::Instance("frmFilter"); });
    }
    void TearDown() override
    {
        Screens::DropInstances();
        for (const QString& name : Screens::Names())
            Screens::Unregister(name);
        ParcelEntry::setFinderSource({});
        ScreenStack().Clear();
        QCoreApplication::processEvents();
    }

public:
    // A registered screen as the main window shows it, active.
    QWidget* show(const char* name)
    {
        QWidget* w = Screens::Instance(QString::fromLatin1(name));
        w->setProperty("SearchID", QVariant());
        w->setProperty("SecondTimeThru", false);
        w->show();
        wm.activate(w);
        wm.settle();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w)) << name;
        return w;
    }
    // The parcel screen's dialog that `open` shows modally, checked from
    // inside its own event loop.
    void fromParcels(void (frmParcels::*open)(), const std::function<void(const Opened&)>& check,
                     const std::function<std::function<void()>(QWidget*)>& prepare)
    {
        auto* p = qobject_cast<frmParcels*>(show("frmParcels"));
        p->PrepareBillsMenu();
        lh::test::ModalCheck modal([&](QWidget* dialog) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            check(Opened{dialog, prepare(dialog)});
        });
        (p->*open)();
        EXPECT_TRUE(modal.ran());
        p->hide();
        wm.settle();
    }

    // The checks of the date box `name` (window/box), which holds a date or
    // is empty; `refused`: what the accepting press says of 02/30/2026.
    void checkTyping(const QString& name, const QString& refused, const Opened& o)
    {
        auto* box = o.window->findChild<QLineEdit*>(name.section(u'/', 1));
        ASSERT_TRUE(box && box->isVisible());
        ASSERT_TRUE(isDateBox(box));
        // A click selects the date the box holds (an empty box: the cursor
        // at its first place), as Tab does; a letter changes nothing;
        // eight plain digits are mm/dd/yyyy, whatever the box held.
        box->clearFocus();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        ASSERT_EQ(QApplication::focusWidget(), box);
        const QString held = box->displayText();
        if (held.contains(QRegularExpression(QStringLiteral("\\d"))))
            EXPECT_EQ(box->selectedText(), held);
        else
            EXPECT_EQ(box->cursorPosition(), 0);
        lh::test::typeKeys(o.window, QStringLiteral("x"));
        EXPECT_EQ(box->displayText(), held);
        lh::test::typeKeys(o.window, QStringLiteral("12252026"));
        EXPECT_EQ(box->displayText(), "12/25/2026");
        // A paste takes a date only when the text pasted is one, whole.
        for (const auto& [pasted, shown] : {std::pair{"not a date", "12/25/2026"}, std::pair{"03/04/2027", "03/04/2027"},
                                            std::pair{"0512", "03/04/2027"}, std::pair{"07042026", "07/04/2026"},
                                            std::pair{"13/01/2026", "07/04/2026"}}) {
            QApplication::clipboard()->setText(QString::fromLatin1(pasted));
            box->selectAll();
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(box->displayText(), QString::fromLatin1(shown)) << pasted;
        }
        // A text dropped on the box (dragged over the window and let go
        // there, as the desktop delivers it) is taken as a paste is: a date
        // whole, wherever it fell (never put through the mask at that
        // place), and any other text changes nothing.
        for (const auto& [dropped, shown] : {std::pair{"07/04/2026", "07/04/2026"}, std::pair{"12/25/2026", "12/25/2026"},
                                             std::pair{"not a date", "12/25/2026"}}) {
            QMimeData mime;
            mime.setText(QString::fromLatin1(dropped));
            box->setCursorPosition(6);
            const QPoint at = box->mapTo(box->window(), QPoint(box->width() / 2, box->height() / 2));
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box->window()->windowHandle(), &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box->window()->windowHandle(), &drop);
            EXPECT_EQ(box->displayText(), QString::fromLatin1(shown)) << dropped;
        }
        // An unfinished date, once left, shows what was typed and no blanks;
        // the box taken again puts it back in the mask's places.
        box->clearFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        lh::test::typeKeys(o.window, QStringLiteral("051"));
        box->clearFocus();
        EXPECT_EQ(box->displayText(), "05/1");
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(box->displayText(), "05/1_/____");
        if (!o.press)
            return;
        // The calendar has no 30th of February: the accepting press names
        // the box, the focus goes back there and the date stays as typed.
        box->clearFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        lh::test::typeKeys(o.window, QStringLiteral("02302026"));
        prompts.asked.clear();
        o.press();
        wm.settle();
        EXPECT_EQ(prompts.messages(), QStringList{refused});
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_EQ(box->displayText(), "02/30/2026");
        EXPECT_TRUE(o.window->isVisible());
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    lh::test::FixedClock clock{lh::naive(QDate(2026, 5, 12), QTime(10, 0))};
    lh::test::ScriptedPrompter prompts;
    lh::test::WindowManager wm{prompts};
};

// Rows of a record screen: its date box, the navigator's Save; Undo after.
auto recordScreen(const char* name, const std::function<void(QWidget*)>& prepare = {})
{
    return [name, prepare](DateBoxes& t, const std::function<void(const Opened&)>& check) {
        QWidget* w = t.show(name);
        if (prepare)
            prepare(w);
        check(Opened{w, [w] { clickNavigator(w, "Save"); }});
        clickNavigator(w, "Undo");
        w->hide();
        t.wm.settle();
    };
}

using Open = std::function<void(DateBoxes&, const std::function<void(const Opened&)>&)>;

// The remittance builder's range once a remittance is built, the other
// box holding a date: Select Range names the box.
Open remittanceRange(const char* other)
{
    return [other](DateBoxes& t, const std::function<void(const Opened&)>& check) {
        QWidget* w = t.show("frmCreateRemittance");
        t.prompts.answer(lh::vbYes); // build it
        clickButton(w->findChild<QWidget*>("fraCriteria"), "btnBuild");
        t.wm.settle();
        QApplication::setActiveWindow(w); // the clerk clicks into the built list's window
        auto* otherBox = w->findChild<QLineEdit*>(QString::fromLatin1(other));
        otherBox->setFocus();
        lh::test::typeKeys(w, QStringLiteral("05012026"));
        check(Opened{w, [w] { clickButton(w, "btnSelectRange"); }});
        clickButton(w, "btnCancel"); // nothing printed: nothing asked
        w->hide();
        t.wm.settle();
    };
}

struct Row {
    const char* name;
    const char* refused; // nullptr: no accepting press here (why in the comment)
    Open open;
};

const Row kRows[] = {
    // Review Refunds: Sent ticked shows the date it was sent.
    {"frmRefunds/DateRefundSent", "Refund Sent takes a date (mm/dd/yyyy).",
     recordScreen("frmRefunds", [](QWidget* w) {
         auto* sent = static_cast<frmRefunds*>(w)->chkSent();
         QTest::mouseClick(sent, Qt::LeftButton, {}, QPoint(8, sent->height() / 2));
     })},
    {"frmBankDeposits/txtDates0", "Date Deposited takes a date (mm/dd/yyyy).", recordScreen("frmBankDeposits")},
    // Create Bank Deposit with a check ticked.
    {"frmMakeDeposit/DepositDate", "Deposit Date takes a date (mm/dd/yyyy).",
     [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
         QWidget* w = t.show("frmMakeDeposit");
         auto* grid = w->findChild<QTableWidget*>("grdChecks");
         grid->setCurrentCell(0, 0);
         QTest::keyClick(grid, Qt::Key_Space);
         check(Opened{w, [w] { clickButton(w, "btnAccept"); }});
         clickButton(w, "btnCancel");
         t.wm.settle();
     }},
    // Receive Payment for Services, From and the cash given: Tab from the
    // date on to Accept Payment and Enter, as the clerk goes.
    {"frmAcceptCheckForService/DatePosted", "Posted Date takes a date (mm/dd/yyyy).",
     [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
         QWidget* w = t.show("frmAcceptCheckForService");
         QTest::keyClicks(w->findChild<QLineEdit*>("txtFields1"), "Pat O'Brien");
         QTest::keyClicks(w->findChild<QLineEdit*>("txtNum0"), "5");
         check(Opened{w, [w] { lh::test::typeKeys(w, QStringLiteral("\t\t\t\t\r")); }});
         clickButton(w, "btnCancel");
         t.wm.settle();
     }},
    {"frmCreateRemittance/txtStart", "Range Start takes a date (mm/dd/yyyy).", remittanceRange("txtEnd")},
    {"frmCreateRemittance/txtEnd", "Range End takes a date (mm/dd/yyyy).", remittanceRange("txtStart")},
    {"frmAddNewOwner/DateEffective", "Effective Date takes a date (mm/dd/yyyy).",
     [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
         t.fromParcels(&frmParcels::mnuAddNewOwner_Click, check, [](QWidget* d) {
             return std::function<void()>([d] { clickButton(d, "btnAccept"); });
         });
     }},
    // Enter Exoneration with every New box holding whole dollars.
    {"frmExoneration/EffectiveDate", "Effective Date takes a date (mm/dd/yyyy).",
     [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
         t.fromParcels(&frmParcels::mnuEnterExoneration_Click, check, [](QWidget* d) {
             for (int i = 0; i < 6; ++i) {
                 auto* box = d->findChild<FormattedBox*>(QStringLiteral("txtNewNum%1").arg(i));
                 box->setFocus();
                 box->selectAll();
                 QTest::keyClicks(box, "1000");
             }
             return std::function<void()>([d] { clickButton(d, "btnAccept"); });
         });
     }},
    // Post Payment: Add Parcel prices the parcel's bills on the Posted Date.
    {"frmPostPayment/DatePosted", "Posted Date takes a date (mm/dd/yyyy).",
     [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
         auto* f = static_cast<frmPostPayment*>(t.show("frmPostPayment"));
         f->ParcelEntry1->setValue(kDateParcel);
         check(Opened{f, [f] { QTest::mouseClick(f->btnAddParcel, Qt::LeftButton); }});
         f->hide();
         t.wm.settle();
     }},
};

// The payment-period control has no accepting button: its hosts, the
// import plug-ins' forms, ask it whether its six dates are valid.
Open paymentPeriods()
{
    return [](DateBoxes& t, const std::function<void(const Opened&)>& check) {
        PaymentPeriods control;
        control.setObjectName("PaymentPeriods");
        control.show();
        t.wm.activate(&control);
        t.wm.settle();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
        check(Opened{&control, {}});
    };
}

std::vector<Row> allRows()
{
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    static const QList<QByteArray> names = [] {
        QList<QByteArray> n;
        for (int i = 0; i < PaymentPeriods::DateCount; ++i)
            n << QByteArray("PaymentPeriods/txtDates") + QByteArray::number(i);
        return n;
    }();
    for (const QByteArray& n : names)
        rows.push_back(Row{n.constData(), nullptr, paymentPeriods()});
    return rows;
}

} // namespace dateboxes_test

using dateboxes_test::DateBoxes;

TEST_F(DateBoxes, EveryDateBoxTakesDatesOneWay)
{
    using namespace dateboxes_test;
    for (const Row& r : allRows()) {
        SCOPED_TRACE(r.name);
        bool checked = false;
        r.open(*this, [&](const Opened& o) {
            checked = true;
            if (r.refused) {
                ASSERT_TRUE(o.press);
            }
            checkTyping(QString::fromLatin1(r.name), QString::fromLatin1(r.refused), o);
        });
        EXPECT_TRUE(checked);
    }
}

// The table's rows are every date box the clerk can type into on the
// registered screens, the dialogs they open and the payment-period control.
TEST_F(DateBoxes, TheTableHasEveryDateBox)
{
    using namespace dateboxes_test;
    QStringList found;
    QList<QWidget*> windows;
    // The screens as the clerk meets them, loaded: a screen that cannot save
    // (Review Remittals) takes no typing, its date box read-only.
    for (const QString& name : Screens::Names()) {
        QWidget* w = Screens::Instance(name);
        if (auto* screen = qobject_cast<RecordScreen*>(w))
            screen->Form_Load();
        windows << w;
    }
    auto* parcels = qobject_cast<frmParcels*>(Screens::Instance("frmParcels"));
    parcels->OwnerDialog();
    parcels->AddressDialog();
    parcels->ExonerationDialog();
    parcels->InterimViewer();
    PaymentPeriods control;
    control.setObjectName("PaymentPeriods");
    windows << &control;
    for (QWidget* w : std::as_const(windows))
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            if (isDateBox(box) && !box->isReadOnly())
                found << dateBoxName(box);
    QStringList rows;
    for (const Row& r : allRows())
        rows << QString::fromLatin1(r.name);
    found.sort();
    rows.sort();
    EXPECT_EQ(found, rows);
}
