/*
 * Tests the ParcelEntry widget on a scratch program database holding three seeded parcels, driven
 * through real key and mouse events. The fixture shows the widget and turns each of its four
 * signals into a tagged line in log_. Most tests act, then call letChangeTimerFire() or settle()
 * so the deferred Changed report has gone out before the log is checked. Keys always go to
 * whichever part holds the focus, so they follow any focus moves the widget makes itself.
 */
#include "levyhall/parcels/parcelentry.h"

#include "levyhall/navigation/frmfilter.h"
#include "levyhall/parcels/tests/typeover.h"
#include "platform/grid/grid.h"
#include "platform/ui/propertybag.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// In identifier order kFirst < kMiddle < kLast; the page-key and connection tests rely on that
// order.
const QString kFirst = QStringLiteral("01-001-001.0-001.00");
const QString kMiddle = QStringLiteral("01-023-004.5-006.70");
const QString kLast = QStringLiteral("02-000-000.0-000.00");

// Caption background (Window role) expected for a found parcel and for one not found.
const QColor kGreen(128, 255, 128);
const QColor kRed(255, 128, 128);

class ParcelEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdb_.makeProgramDatabase();
        // The rows are inserted out of identifier order; browsing must still visit them sorted, as
        // the page-key cases expect.
        for (const QString& id : {kMiddle, kLast, kFirst})
            sdb_.db().execute("Insert Into Parcels (ParID, [Paddr 1]) Values (?, 'x')", {id});
        w_ = new ParcelEntry;
        // Each handler appends "changed", "accept", "found" or "invalid" with the value, so tests
        // can compare whole sequences.
        QObject::connect(w_, &ParcelEntry::Changed, [this](const QString& v) { log_ << "changed " + v; });
        QObject::connect(w_, &ParcelEntry::Accept, [this](const QString& v) { log_ << "accept " + v; });
        QObject::connect(w_, &ParcelEntry::ParcelFound, [this](const QString& v) { log_ << "found " + v; });
        QObject::connect(w_, &ParcelEntry::ParcelInvalid, [this] { log_ << "invalid"; });
        w_->show();
        w_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_));
        // Drops whatever the widget reported while it was being shown, so each test starts with an
        // empty log.
        settle();
    }
    void TearDown() override { delete w_; }

    // Lets a started change timer fire (none may have been started).
    void letChangeTimerFire()
    {
        // qWaitFor keeps processing events until the timer is inactive, for up to 10 s; it passes
        // at once when no timer was started.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !w_->changeTimer()->isActive(); }, 10000));
    }
    // Lets the change timer fire and forgets what happened so far.
    void settle()
    {
        letChangeTimerFire();
        log_.clear();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    void type(const QString& keys)
    {
        // toLatin1() turns characters outside Latin-1 into 0; only ASCII keys are typed here.
        for (QChar c : keys)
            QTest::keyClick(focused(), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), k, m); }
    QStringList shown() const
    {
        QStringList out;
        for (int k = 0; k < ParcelEntry::kParts; ++k)
            out << w_->part(k)->text();
        return out;
    }
    // The same Window role that kGreen and kRed are compared against.
    QColor captionColour(int k) const { return w_->caption(k)->palette().color(QPalette::Window); }

    lh::test::ScratchDatabase sdb_;
    ParcelEntry* w_ = nullptr;
    QStringList log_;
};

TEST_F(ParcelEntryTest, TypedPartsJoinIntoTheIdentifierLookEachKeystrokeUpAndReportOneChange)
{
    EXPECT_EQ(focused(), w_->part(1)) << "shown: the Map part takes the focus";
    QTest::mouseClick(w_->part(0), Qt::LeftButton);
    type("1-23-4.5-6.7");
    EXPECT_EQ(w_->Value(), kMiddle);
    // Every keystroke that changed a part was looked up at once; the last one found the parcel.
    EXPECT_EQ(log_.count("invalid"), 8);
    EXPECT_EQ(log_.last(), "found " + kMiddle);
    // Changed is deferred to the change timer, so none has been reported yet.
    EXPECT_FALSE(log_.join(',').contains("changed"));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(captionColour(k), kGreen);

    letChangeTimerFire();
    EXPECT_EQ(log_.filter("changed"), QStringList{"changed " + kMiddle}) << "one Changed for the burst";
    key(Qt::Key_Return);
    EXPECT_EQ(log_.last(), "accept " + kMiddle);
    // Accept leaves no change timer running.
    EXPECT_FALSE(w_->changeTimer()->isActive());
}

