// The Preferences dialog: what it loads and saves, and its window.

#include "levyhall/shell/upkeep/frmpreferences.h"
#include "levyhall/shell/data/preferences.h"
#include "levyhall/shell/data/schema.h"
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

QString setting(const char* key)
{
    return lh::test::storedSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QString::fromLatin1(key), QStringLiteral("<unset>"));
}

template <class W>
W* control(QWidget* form, const char* name, int index = -1)
{
    for (W* w : form->findChildren<W*>(QString::fromLatin1(name)))
        if (index < 0 || (tv::hasControlIndex(w) && tv::controlIndex(w) == index))
            return w;
    return nullptr;
}

void type(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

class Preferences : public ::testing::Test {
protected:
    void SetUp() override { db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb"))); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScriptedPrompter prompter;
    Connection db;
};

} // namespace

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
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Database && Program Options"));
    EXPECT_TRUE(tv::IsCloseButtonDisabled(&dlg));
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint); // drawn disabled
}

TEST_F(Preferences, AcceptSavesBothStores)
{
    SetPreference(QStringLiteral("BackupPath"), QStringLiteral("/old"), db);
    lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QStringLiteral("BankName"), QStringLiteral("First Bank"));
    frmPreferences dlg(db);
    dlg.show();
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 0)->text(), QStringLiteral("/old"));
    type(control<QLineEdit>(&dlg, "txtTitle"), QStringLiteral("Tax Collector"));
    type(control<QLineEdit>(&dlg, "txtAddress", 1), QStringLiteral("Township Hall"));
    type(control<QLineEdit>(&dlg, "txtNum", 0), QStringLiteral("5"));
    control<QLineEdit>(&dlg, "txtBankName")->clear();
    type(control<QLineEdit>(&dlg, "txtPath", 0), QStringLiteral("{APPPATH}/Backups"));
    type(control<QLineEdit>(&dlg, "txtDays"), QStringLiteral("14"));
    control<QLineEdit>(&dlg, "txtBackUpHours")->clear(); // emptied: the default
    control<QCheckBox>(&dlg, "chkSilentReportUpdate")->setChecked(true);
    QTest::mouseClick(control<QPushButton>(&dlg, "btnAccept"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());

    EXPECT_EQ(setting("tcTitle"), QStringLiteral("Tax Collector"));
    EXPECT_EQ(setting("tcAddr2"), QStringLiteral("Township Hall"));
    EXPECT_EQ(setting("DefaultDistrict"), QStringLiteral("5"));
    EXPECT_EQ(setting("BankName"), QString()) << "an emptied bank name is stored empty";
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("{APPPATH}/Backups"));
    EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), 14);
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), 12);
    EXPECT_TRUE(GetPreference(QStringLiteral("SilentReportUpdate"), QVariant(), db).toBool());
    EXPECT_FALSE(GetPreference(QStringLiteral("SilentDBUpdate"), QVariant(), db).toBool());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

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
        upkeep::savePreferenceValues(v, db);
        EXPECT_EQ(GetPreference(QStringLiteral("KeepBackupCopiesForDays"), QVariant(), db).toInt(), c.storedDays) << c.days;
        EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), c.storedHours) << c.hours;
    }
}

TEST_F(Preferences, CancelKeepsValuesAndRemembersTheTab)
{
    {
        frmPreferences dlg(db);
        dlg.show();
        EXPECT_EQ(control<QTabWidget>(&dlg, "SSTab1")->currentIndex(), 0);
        type(control<QLineEdit>(&dlg, "txtBankName"), QStringLiteral("Changed"));
        control<QTabWidget>(&dlg, "SSTab1")->setCurrentIndex(2);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_EQ(setting("BankName"), QStringLiteral("<unset>"));
    EXPECT_FALSE(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).isValid());

    frmPreferences again(db);
    again.show();
    EXPECT_EQ(control<QTabWidget>(&again, "SSTab1")->currentIndex(), 2);
}

TEST_F(Preferences, BrowseReplacesThePathOnlyWhenAFolderComesBack)
{
    frmPreferences dlg(db);
    dlg.show();
    control<QLineEdit>(&dlg, "txtPath", 1)->setText(QStringLiteral("/start"));
    prompter.answerFile(QStringList{});
    QTest::mouseClick(control<QPushButton>(&dlg, "btnBrowse", 1), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtPath", 1)->text(), QStringLiteral("/start"));
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].text, QStringLiteral("Select Report Path"));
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
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    QApplication::sendEvent(title, &in);
    QApplication::sendEvent(days, &in);
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_NE(days->palette().color(QPalette::Base), QColor(255, 255, 0));
    QApplication::sendEvent(title, &out);
    EXPECT_EQ(title->palette().color(QPalette::Base), QColor(255, 255, 255));
}

TEST_F(Preferences, APreferenceSavedOnAnotherWorkstationIsShown)
{
    Connection other = Connection::open(db.path());
    SetPreference(QStringLiteral("BackUpHours"), 36, other);
    frmPreferences dlg(db);
    EXPECT_EQ(control<QLineEdit>(&dlg, "txtBackUpHours")->text(), QStringLiteral("36"));
}

TEST_F(Preferences, DefaultDistrictTakesZeroToNinetyNine)
{
    frmPreferences dlg(db);
    dlg.show();
    QLineEdit* box = control<QLineEdit>(&dlg, "txtNum", 0);
    type(box, QStringLiteral("123"));
    EXPECT_EQ(box->text(), QStringLiteral("12")); // a third digit is refused
    type(box, QStringLiteral("-5"));
    EXPECT_EQ(box->text(), QStringLiteral("5"));

    // Whatever reaches the store lies between 0 and 99.
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"0", "0"}, {"99", "99"}, {"250", "99"}, {"-1", "0"}, {"", "99"}};
    for (const Case& c : cases) {
        upkeep::PreferenceValues v;
        v.DefaultDistrict = QString::fromLatin1(c.typed);
        ASSERT_TRUE(upkeep::savePreferenceValues(v, db));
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
    db.execute(QStringLiteral("Create Trigger NoPrefs Before Insert On Preferences Begin Select Raise(Abort, 'refused'); End"));
    EXPECT_THROW(upkeep::savePreferenceValues(v, db), lh::Error);
    EXPECT_EQ(setting("BankName"), QStringLiteral("<unset>"));
    EXPECT_FALSE(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).isValid());
    db.execute(QStringLiteral("Drop Trigger NoPrefs"));

    // The settings cannot be written: the preferences are rolled back.
    const QString blocked = dir.write(QStringLiteral("not a folder"), "x");
    lh::setSettingsRoot(blocked + QStringLiteral("/settings"));
    EXPECT_THROW(upkeep::savePreferenceValues(v, db), lh::Error);
    lh::setSettingsRoot(QString());
    EXPECT_FALSE(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).isValid());
    EXPECT_EQ(db.value(QStringLiteral("Select Count(*) From Preferences")).toInt(), 0);

    // And with nothing in the way, all of it.
    ASSERT_TRUE(upkeep::savePreferenceValues(v, db));
    EXPECT_EQ(setting("BankName"), QStringLiteral("First National"));
    EXPECT_EQ(GetPreference(QStringLiteral("BackupPath"), QVariant(), db).toString(), QStringLiteral("/srv/backups"));
    EXPECT_EQ(GetPreference(QStringLiteral("Backuphours"), QVariant(), db).toInt(), 6);
}
