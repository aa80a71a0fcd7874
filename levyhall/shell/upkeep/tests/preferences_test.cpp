// The Preferences dialog: what it loads and saves, and its window.

#include "levyhall/shell/upkeep/frmpreferences.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/shownrow.h"
#include "platform/db/values.h"
#include "platform/settings/settings.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/formsutil.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using lh::db::Connection;

namespace {

// Reads one stored setting from the Levyhall/Settings store, giving "<unset>" when the key is
// absent, so a test can tell a value stored empty from one never stored.
QString setting(const char* key)
{
    return lh::test::storedSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QString::fromLatin1(key), QStringLiteral("<unset>"));
}

// Finds a child control of type W by object name. With the default index of -1 the first match is
// returned, whatever its control index. With index 0 or more, only a control that carries that
// control index matches. Returns nullptr when nothing matches; callers dereference the result at
// once, so a renamed control makes the test crash rather than fail.
template <class W>
W* control(QWidget* form, const char* name, int index = -1)
{
    for (W* w : form->findChildren<W*>(QString::fromLatin1(name)))
        if (index < 0 || (tv::hasControlIndex(w) && tv::controlIndex(w) == index))
            return w;
    return nullptr;
}

// Empties the box and then sends the text as real key clicks rather than setText, so the box's own
// key handling sees each character as a user's typing would.
void type(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

// The values saved over what the file holds now, as a dialog opened now would.
upkeep::PreferencesSaved saveOverStored(const upkeep::PreferenceValues& typed, Connection& db)
{
    // The stored values serve as the shown baseline, so no field can look changed at another
    // workstation. Each call therefore saves over whatever the previous call left.
    return upkeep::savePreferenceValues(upkeep::loadPreferenceValues(db), typed, db);
}

// Each test gets its own settings store, scratch folder, scripted prompter and database file.
// Members are destroyed in reverse order, so db is closed before dir and settings go.
class Preferences : public ::testing::Test {
protected:
    // A blank database is made afresh for each test inside the scratch folder, so no test sees
    // another's rows.
    void SetUp() override { db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb"))); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    // Records every question the dialog asks in asked and gives back whatever answers were
    // scripted with answerFile.
    lh::test::ScriptedPrompter prompter;
    Connection db;
};

} // namespace

// A blank file and empty settings: the dialog shows its built-in defaults (district 99, 7 days, 12
// hours, empty texts, both silent flags off).
TEST_F(Preferences, DefaultsWhenNothingIsStored)
{
    frmPreferences dlg(db);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtNum", 0)->text(), QStringLiteral("99"));
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtDays")->text(), QStringLiteral("7"));
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtBackUpHours")->text(), QStringLiteral("12"));
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtTitle")->text(), QString());
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 0)->text(), QString());
    EXPECT_FALSE(control<QCheckBox>(&dlg, "chkSilentDBUpdates")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&dlg, "chkSilentReportUpdate")->isChecked());
    auto* tabs = control<QTabWidget>(&dlg, "SSTab1");
    EXPECT_EQ(tabs->count(), 3);
    // The "&&" is Qt's escape for a literal ampersand in a tab label, so the tab reads "Database &
    // Program Options".
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Database && Program Options"));
    EXPECT_TRUE(tv::IsCloseButtonDisabled(&dlg));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint); // drawn disabled
}