TEST_F(ParcelEntryTest, DigitsTypedAfterAMouseClickAreTaken)
{
    w_->setValue(QStringLiteral("01-000-000.0-000.00"));
    ASSERT_EQ(focused(), w_->part(1));
    // rightEnd clicks 4 px in from the right edge, placing the cursor at the end of the text;
    // otherwise the click lands at the centre.
    auto clickAt = [this](int k, bool rightEnd) {
        QLineEdit* p = w_->part(k);
        QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier,
                          rightEnd ? QPoint(p->width() - 4, p->height() / 2) : p->rect().center());
        EXPECT_EQ(focused(), p);
    };
    // A click into the part that has the focus leaves the cursor where it
    // falls; the digits take the places of the padding zeros.
    clickAt(1, true);
    type("23");
    EXPECT_EQ(w_->part(1)->text(), "023");
    // A click that gives a part the focus selects it, as the keyboard does.
    clickAt(2, false);
    type("4.5");
    clickAt(3, false);
    type("6.7");
    EXPECT_EQ(w_->Value(), kMiddle);
    EXPECT_EQ(log_.last(), "found " + kMiddle);
    clickAt(0, false);
    type("2");
    // Part 0 was selected by its click, so "2" replaced "01" instead of joining it.
    EXPECT_EQ(shown(), (QStringList{"2", "023", "004.5", "006.70"}));
    // A selection the clerk drags stays his own.
    QLineEdit* map = w_->part(1);
    // The selection is set between press and release, as a drag would leave it; the release must
    // not replace it with a whole-part selection.
    QTest::mousePress(map, Qt::LeftButton, Qt::NoModifier, QPoint(map->width() - 4, map->height() / 2));
    map->setSelection(2, 1);
    QTest::mouseRelease(map, Qt::LeftButton, Qt::NoModifier, QPoint(map->width() - 4, map->height() / 2));
    EXPECT_EQ(map->selectedText(), "3");
}

TEST_F(ParcelEntryTest, ScannedIdentifierFillsThePartsInTurnAndEndsWithAccept)
{
    w_->setValue(kFirst);
    settle();
    // The four fields of "2-0-0-0" fill the parts in turn and are padded: 02, 000, 000.0 and
    // 000.00, which gives kLast.
    type("{2-0-0-0");
    key(Qt::Key_Return);
    EXPECT_EQ(w_->Value(), kLast);
    EXPECT_EQ(log_.last(), "accept " + kLast);
    EXPECT_TRUE(log_.contains("found " + kLast));

    // A scanned number that is no parcel colours the captions light red.
    type("{2-0-0-1");
    EXPECT_EQ(log_.last(), "invalid");
    EXPECT_EQ(captionColour(3), kRed);
    // The scanned number is kept as the value although no parcel has it.
    EXPECT_EQ(w_->Value(), "02-000-000.0-001.00");
}

