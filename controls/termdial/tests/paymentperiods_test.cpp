// The payment-period control, driven through its real widgets offscreen.

#include "controls/termdial/datebox.h"
#include "controls/termdial/paymentperiods.h"
#include "controls/termdial/quickentry.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// gtest finds this printer through the namespace QDate lives in, so a failing date comparison
// prints ISO dates such as 2026-04-30.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
QT_END_NAMESPACE

namespace {

using lh::test::FixedClock;

// A naive time of 10:00 on the given day, for FixedClock; only its date matters to the presets.
QDateTime on(int y, int m, int d) { return lh::naive(QDate(y, m, d), QTime(10, 0)); }

// A host form as the plug-ins build it: it records every Change with the
// Valid it reads at that moment.
struct Host {
    QWidget form;
    PaymentPeriods* pp;
    struct Seen {
        QList<QDate> dates;
        bool valid;
    };
    QList<Seen> changes;

    Host()
    {
        // pp has form as its parent, so it is destroyed with the Host.
        pp = new PaymentPeriods(&form);
        form.resize(pp->sizeHint());
        QObject::connect(pp, &PaymentPeriods::Change, pp,
                         [this](QDate a, QDate b, QDate c, QDate d, QDate e, QDate f) {
                             // Valid() is read while Change is being emitted, after
                             // validateAndNotify has run ValidatePeriods, so each Seen pairs its
                             // dates with the validity that goes with them.
                             changes.append({{a, b, c, d, e, f}, pp->Valid()});
                         });
    }
    void show()
    {
        // The form must be the active window before focus and keys reach the boxes; showing it
        // also runs the control's show-time validation.
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    lh::DateBox* box(int i) { return form.findChild<lh::DateBox*>(QStringLiteral("txtDates%1").arg(i)); }
    QComboBox* list() { return form.findChild<QComboBox*>(QStringLiteral("cboQuickEntry")); }
    QString status() { return form.findChild<QLabel*>(QStringLiteral("Panel2"))->text(); }

    // Types a date into box i as a clerk does: Tab/click into it, type over it.
    void type(int i, const QString& text)
    {
        lh::DateBox* b = box(i);
        // A box that already has the focus gets selectAll so the typed text replaces its entry;
        // otherwise taking the focus by Tab selects the entry, as DateBox does on focus in.
        if (b->hasFocus())
            b->selectAll();
        else
            b->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(b, text);
    }
    void clear(int i)
    {
        lh::DateBox* b = box(i);
        if (b->hasFocus())
            b->selectAll();
        else
            b->setFocus(Qt::TabFocusReason); // selects the whole entry
        // With the whole entry selected, Delete empties the box; the blank entry reads as Null.
        QTest::keyClick(b, Qt::Key_Delete);
    }
    // Moving the focus to the list ends the box's edit, so the box shows its display format again.
    void leave() { list()->setFocus(Qt::TabFocusReason); }
};

QList<QDate> datesOf(const PaymentPeriods& pp)
{
    QList<QDate> d;
    // An empty box gives an invalid QDate, so the list either compares equal to a preset's dates
    // or holds invalid dates.
    for (int i = 0; i < PaymentPeriods::DateCount; ++i)
        d << pp.box(i)->date();
    return d;
}

TEST(PaymentPeriods, FreshInstanceShowsDesignDatesAndValidatesWhenShown)
{
    lh::test::ScriptedPrompter prompts;
    Host h;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(h.box(i)->text(), "Feb 1, 2006") << i;
        EXPECT_EQ(h.pp->Date(i).toDate(), QDate(2006, 2, 1));
    }
    EXPECT_EQ(h.list()->currentIndex(), -1);
    EXPECT_EQ(h.pp->QuickEntryID(), -1);
    EXPECT_EQ(h.list()->count(), 3);
    EXPECT_EQ(h.list()->itemText(2), "Street Lights (Kestrel Township)");
    EXPECT_FALSE(h.pp->Valid());
    // No validation runs before the control is shown, so the status panel is still empty and Valid
    // is false.
    EXPECT_EQ(h.status(), "");