TEST_F(Preferences, AcceptSavesBothStores)
{
    // The backup path is seeded in the database and the bank name in the settings, so the dialog
    // opens showing stored values in both stores.
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("/old"), db);
    lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QStringLiteral("BankName"), QStringLiteral("First Bank"));
    frmPreferences dlg(db);
    dlg.show();
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 0)->text(), QStringLiteral("/old"));
    type(control<QLineEdit>(&dlg, "txtTitle"), QStringLiteral("Tax Collector"));
    type(control<QLineEdit>(&dlg, "txtAddress", 1), QStringLiteral("Township Hall"));
    type(control<QLineEdit>(&dlg, "txtNum", 0), QStringLiteral("5"));
    // The bank name is emptied rather than retyped. Accept must then store an empty string over
    // "First Bank", not leave the old value.
    control<QLineEdit>(&dlg, "txtBankName")->clear();
    type(control<QLineEdit>(&dlg, "txtPath", 0), QStringLiteral("{APPPATH}/Backups"));
    type(control<QLineEdit>(&dlg, "txtDays"), QStringLiteral("14"));
    control<QLineEdit>(&dlg, "txtBackUpHours")->clear(); // emptied: the default
    control<QCheckBox>(&dlg, "chkSilentReportUpdate")->setChecked(true);
    QTest::mouseClick(control<QPushButton>(&dlg, "btnAccept"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());

    // The title, address line, district and bank name land in the settings store. The path, days,
    // hours and silent flags land in the database preferences.
    EXPECT_EQ(setting("tcTitle"), QStringLiteral("Tax Collector"));
    EXPECT_EQ(setting("tcAddr2"), QStringLiteral("Township Hall"));
    EXPECT_EQ(setting("DefaultDistrict"), QStringLiteral("5"));
    EXPECT_EQ(setting("BankName"), QString()) << "an emptied bank name is stored empty";
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("{APPPATH}/Backups"));
    EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), 14);
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), 12);
    EXPECT_TRUE(GetPreference(QStringLiteral("SilentReportUpdate"), QVariant(), db).toBool());
    EXPECT_FALSE(GetPreference(QStringLiteral("SilentDBUpdate"), QVariant(), db).toBool());
    // A valid Accept asks nothing.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

// Each case saves over what the previous case stored. An empty or non-numeric entry stores the
// default (7 days, 12 hours). Days below 1 are raised to 1 and hours below 0 to 0, e.g. "-3"/"-1"
// stores 1/0, while 30/24 is kept.
TEST_F(Preferences, NumbersKeepTheirLimits)
{
    struct Case {
        const char* days;
        const char* hours;
        int storedDays, storedHours;
    } cases[] = {{"", "", 7, 12}, {"0", "0", 1, 0}, {"-3", "-1", 1, 0}, {"30", "24", 30, 24}, {"x", "y", 7, 12}};
    for (const Case& c : cases) {
        upkeep::PreferenceValues v;
        v.KeepBackupCopiesForDays = QString::fromLatin1(c.days);
        v.Backuphours = QString::fromLatin1(c.hours);
        saveOverStored(v, db);
        EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), c.storedDays) << c.days;
        EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), c.storedHours) << c.hours;
    }
}

TEST_F(Preferences, CancelKeepsValuesAndRemembersTheTab)
{
    {
        // The dialog is scoped in a block so it is destroyed before the second one opens. The
        // remembered tab must therefore outlive the dialog object.
        frmPreferences dlg(db);
        dlg.show();
        EXPECT_EQ(control<QTabWidget>(&dlg, "SSTab1")->currentIndex(), 0);
        type(control<QLineEdit>(&dlg, "txtBankName"), QStringLiteral("Changed"));
        control<QTabWidget>(&dlg, "SSTab1")->setCurrentIndex(2);
        // Escape cancels: the dialog closes and nothing is written.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(setting("BankName"), QStringLiteral("<unset>"));
    // Not even the default hours are written on cancel; the preference stays invalid, not 12.
    EXPECT_FALSE(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).isValid());

    frmPreferences again(db);
    again.show();
    // The reopened dialog starts on the tab left current at cancel (index 2), not on the first.
    EXPECT_EQ(control<QTabWidget>(&again, "SSTab1")->currentIndex(), 2);
}