TEST_F(ParcelEntryTest, ANumberTypedOverAnotherCountsEveryKeyWhateverTheSpeed)
{
    // The host writes a number its change report finds back into the entry,
    // as the parcel screen's record display does; the report may come after
    // any key.
    const QString shownId = QStringLiteral("01-001-012.0-007.00");
    const QString typedIds[] = {QStringLiteral("01-001-019.0-008.00"), QStringLiteral("05-123-456.7-189.10")};
    for (const QString& id : {shownId, typedIds[0], typedIds[1]})
        sdb_.db().execute("Insert Into Parcels (ParID, [Paddr 1]) Values (?, 'x')", {id});
    // Like a host display, this writes back every Changed value that names an existing parcel, so
    // it can land in the middle of the typing.
    QObject::connect(w_, &ParcelEntry::Changed, [this](const QString& v) {
        if (sdb_.db().value("Select Count(*) From Parcels Where ParID=?", {v}).toInt() > 0)
            w_->setValue(v);
    });
    for (const QString& typed : typedIds) {
        // pause runs from 0 through typed.size() inclusive, so each 19-character identifier is
        // typed 20 times.
        for (int pause = 0; pause <= typed.size(); ++pause) {
            parcel_test::typeOver(w_, shownId, typed, pause);
            EXPECT_EQ(w_->Value(), typed) << "paused after " << pause;
        }
    }
}

TEST_F(ParcelEntryTest, SettingValueChangesOnlyTheParcelPartAudiblyAndLooksUpAtTheEnd)
{
    w_->setValue(kMiddle);
    EXPECT_EQ(shown(), (QStringList{"01", "023", "004.5", "006.70"}));
    EXPECT_EQ(log_.last(), "found " + kMiddle);
    settle();

    // Same Parcel part: no Changed, but the lookup still reports.
    w_->setValue("01-001-001.0-006.7");
    letChangeTimerFire();
    EXPECT_EQ(log_, QStringList{"invalid"});
    log_.clear();

    // Missing and unreadable parts become 0.
    w_->setValue("2-abc");
    EXPECT_EQ(w_->Value(), kLast);
    EXPECT_EQ(w_->storedValue(), kLast);
    letChangeTimerFire();
    // The Parcel part changed (6.7 to 0): its own lookup, the final one, then one Changed.
    EXPECT_EQ(log_, (QStringList{"found " + kLast, "found " + kLast, "changed " + kLast}));
}

TEST_F(ParcelEntryTest, SlashStarAndDashDependOnThePart)
{
    w_->setValue(kMiddle);
    // The part that is focused, the character typed at the end of its text, and the expected focus
    // and part texts afterwards.
    struct Case {
        int part;
        char ch;
        int focusAfter;
        QStringList shownAfter;
    } cases[] = {
        {2, '/', 2, {"01", "023", "000.0", "006.70"}},
        {3, '*', 2, {"01", "023", "004.5", "006.70"}},
        {3, '-', 3, {"01", "023", "004.5", "006.70"}},
        {1, '-', 2, {"01", "023", "004.5", "006.70"}},
        {0, '/', 0, {"01", "023", "004.5", "006.70"}},
        {0, '*', 0, {"01", "023", "004.5", "006.70"}},
    };
    for (const Case& c : cases) {
        w_->setValue(kMiddle);
        w_->part(c.part)->setFocus();
        // Puts the cursor at the end of the text, so the character meets the same position in
        // every case.
        w_->part(c.part)->setCursorPosition(w_->part(c.part)->text().size());
        QTest::keyClick(w_->part(c.part), c.ch);
        EXPECT_EQ(focused(), w_->part(c.focusAfter)) << c.part << c.ch;
        EXPECT_EQ(shown(), c.shownAfter) << c.part << c.ch;
    }
}

TEST_F(ParcelEntryTest, F8ClearsToTheDefaultDistrict)
{
    w_->setDefaultDistrict(99);
    w_->setValue(kMiddle);
    log_.clear();
    key(Qt::Key_F8);
    // F8 sets the district part to the default district, zeros the other parts and moves the focus
    // to the Map part.
    EXPECT_EQ(shown(), (QStringList{"99", "000", "000.0", "000.00"}));
    EXPECT_EQ(focused(), w_->part(1));
    EXPECT_EQ(log_.last(), "invalid");

    // With this parcel now present, the same F8 ends in a found lookup instead of an invalid one.
    sdb_.db().execute("Insert Into Parcels (ParID) Values ('99-000-000.0-000.00')");
    w_->setValue(kMiddle);
    key(Qt::Key_F8);
    EXPECT_EQ(log_.last(), "found 99-000-000.0-000.00");
}