    h.show();
    // All six design dates are Feb 1, 2006. No box is empty and equal dates pass the order checks,
    // but the discount period's daysTo is 0, below 28.
    EXPECT_EQ(h.status(), "Discount Period too short");
    EXPECT_FALSE(h.pp->Valid());
    // validateAndNotify(false) raises Change only if Valid flips, and Valid stays false.
    EXPECT_TRUE(h.changes.isEmpty()); // showing validates but raises nothing
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST(PaymentPeriods, PresetsFillTheCurrentYear)
{
    struct Case {
        QDateTime now;
        int preset;
        QList<QDate> want;
    } cases[] = {
        {on(2026, 12, 12), 0, {{2026, 3, 1}, {2026, 4, 30}, {2026, 5, 1}, {2026, 6, 30}, {2026, 7, 1}, {2026, 12, 31}}},
        {on(2026, 12, 12), 1, {{2026, 7, 1}, {2026, 8, 31}, {2026, 9, 1}, {2026, 10, 31}, {2026, 11, 1}, {2026, 12, 31}}},
        {on(2026, 12, 12), 2, {{2026, 1, 1}, {2026, 2, 28}, {2026, 3, 1}, {2026, 6, 30}, {2026, 7, 1}, {2026, 12, 31}}},
        // Leap year: February 29 lies in no window.
        {on(2028, 6, 15), 2, {{2028, 1, 1}, {2028, 2, 28}, {2028, 3, 1}, {2028, 6, 30}, {2028, 7, 1}, {2028, 12, 31}}},
        {on(2028, 6, 15), 0, {{2028, 3, 1}, {2028, 4, 30}, {2028, 5, 1}, {2028, 6, 30}, {2028, 7, 1}, {2028, 12, 31}}},
    };
    for (const Case& c : cases) {
        // The clock is fixed before the Host is built, so the preset's click reads that case's
        // year.
        FixedClock clock(c.now);
        Host h;
        // The control is never shown here, yet each box's Changed still validates, so Valid is
        // true after the sixth write.
        h.pp->SetQuickEntryID(c.preset);
        EXPECT_EQ(datesOf(*h.pp), c.want) << c.now.toString().toStdString() << " preset " << c.preset;
        EXPECT_TRUE(h.pp->Valid());
        EXPECT_EQ(h.status(), "All Payment Periods Valid");
        EXPECT_EQ(h.pp->QuickEntryID(), c.preset);
    }
}

TEST(PaymentPeriods, PresetChosenAcrossNewYearTakesTheYearOfTheClick)
{
    // One second before New Year; preset 1 then ends Dec 31, 2026.
    FixedClock clock(lh::naive(QDate(2026, 12, 31), QTime(23, 59, 59)));
    Host h;
    h.show();
    h.pp->SetQuickEntryID(1);
    EXPECT_EQ(h.pp->PenaltyEnd().toDate(), QDate(2026, 12, 31));
    clock.set(lh::naive(QDate(2027, 1, 1), QTime(0, 0, 1)));
    // The clerk picks the same item again with the keyboard.
    h.list()->setFocus();
    // In the closed list each arrow key changes the current item and counts as a choice
    // (activated). Up fills preset 0 and Down fills preset 1 again, both for the clock's new year,
    // 2027.
    QTest::keyClick(h.list(), Qt::Key_Up);
    QTest::keyClick(h.list(), Qt::Key_Down);
    EXPECT_EQ(h.pp->QuickEntryID(), 1);
    EXPECT_EQ(h.pp->DiscountStart().toDate(), QDate(2027, 7, 1));
    EXPECT_EQ(h.pp->PenaltyEnd().toDate(), QDate(2027, 12, 31));
}

TEST(PaymentPeriods, PresetOverFullDatesRaisesChangeSixTimesLastWithTheWholePreset)
{
    FixedClock clock(on(2026, 3, 5));
    Host h;
    h.show();
    h.pp->SetQuickEntryID(0);
    // Each of the six SetValue calls leaves all boxes holding dates, so each one raises Change.
    ASSERT_EQ(h.changes.size(), 6); // all six boxes held dates before
    const auto want = QuickEntryDates(0, 2026);
    EXPECT_EQ(h.changes.last().dates, want);
    EXPECT_TRUE(h.changes.last().valid);
    // Each write shows up in box order.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h.changes[i].dates[i], want[i]) << i;
    // The first Change comes after box 0 alone is written, so box 1 still holds the design date.
    EXPECT_EQ(h.changes[0].dates[1], QDate(2006, 2, 1));

    // With a box empty, Change waits until the preset has filled it.
    h.changes.clear();
    // Emptying box 3 turns Valid from true to false and raises one Change, which is then
    // discarded.
    h.pp->SetFaceEnd(lh::Null());
    h.changes.clear();
    h.pp->SetQuickEntryID(1);
    // Boxes 0 to 2 are written while box 3 is empty and Valid stays false, so they raise nothing;
    // from box 3 on, all six boxes hold dates.
    ASSERT_EQ(h.changes.size(), 3); // boxes 3, 4 and 5
    EXPECT_EQ(h.changes.last().dates, QuickEntryDates(1, 2026));
}

// Each rule of the check, typed into the boxes over a valid preset: the
// status bar's line, and the box a host's accepting press names, with what
// it tells the clerk (a date missing is all Wrong(EveryDate) looks for).
TEST(PaymentPeriods, ValidationRulesTypedByTheClerk)
{
    struct Case {
        const char* name;
        QList<QPair<int, QString>> typed; // box, "mm/dd/yyyy"
        const char* message;
        int wrong;          // the box named, -1: none
        const char* refusal;
    } cases[] = {
        {"valid preset", {}, "All Payment Periods Valid", -1, nullptr},
        {"empty box before order", {{1, "02/01/2026"}, {3, ""}}, "One or more dates Invalid", 3,
         "Face End takes a date (mm/dd/yyyy)."},
        {"not a date", {{4, "02/30/2026"}}, "One or more dates Invalid", 4, "Penalty Start takes a date (mm/dd/yyyy)."},
        {"unfinished year", {{4, "07/01/202"}}, "One or more dates Invalid", 4, "Penalty Start takes a date (mm/dd/yyyy)."},
        {"discount order", {{0, "05/01/2026"}}, "Discount Start Date After End Date", 1, "Discount End is before Discount Start."},
        {"face order", {{3, "04/30/2026"}}, "Face Start Date After End Date", 3, "Face End is before Face Start."},
        {"penalty order", {{5, "06/30/2026"}}, "Penalty Start Date After End Date", 5, "Penalty End is before Penalty Start."},
        {"discount after face", {{0, "04/01/2026"}, {1, "07/01/2026"}, {2, "03/01/2026"}},
         "Discount Start Date After Face Start Date", 2, "Face Start is before Discount Start."},
        {"face after penalty", {{2, "07/02/2026"}, {3, "12/01/2026"}}, "Face Start Date After Penalty Start Date", 4,
         "Penalty Start is before Face Start."},
        {"discount 27 days", {{1, "03/28/2026"}}, "Discount Period too short", 1,
         "Discount End leaves the Discount period shorter than 28 days."},
        {"discount exactly 28 days", {{1, "03/29/2026"}}, "All Payment Periods Valid", -1, nullptr},
        {"face start equals end", {{3, "05/01/2026"}}, "Face Period too short", 3,
         "Face End leaves the Face period shorter than 28 days."},
        {"penalty 27 days", {{5, "07/28/2026"}}, "Penalty Period too short", 5,
         "Penalty End leaves the Penalty period shorter than 28 days."},
        {"overlap and gap allowed", {{2, "04/01/2026"}, {4, "09/01/2026"}}, "All Payment Periods Valid", -1, nullptr},
        {"single digits", {{1, "4/2/2026"}}, "All Payment Periods Valid", -1, nullptr},
    };
    FixedClock clock(on(2026, 2, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host h;
        h.show();
        // Preset 0 for 2026 gives Mar 1, Apr 30, May 1, Jun 30, Jul 1 and Dec 31, which pass every
        // rule; each case types over them. In "discount 27 days", for example, Mar 1 to Mar 28 is
        // 27 days.
        h.pp->SetQuickEntryID(0);
        for (const auto& [i, text] : c.typed) {
            // An empty text means the box is emptied with Delete rather than typed into.
            if (text.isEmpty())
                h.clear(i);
            else
                h.type(i, text);
        }
        // The last box typed into loses the focus before the status is read.
        h.leave();
        EXPECT_EQ(h.status(), c.message);
        // Valid is true exactly when the status line reads the all-valid message.
        EXPECT_EQ(h.pp->Valid(), QString::fromLatin1(c.message) == "All Payment Periods Valid");
        const std::optional<PaymentPeriods::WrongBox> wrong = h.pp->Wrong();
        const std::optional<PaymentPeriods::WrongBox> missing = h.pp->Wrong(PaymentPeriods::EveryDate);
        EXPECT_EQ(wrong ? wrong->index : -1, c.wrong);
        EXPECT_EQ(wrong ? wrong->text : QString(), QString::fromLatin1(c.refusal));
        // Wrong(EveryDate) finds something only when a box lacks a date, which are the same cases
        // that give this status line.
        const bool dateMissing = QString::fromLatin1(c.message) == "One or more dates Invalid";
        EXPECT_EQ(missing.has_value(), dateMissing);
        // Both checks look for a missing date first, so when both find a fault they name the same
        // box with the same text.
        if (missing && wrong) {
            EXPECT_EQ(missing->index, wrong->index);
            EXPECT_EQ(missing->text, wrong->text);
        }
    }
}

TEST(PaymentPeriods, TypedDateShowsInBothFormatsAndColoursTheBox)
{
    FixedClock clock(on(2026, 2, 10));
    Host h;
    h.show();
    h.pp->SetQuickEntryID(0);
    lh::DateBox* b = h.box(1);
    h.type(1, "04/15/2026");
    EXPECT_TRUE(b->hasFocus());
    // While focused, the box shows the mask's edit form, not the display format.
    EXPECT_EQ(b->displayText(), "04/15/2026");
    // The GotFocus handler painted the box with kFocusColour.
    EXPECT_EQ(b->BackColor(), QColor(255, 255, 0));
    EXPECT_EQ(h.pp->DiscountEnd().toDate(), QDate(2026, 4, 15));

    // Tab leaves box 1 for box 2, so box 1's LostFocus restores white and the box shows its date
    // in the display format.
    QTest::keyClick(b, Qt::Key_Tab); // on to FaceStart
    EXPECT_TRUE(h.box(2)->hasFocus());
    EXPECT_EQ(b->text(), "Apr 15, 2026");
    EXPECT_EQ(b->BackColor(), QColor(255, 255, 255));
    EXPECT_EQ(h.box(2)->BackColor(), QColor(255, 255, 0));
    // Box 2 took the focus by Tab and shows preset 0's May 1 in the edit form.
    EXPECT_EQ(h.box(2)->displayText(), "05/01/2026");

    // Tab order runs down each column, then to the list.
    for (int i = 3; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), h.box(i));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // After box 5, the next tab stop is the quick-entry list.
    EXPECT_EQ(QApplication::focusWidget(), h.list());
}

TEST(PaymentPeriods, ADateBoxClickedAnywhereTakesTheDateTypedAsAfterTab)
{
    // However the focus comes (a click at the right edge, the left edge, the
    // middle, or Tab), typing replaces the date; an empty box takes it from
    // its first place. A key that cannot be part of a date changes nothing.
    enum How { RightEdge, LeftEdge, Middle, Tab };
    struct Case {
        const char* name;
        QVariant before;
        How how;
        const char* keys;
        QDate after;
    } cases[] = {
        {"right edge", QDate(2026, 12, 13), RightEdge, "04152026", QDate(2026, 4, 15)},
        {"left edge", QDate(2026, 12, 13), LeftEdge, "04152026", QDate(2026, 4, 15)},
        {"middle", QDate(2026, 12, 13), Middle, "04152026", QDate(2026, 4, 15)},
        {"tab", QDate(2026, 12, 13), Tab, "04152026", QDate(2026, 4, 15)},
        {"empty, right edge", lh::Null(), RightEdge, "04152026", QDate(2026, 4, 15)},
        {"empty, middle", lh::Null(), Middle, "4/15/2026", QDate(2026, 4, 15)},
        {"empty, tab", lh::Null(), Tab, "04152026", QDate(2026, 4, 15)},
        {"a letter over the date", QDate(2026, 12, 13), RightEdge, "x", QDate(2026, 12, 13)},
        {"a blank over the date", QDate(2026, 12, 13), Tab, " ", QDate(2026, 12, 13)},
        {"letters among the digits", QDate(2026, 12, 13), Middle, "04a15b2026", QDate(2026, 4, 15)},
    };
    FixedClock clock(on(2026, 2, 10));
    for (const Case& c : cases) {
        Host h;
        h.show();
        h.pp->SetDiscountEnd(c.before);
        // Moves the focus off box 1, so the click or Tab below is the box's focus in.
        h.leave();
        lh::DateBox* b = h.box(1);
        // Every click lands at the box's vertical middle; only the horizontal spot changes from
        // case to case.
        const int y = b->height() / 2;
        switch (c.how) {
        case RightEdge: QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->width() - 3, y)); break;
        case LeftEdge: QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(3, y)); break;
        case Middle: QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->width() / 2, y)); break;
        // setFocus with TabFocusReason acts as a Tab into the box.
        case Tab: b->setFocus(Qt::TabFocusReason); break;
        }
        ASSERT_TRUE(b->hasFocus()) << c.name;
        // The box refuses letters and blanks, so "04a15b2026" ends as 04/15/2026, and a single
        // letter or blank leaves the earlier date in place.
        QTest::keyClicks(b, QString::fromLatin1(c.keys));
        EXPECT_EQ(b->date(), c.after) << c.name;
    }
}