TEST_F(Preferences, BrowseReplacesThePathOnlyWhenAFolderComesBack)
{
    frmPreferences dlg(db);
    dlg.show();
    // Control index 1 of txtPath and btnBrowse is the report path, and index 0 is the backup path
    // (see the prompt titles below).
    control<QLineEdit>(&dlg, "txtPath", 1)->setText(QStringLiteral("/start"));
    // An empty file answer stands for a cancelled folder picker. The box must keep "/start".
    prompter.answerFile(QStringList{});
    QTest::mouseClick(control<QPushButton>(&dlg, "btnBrowse", 1), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 1)->text(), QStringLiteral("/start"));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Select Report Path"));
    // The picker is opened at the folder the box currently holds.
    EXPECT_EQ(prompter.asked[0].file.initialDir, QStringLiteral("/start"));

    prompter.answerFile(QStringLiteral("/srv/Backups"));
    QTest::mouseClick(control<QPushButton>(&dlg, "btnBrowse", 0), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 0)->text(), QStringLiteral("/srv/Backups"));
    EXPECT_EQ(prompter.asked[1].text, QStringLiteral("Select Backup Path"));
}

TEST_F(Preferences, BoxesOfTheFirstTabsTurnYellowWithTheFocus)
{
    frmPreferences dlg(db);
    auto* title = control<QLineEdit>(&dlg, "txtTitle");
    auto* days = control<QLineEdit>(&dlg, "txtDays");
    // Focus events are sent straight to the boxes, so no real focus change or shown window is
    // needed.
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(title, &in);
    QApplication::sendEvent(days, &in);
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 0));
    // txtDays gets no yellow highlight on focus.
    EXPECT_NE(days->palette().color(QPalette::Base), QColor(255, 255, 0));
    QApplication::sendEvent(title, &out);
    // Losing focus resets the base colour to white, not to whatever it was before.
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(Preferences, APreferenceSavedOnAnotherWorkstationIsShown)
{
    Connection other = Connection::open(db.path());
    // The key is written as "BackUpHours" where the other tests use "Backuphours". The dialog
    // still shows 36, so the preference name matches either spelling.
    SetPreference(QStringLiteral("BackUpHours"), 36, other);
    frmPreferences dlg(db);
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtBackUpHours")->text(), QStringLiteral("36"));
}

TEST_F(Preferences, DefaultDistrictTakesZeroToNinetyNine)
{
    frmPreferences dlg(db);
    dlg.show();
    // What is typed stays as typed, never another number made of the keys
    // taken ("1.5" is not 15, "123" not 12): Accept names the box and stores
    // nothing, in the district box as in Keep Backup's.
    const struct {
        const char* box;
        const char* typed;
        const char* refused;
    } typed[] = {{"txtNum", "123", "Default District takes a whole number from 0 to 99."},
                 {"txtNum", "-5", "Default District takes a whole number from 0 to 99."},
                 {"txtNum", "1.5", "Default District takes a whole number from 0 to 99."},
                 {"txtDays", "1.5", "Keep Backup copies for takes a whole number from 1 to 99,999."}};
    for (const auto& t : typed) {
        // The typed text labels any failure, so a failing case names itself.
        SCOPED_TRACE(t.typed);
        // txtNum exists with more than one control index, so index 0 is asked for; txtDays has a
        // single control.
        QLineEdit* box = std::string(t.box) == "txtNum" ? control<QLineEdit>(&dlg, "txtNum", 0) : control<QLineEdit>(&dlg, t.box);
        type(box, QString::fromLatin1(t.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(t.typed));
        // The prompter's record is emptied before each Accept, so messages() holds only this
        // Accept's refusal.
        prompter.asked.clear();
        QTest::mouseClick(control<QPushButton>(&dlg, "btnAccept"), Qt::LeftButton);
        EXPECT_EQ(prompter.messages(), QStringList{QString::fromLatin1(t.refused)});
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(box->text(), QString::fromLatin1(t.typed));
        // A refused Accept writes neither store: the district setting stays unset and the days
        // preference is not created.
        EXPECT_EQ(setting("DefaultDistrict"), QStringLiteral("<unset>"));
        EXPECT_FALSE(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).isValid());
        // The box is emptied so that its refused text does not trip the next case. Otherwise the
        // txtDays case would be refused with the district message.
        box->clear();
    }

    // Whatever reaches the store lies between 0 and 99.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"0", "0"}, {"99", "99"}, {"250", "99"}, {"-1", "0"}, {"", "99"}};
    for (const Case& c : cases) {
        upkeep::PreferenceValues v;
        v.DefaultDistrict = QString::fromLatin1(c.typed);
        ASSERT_EQ(saveOverStored(v, db).status, upkeep::PreferencesSaved::Saved);
        EXPECT_EQ(setting("DefaultDistrict"), QString::fromLatin1(c.stored)) << c.typed;
    }
}