TEST_F(ParcelEntryTest, PageKeysBrowseInIdentifierOrderAndStopAtTheEnds)
{
    struct Case {
        QString from;
        Qt::Key key;
        QString to;
    } cases[] = {
        {kFirst, Qt::Key_PageDown, kMiddle},
        {kMiddle, Qt::Key_PageDown, kLast},
        {kLast, Qt::Key_PageDown, kLast},
        {kMiddle, Qt::Key_PageUp, kFirst},
        {kFirst, Qt::Key_PageUp, kFirst},
        {"01-555-000.0-000.00", Qt::Key_PageDown, "01-555-000.0-000.00"},
    };
    for (const Case& c : cases) {
        w_->setValue(c.from);
        key(c.key);
        EXPECT_EQ(w_->Value(), c.to) << c.from.toStdString() << " key " << c.key;
    }
}

// A database error under a keystroke is shown once by the handler guard, at
// the control's handler, and the clerk types on.
TEST_F(ParcelEntryTest, ADatabaseErrorUnderAKeyIsShownOnceAndTypingGoesOn)
{
    w_->setValue(kMiddle);
    settle();
    // From here on every query on Parcels fails while the widget keeps running.
    sdb_.db().execute("Alter Table Parcels Rename To ParcelsAway");
    lh::test::ScriptedPrompter prompts;
    struct Case {
        Qt::Key key;
        const char* handler;
    } cases[] = {
        {Qt::Key_5, "txtNum_Change"},       // the look-up of the changed number
        {Qt::Key_PageDown, "txtNum_KeyDown"}, // the next parcel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        prompts.asked.clear();
        const QString before = w_->Value();
        key(c.key);
        // The digit changes the value although its lookup failed; PageDown leaves the value as it
        // was.
        EXPECT_EQ(w_->Value() != before, c.key == Qt::Key_5); // the digit is taken all the same
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_TRUE(prompts.asked[0].title.endsWith("] Program Error")) << prompts.asked[0].title.toStdString();
        EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("Location:\t\tSub '%1' of User Control 'ParcelEntry'")
                                                       .arg(QLatin1String(c.handler))))
            << prompts.asked[0].text.toStdString();
    }
    // With the table restored, browsing works again and no prompt appears.
    sdb_.db().execute("Alter Table ParcelsAway Rename To Parcels");
    prompts.asked.clear();
    w_->setValue(kMiddle);
    key(Qt::Key_PageDown);
    EXPECT_EQ(w_->Value(), kLast);
    letChangeTimerFire();
    EXPECT_EQ(log_.last(), "changed " + kLast);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(ParcelEntryTest, ReadOnlyRefusesTypingButKeepsTheKeysAndShowsNoFocusColour)
{
    w_->setValue(kFirst);
    w_->setReadOnly(true);
    w_->part(2)->setFocus();
    settle();
    // Digits, '/', '*', '-' and Backspace all leave the value unchanged in read-only mode.
    type("7/*-");
    key(Qt::Key_Backspace);
    EXPECT_EQ(w_->Value(), kFirst);
    EXPECT_EQ(focused(), w_->part(2));
    // Read-only suppresses the yellow focus colour that FocusColoursTheNumberAreas expects.
    EXPECT_NE(w_->part(2)->palette().color(QPalette::Base), QColor(255, 255, 0));

    key(Qt::Key_PageDown);
    EXPECT_EQ(w_->Value(), kMiddle);
    key(Qt::Key_Return);
    EXPECT_EQ(log_.last(), "accept " + kMiddle);
    key(Qt::Key_F8);
    // No default district was set, so F8 clears to district 00.
    EXPECT_EQ(w_->Value(), "00-000-000.0-000.00");
}