TEST(PaymentPeriods, EmptyingADateAfterValidityRaisesChangeOnce)
{
    lh::test::ScriptedPrompter prompts;
    FixedClock clock(on(2026, 2, 10));
    Host h;
    h.show();
    h.pp->SetQuickEntryID(0);
    // Preset 0 for 2026 is valid, so Valid is true before the box is emptied.
    ASSERT_TRUE(h.pp->Valid());
    h.changes.clear();

    // Emptying box 4 flips Valid to false; since allDates is then false, the flip is the only
    // reason for Change.
    h.clear(4);
    EXPECT_TRUE(lh::IsNull(h.pp->PenaltyStart()));
    EXPECT_FALSE(h.pp->Valid());
    EXPECT_EQ(h.status(), "One or more dates Invalid");
    ASSERT_EQ(h.changes.size(), 1); // the host hears that Valid went False
    EXPECT_FALSE(h.changes[0].valid);
    EXPECT_FALSE(h.changes[0].dates[4].isValid());
    // The other boxes keep the preset, such as March 1 in box 0.
    EXPECT_EQ(h.changes[0].dates[0], QDate(2026, 3, 1));

    // Typing it back: no Change until the date is whole, then Valid again.
    QTest::keyClicks(h.box(4), "07/01/202");
    EXPECT_EQ(h.changes.size(), 1);
    // The last year digit completes 07/01/2026, so all six boxes hold dates and Valid turns true.
    QTest::keyClicks(h.box(4), "6");
    ASSERT_EQ(h.changes.size(), 2);
    EXPECT_TRUE(h.changes[1].valid);
    EXPECT_EQ(h.changes[1].dates[4], QDate(2026, 7, 1));

    // Emptied by code: the same.
    h.pp->SetDiscountStart(lh::Null());
    EXPECT_TRUE(lh::IsNull(h.pp->DiscountStart()));
    ASSERT_EQ(h.changes.size(), 3);
    EXPECT_FALSE(h.changes[2].valid);
    // A second empty box changes nothing for the host.
    h.pp->SetDiscountEnd(lh::Null());
    EXPECT_EQ(h.changes.size(), 3);
    // The control opens no message box along the way.
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST(PaymentPeriods, QuickEntryIdRefusesOutOfRangeAndMinusOneKeepsDates)
{
    FixedClock clock(on(2026, 2, 10));
    Host h;
    h.pp->SetQuickEntryID(2);
    const auto before = datesOf(*h.pp);
    // 3 is one past the last item and -2 is below -1, the lowest accepted value.
    for (int bad : {3, 7, -2}) {
        try {
            h.pp->SetQuickEntryID(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 380);
        }
        // The range check runs before the list or the boxes change.
        EXPECT_EQ(h.pp->QuickEntryID(), 2);
        EXPECT_EQ(datesOf(*h.pp), before);
    }
    // -1 writes no box, because QuickEntryDates gives an empty list for it.
    h.pp->SetQuickEntryID(-1);
    EXPECT_EQ(h.pp->QuickEntryID(), -1);
    EXPECT_EQ(datesOf(*h.pp), before);
}

TEST(PaymentPeriods, DateLetsTakeDatesTextAndNullAndRefuseTheRest)
{
    Host h;
    // The QDateTime's date is kept and its time of day dropped.
    h.pp->SetFaceStart(QDateTime(QDate(2026, 5, 2), QTime(13, 0)));
    EXPECT_EQ(h.pp->FaceStart().toDate(), QDate(2026, 5, 2));
    h.pp->SetFaceEnd(QStringLiteral("06/30/2026"));
    EXPECT_EQ(h.pp->FaceEnd().toDate(), QDate(2026, 6, 30));
    // An empty string empties the box, giving Null rather than a refusal.
    h.pp->SetPenaltyEnd(QString());
    EXPECT_TRUE(lh::IsNull(h.pp->PenaltyEnd()));
    // Text that does not parse and a double are both refused with lh::Error, and the box keeps
    // 06/30/2026.
    for (const QVariant& bad : {QVariant(QStringLiteral("not a date")), QVariant(3.5)}) {
        EXPECT_THROW(h.pp->SetFaceEnd(bad), lh::Error);
        EXPECT_EQ(h.pp->FaceEnd().toDate(), QDate(2026, 6, 30));
    }
}

TEST(PaymentPeriods, EnabledIsOnlyStored)
{
    Host h;
    h.show();
    QStringList changed;
    QObject::connect(h.pp, &PaymentPeriods::PropertyChanged, h.pp, [&](const QString& n) { changed << n; });
    // SetEnabled announces PropertyChanged even when the value stays the same, here false to
    // false.
    h.pp->SetEnabled(false);
    EXPECT_FALSE(h.pp->Enabled());
    EXPECT_EQ(changed, QStringList{"Enabled"});
    // Enabled false still leaves the boxes editable and the list enabled.
    h.type(0, "03/01/2026");
    EXPECT_EQ(h.pp->DiscountStart().toDate(), QDate(2026, 3, 1));
    EXPECT_TRUE(h.list()->isEnabled());
    h.pp->SetEnabled(true);
    EXPECT_TRUE(h.pp->Enabled());

    // The control's font is its own; the boxes and the list keep theirs.
    const QFont boxFont = h.box(0)->font();
    QFont big = h.pp->Font();
    big.setPointSize(boxFont.pointSize() + 10);
    // Every property of the boxes' and list's fonts is marked resolved, so the bigger control font
    // does not reach them.
    h.pp->SetFont(big);
    EXPECT_EQ(h.pp->Font(), big);
    EXPECT_EQ(h.box(0)->font(), boxFont);
    EXPECT_EQ(h.list()->font().pointSize(), boxFont.pointSize());
    EXPECT_EQ(changed.last(), "Font");
}

TEST(PaymentPeriods, StoredPropertiesDefaultsAndRoundTrip)
{
    FixedClock clock(on(2026, 2, 10));

    // A fresh control saves only what differs from the read defaults.
    {
        Host h;
        // InitProperties sets the font to the ambient one, so Font equals its default.
        h.pp->InitProperties();
        lh::MapPropertyBag bag;
        h.pp->WriteProperties(bag);
        // Every property is written, in WriteProperties order, but the bag keeps only
        // QuickEntryID: a fresh control's -1 differs from the default 0, while the design dates
        // and the other fields equal their defaults.
        EXPECT_EQ(bag.writes(), (QStringList{"BackColor", "ForeColor", "Enabled", "Font", "BackStyle", "BorderStyle",
                                             "DiscountStart", "DiscountEnd", "FaceStart", "FaceEnd", "PenaltyStart",
                                             "PenaltyEnd", "QuickEntryID"}));
        EXPECT_EQ(bag.values().keys(), QStringList{"QuickEntryID"});
        EXPECT_EQ(bag.ReadProperty("QuickEntryID").toInt(), -1);
    }
    // An empty bag reads as the defaults: preset 0 for this year.
    {
        Host h;
        // A missing QuickEntryID reads as 0, and the preset, read last, overwrites the design
        // dates with preset 0 for the clock's 2026.
        h.pp->ReadProperties(lh::MapPropertyBag());
        EXPECT_EQ(h.pp->QuickEntryID(), 0);
        EXPECT_EQ(datesOf(*h.pp), QuickEntryDates(0, 2026));
        EXPECT_EQ(h.pp->BackColor(), 0x8000000Fu);
        EXPECT_EQ(h.pp->ForeColor(), 0);
        EXPECT_FALSE(h.pp->Enabled());
        EXPECT_EQ(h.pp->BackStyle(), 0);
        EXPECT_EQ(h.pp->BorderStyle(), 0);
    }
    // Stored values come back; a stored preset overrides the stored dates.
    lh::MapPropertyBag bag;
    {
        Host h;
        h.pp->SetForeColor(0x00123456);
        h.pp->SetBackStyle(1);
        h.pp->SetBorderStyle(1);
        h.pp->SetEnabled(true);
        h.pp->SetBackColor(0x0000FF00);
        h.pp->SetDiscountStart(QDate(2020, 1, 1));
        h.pp->SetPenaltyEnd(lh::Null());
        // -1 clears the selection and keeps the dates just set.
        h.pp->SetQuickEntryID(-1);
        h.pp->SetDiscountStart(QDate(2020, 1, 1));
        h.pp->WriteProperties(bag);
    }
    {
        Host h;
        h.pp->ReadProperties(bag);
        EXPECT_EQ(h.pp->ForeColor(), 0x00123456);
        EXPECT_EQ(h.pp->BackStyle(), 1);
        EXPECT_EQ(h.pp->BorderStyle(), 1);
        EXPECT_TRUE(h.pp->Enabled());
        EXPECT_EQ(h.pp->BackColor(), 0x0000FF00u);
        EXPECT_EQ(h.pp->DiscountStart().toDate(), QDate(2020, 1, 1));
        EXPECT_TRUE(lh::IsNull(h.pp->PenaltyEnd()));
        // A stored -1 keeps the stored dates when read, including the Null in PenaltyEnd.
        EXPECT_EQ(h.pp->QuickEntryID(), -1);
    }
    // Replaces the stored preset with 1, so the next read ends with preset 1 filled over the
    // stored 2020 date and the Null.
    bag.WriteProperty("QuickEntryID", 1, 0);
    {
        Host h;
        h.pp->ReadProperties(bag);
        EXPECT_EQ(datesOf(*h.pp), QuickEntryDates(1, 2026));
        EXPECT_TRUE(h.pp->Valid());
        // Loading writes the boxes one by one: boxes 0..4 raise Change (box 5
        // still holds its design date), the empty box 5 does not, and the
        // preset raises it once more when it fills box 5.
        ASSERT_EQ(h.changes.size(), 6);
        EXPECT_EQ(h.changes.last().dates, QuickEntryDates(1, 2026));
        EXPECT_TRUE(h.changes.last().valid);
    }
}

} // namespace