TEST_F(Preferences, AcceptSavesEverythingOrNothing)
{
    upkeep::PreferenceValues v;
    v.BankName = QStringLiteral("First National");
    v.BackupPath = QStringLiteral("/srv/backups");
    v.Backuphours = QStringLiteral("6");

    // The database refuses the last write: no setting and no preference is kept.
    db.execute("Create Trigger NoPrefs Before Insert On Preferences Begin Select Raise(Abort, 'refused'); End");
    EXPECT_THROW(saveOverStored(v, db), lh::Error);
    EXPECT_EQ(setting("BankName"), QStringLiteral("<unset>"));
    EXPECT_FALSE(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).isValid());
    db.execute("Drop Trigger NoPrefs");

    // The settings cannot be written: the preferences are rolled back.
    const QString blocked = dir.write(QStringLiteral("not a folder"), "x");
    lh::setSettingsRoot(blocked + QStringLiteral("/settings"));
    EXPECT_THROW(saveOverStored(v, db), lh::Error);
    // The settings root is reset so the final save below writes to the test's own store.
    lh::setSettingsRoot(QString());
    EXPECT_FALSE(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).isValid());
    // No Preferences row survives the rolled-back insert.
    EXPECT_EQ(db.value("Select Count(*) From Preferences").toInt(), 0);

    // And with nothing in the way, all of it.
    ASSERT_EQ(saveOverStored(v, db).status, upkeep::PreferencesSaved::Saved);
    EXPECT_EQ(setting("BankName"), QStringLiteral("First National"));
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("/srv/backups"));
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), 6);
}

// Two workstations: B saves a backup path while A's dialog, opened before,
// still shows the old empty one. A changes only the days kept and accepts:
// the days are saved and B's path is kept, with no word said.
TEST_F(Preferences, AnotherWorkstationsPreferenceIsKeptWhenTheClerkChangedAnother)
{
    // A second connection to the same file plays workstation B.
    Connection other = Connection::open(db.path());
    frmPreferences a(db);
    a.show();
    {
        frmPreferences b(other);
        b.show();
        type(control<QLineEdit>(&b, "txtPath", 0), QStringLiteral("/srv/backups"));
        QTest::mouseClick(control<QPushButton>(&b, "btnAccept"), Qt::LeftButton);
        ASSERT_FALSE(b.isVisible());
    }
    // A's dialog is not refreshed by B's save; it still shows the empty path it loaded.
    EXPECT_EQ(control<QLineEdit>(&a, "txtPath", 0)->text(), QString());
    type(control<QLineEdit>(&a, "txtDays"), QStringLiteral("30"));
    QTest::mouseClick(control<QPushButton>(&a, "btnAccept"), Qt::LeftButton);
    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(prompter.asked.isEmpty());
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("/srv/backups"));
    EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), 30);
    // All preferences share one row: B's save created it and A's save updated it.
    EXPECT_EQ(db.value("Select Count(*) From Preferences").toInt(), 1);
}