TEST_F(ParcelEntryTest, FocusColoursTheNumberAreas)
{
    w_->part(2)->setFocus();
    EXPECT_EQ(w_->part(2)->palette().color(QPalette::Base), QColor(255, 255, 0));
    w_->part(3)->setFocus();
    // A part that loses the focus turns light cyan; the focused part is yellow.
    EXPECT_EQ(w_->part(2)->palette().color(QPalette::Base), QColor(192, 255, 255));
    EXPECT_EQ(w_->part(3)->palette().color(QPalette::Base), QColor(255, 255, 0));
}

// Answers the record finder once it is up: chooses the row of `parId`, or cancels.
void answerFinder(const QString& parId)
{
    // Retries every 50 ms until a frmFilter is the active modal dialog, so it can be armed before
    // the key that opens the finder. An empty parId presses Escape. The row search keeps the last
    // row that matches.
    QTimer::singleShot(50, [parId] {
        auto* f = qobject_cast<frmFilter*>(QApplication::activeModalWidget());
        if (!f) {
            answerFinder(parId);
            return;
        }
        EXPECT_EQ(f->windowTitle(), "Select Parcel from the list below");
        if (parId.isEmpty()) {
            QTest::keyClick(f, Qt::Key_Escape);
            return;
        }
        for (int r = 0; r < f->grid()->rowCount(); ++r)
            if (f->grid()->cellText(r, 0) == parId)
                f->grid()->setRow(r);
        f->btnSelect_Click();
    });
}

TEST_F(ParcelEntryTest, FindSetsTheChosenParcelAndCancelLeavesTheValue)
{
    w_->setValue(kFirst);
    settle();
    answerFinder(kLast);
    // Ctrl+F opens the modal finder; the armed timer answers it from inside the finder's event
    // loop.
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w_->Value(), kLast);
    EXPECT_EQ(log_.last(), "found " + kLast);

    answerFinder(QString());
    // Cancelling the finder must leave kLast in place.
    w_->Find();
    EXPECT_EQ(w_->Value(), kLast);
}

TEST_F(ParcelEntryTest, StoredPropertiesRoundTrip)
{
    lh::MapPropertyBag bag({{"Value", kMiddle}, {"DefaultDistrict", 7}, {"ReadOnly", true}});
    ParcelEntry e;
    // Reading the properties applies DefaultDistrict 7 after Value, so the parts end up cleared to
    // 07 and not showing kMiddle.
    e.ReadProperties(bag);
    // The stored value is not shown: the default district clears the parts,
    // and the lookup of that change reads the cleared value.
    EXPECT_EQ(e.part(0)->text(), "07");
    EXPECT_EQ(e.storedValue(), "07-000-000.0-000.00");
    EXPECT_TRUE(e.ReadOnly());

    lh::MapPropertyBag out;
    e.WriteProperties(out);
    EXPECT_EQ(out.ReadProperty("DefaultDistrict", 0).toInt(), 7);
    EXPECT_EQ(out.ReadProperty("Value", QString()).toString(), "07-000-000.0-000.00");
    EXPECT_TRUE(out.ReadProperty("ReadOnly", false).toBool());
    // Only the three properties read above are written back; CaptionBackcolor is not written.
    EXPECT_FALSE(out.contains("CaptionBackcolor"));
}

} // namespace

TEST(ParcelEntryConnection, LooksUpAndBrowsesOnTheConnectionItIsGiven)
{
    lh::test::ScratchDatabase program;
    program.makeProgramDatabase();
    lh::test::ScratchDatabase own;
    // Only `own` receives these two rows; kMiddle is absent from it.
    for (const QString& id : {kFirst, kLast})
        own.db().execute("Insert Into Parcels (ParID) Values (?)", {id});
    ParcelEntry e;
    e.setDatabase(&own.db());
    QStringList log;
    QObject::connect(&e, &ParcelEntry::ParcelFound, [&](const QString& v) { log << v; });
    e.setValue(kFirst);
    // Without kMiddle, the next row after kFirst in own's rows is kLast, which shows that lookups
    // and browsing use the connection passed to setDatabase.
    e.MoveParcel(+1);
    EXPECT_EQ(e.Value(), kLast);
    EXPECT_EQ(log.last(), kLast);
}
