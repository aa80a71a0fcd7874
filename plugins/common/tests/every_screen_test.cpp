// The import forms of the three import plug-ins and their about box, as the
// plug-ins show them: Tab walks the controls in reading order and every text
// fits its room (testsupport/screencheck.h).

#include "plugins/common/frmimport.h"

#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::imports::ImportKind;
using lh::plugin::frmImport;
using lh::test::WindowCheck;

// Shows each import form, and the about box reached from one of them, inside a test fixture so the
// shared screen checks can examine them. ImportScreens owns scratch settings, a scratch folder, a
// scratch database and a fixed clock, and open() builds an frmImport for one import kind after
// storing a scratch CSV as that kind's remembered file. Each entry in kCases reaches the running
// fixture through current() and hands the shown window to the given check; the about entry instead
// clicks the form's about label through checkDialog.
class ImportScreens;
ImportScreens& current();

class ImportScreens : public lh::test::EveryScreen {
protected:
    void SetUp() override { lh::test::EveryScreen::SetUp(); }
    void TearDown() override
    {
        lh::test::EveryScreen::TearDown();
        // The form outlives the base tear-down and is destroyed only after it returns.
        form.reset();
    }

public:
    // The form of a plug-in with the county's file chosen last time.
    frmImport* open(ImportKind kind, const char* plugin)
    {
        lh::plugin::ImportFormSetup s;
        s.Kind = kind;
        s.About.Title = QString::fromLatin1(plugin);
        s.About.ProductName = QString::fromLatin1(plugin);
        s.About.FileDescription = QStringLiteral("Tax file import");
        s.About.LegalCopyright = QStringLiteral("(c) Levyhall");
        s.About.ExeName = QString::fromLatin1(plugin).toLower();
        // The long name puts a long remembered file path on the form, and the file holds only a
        // "Code" header line.
        const QString file = dir.write(QStringLiteral("North Sampleton Township 2026 county and municipal tax file.csv"), "Code\r\n");
        lh::test::storeSetting(frmImport::SettingsOf(kind), QStringLiteral("Settings"), lh::SettingAt(frmImport::FileSetting(kind)).key(), file);
        form = std::make_unique<frmImport>(s, sdb.db());
        form->Districts = QStringLiteral("01,05");
        showActivated(form.get());
        return form.get();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScratchDatabase sdb;
    // A fixed clock keeps any time the form shows the same on every run.
    lh::test::FixedClock clock{lh::naive(QDate(2026, 5, 12), QTime(10, 0))};
    std::unique_ptr<frmImport> form;
};

ImportScreens& current() { return lh::test::EveryScreen::Current<ImportScreens>(); }

auto importForm(ImportKind kind, const char* plugin)
{
    // The plugin pointer is captured as is, so it must stay valid until the case runs; the string
    // literals in kCases do.
    return [kind, plugin](const WindowCheck& check) { check(current().open(kind, plugin)); };
}

const lh::test::ScreenCase kCases[] = {
    {"frmImport_County", importForm(ImportKind::County, "Shirefile")},
    {"frmImport_School", importForm(ImportKind::School, "Gradewell")},
    {"frmImport_Interim", importForm(ImportKind::Interim, "Midrun")},
    {"frmAbout",
     [](const WindowCheck& check) {
         frmImport* f = current().open(ImportKind::County, "Shirefile");
         // The dialog check is given a click on the form's panelAbout label rather than the form
         // itself.
         current().checkDialog(check, [&] { QTest::mouseClick(f->findChild<QLabel*>(QStringLiteral("panelAbout")), Qt::LeftButton); });
     }},
};

LH_EVERY_SCREEN_TESTS(ImportScreens, kCases);

} // namespace