// Both change the backup path: A's Accept saves nothing (not its other
// edits, not its settings), says so in the shown-row words with what A had
// typed, shows B's path in the box and keeps A's other edits; A's next
// Accept saves them over B's path as A now sees it.
TEST_F(Preferences, APreferenceChangedAtAnotherWorkstationIsShownNotWrittenOver)
{
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("/old"), db);
    Connection other = Connection::open(db.path());
    frmPreferences a(db);
    a.show();
    type(control<QLineEdit>(&a, "txtPath", 0), QStringLiteral("/mine"));
    type(control<QLineEdit>(&a, "txtDays"), QStringLiteral("30"));
    type(control<QLineEdit>(&a, "txtBankName"), QStringLiteral("First Bank"));
    control<QCheckBox>(&a, "chkSilentDBUpdates")->setChecked(true);
    // The other workstation changes the path after A loaded it but before A accepts, so A's shown
    // path no longer matches the store.
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("/theirs"), other);
    QTest::mouseClick(control<QPushButton>(&a, "btnAccept"), Qt::LeftButton);
    EXPECT_TRUE(a.isVisible());
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(lh::db::ChangedElsewhereText(QStringLiteral("preference"))))
        << prompter.messages().first().toStdString();
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("Backup Path: /mine"))) << prompter.messages().first().toStdString();
    // The box now shows the stored "/theirs", which becomes A's new baseline for the path.
    EXPECT_EQ(control<QLineEdit>(&a, "txtPath", 0)->text(), QStringLiteral("/theirs"));
    EXPECT_EQ(control<QLineEdit>(&a, "txtDays")->text(), QStringLiteral("30"));
    EXPECT_EQ(control<QLineEdit>(&a, "txtBankName")->text(), QStringLiteral("First Bank"));
    EXPECT_TRUE(control<QCheckBox>(&a, "chkSilentDBUpdates")->isChecked());
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("/theirs"));
    EXPECT_FALSE(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).isValid());
    EXPECT_FALSE(lh::db::asFlag(GetPreference(QStringLiteral("SilentDBUpdate"), QVariant(), db)));
    EXPECT_EQ(setting("BankName"), QStringLiteral("<unset>"));

    // The second Accept finds no difference between A's baseline and the store, so it saves A's
    // other edits and keeps "/theirs".
    QTest::mouseClick(control<QPushButton>(&a, "btnAccept"), Qt::LeftButton);
    EXPECT_FALSE(a.isVisible());
    // Still one message: the second Accept prompts nothing.
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("/theirs"));
    EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), 30);
    EXPECT_TRUE(lh::db::asFlag(GetPreference(QStringLiteral("SilentDBUpdate"), QVariant(), db)));
    EXPECT_EQ(setting("BankName"), QStringLiteral("First Bank"));
}

// A blank file's first save: both dialogs showed no row; the second to
// save finds the first one's row and compares with it.
TEST_F(Preferences, TwoFirstSavesOfABlankFileMakeOneRow)
{
    Connection other = Connection::open(db.path());
    // Both baselines are loaded from the blank file before either save, so both show no row.
    const upkeep::PreferenceValues shownA = upkeep::loadPreferenceValues(db);
    const upkeep::PreferenceValues shownB = upkeep::loadPreferenceValues(other);
    upkeep::PreferenceValues b = shownB;
    b.ReportPath = QStringLiteral("/reports");
    ASSERT_EQ(upkeep::savePreferenceValues(shownB, b, other).status, upkeep::PreferencesSaved::Saved);
    upkeep::PreferenceValues a = shownA;
    a.Backuphours = QStringLiteral("6");
    // A's first save succeeds though its baseline showed no row. The comparison is per field, and
    // A left ReportPath as it saw it.
    EXPECT_EQ(upkeep::savePreferenceValues(shownA, a, db).status, upkeep::PreferencesSaved::Saved);
    a.ReportPath = QStringLiteral("/elsewhere");
    // Now A's ReportPath differs from its empty baseline, while the store holds B's "/reports".
    // The save is refused, naming the field and returning the stored values.
    const upkeep::PreferencesSaved refused = upkeep::savePreferenceValues(shownA, a, db);
    EXPECT_EQ(refused.status, upkeep::PreferencesSaved::ChangedElsewhere);
    EXPECT_EQ(refused.changed, QStringList{QStringLiteral("ReportPath")});
    EXPECT_EQ(refused.stored.ReportPath, QStringLiteral("/reports"));
    // Neither save made a second row; A's successful save updated B's.
    EXPECT_EQ(db.value("Select Count(*) From Preferences").toInt(), 1);
    EXPECT_EQ(GetPreference(QStringLiteral("ReportPath"), QVariant(), db).toString(), QStringLiteral("/reports"));
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), 6);
}
