// The main window and every dialog it opens from its menus, as the clerk
// opens them: Tab walks the controls in reading order and every text fits
// its room (testsupport/screencheck.h).

#include "levyhall/shell/frmmenu.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenstack.h"
#include "levyhall/shell/siteconfig.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/screencheck.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lh::test::WindowCheck;

class ShellScreens;
ShellScreens& current();

class ShellScreens : public lh::test::EveryScreen {
protected:
    // The screen stack and site configuration are shared by the whole program, so they are cleared
    // here and in TearDown to keep other tests from seeing them. The three imports give the import
    // chooser lines to lay out.
    void SetUp() override
    {
        lh::test::EveryScreen::SetUp();
        sdb.makeProgramDatabase();
        ScreenStack().Clear();
        SiteConfig().Clear();
        for (const auto& [cls, name] : {std::pair{"Shirefile.Import", "County & Municipal Tax File"},
                                        std::pair{"Gradewell.Import", "School Tax File"},
                                        std::pair{"Midrun.Import", "Interim Tax File"}})
            SiteConfig().Imports()->Add(QString::fromLatin1(cls))->DisplayName = QString::fromLatin1(name);
        menu = std::make_unique<frmMenu>();
        // A triggered Exit or closed window calls only this empty function.
        menu->setProgramEnder([] {});
    }
    void TearDown() override
    {
        lh::test::EveryScreen::TearDown();
        menu.reset();
        SiteConfig().Clear();
        ScreenStack().Clear();
    }

public:
    void showMenu() { showActivated(menu.get()); }
    // A dialog of a menu command, checked from inside its event loop.
    void command(const char* name, const WindowCheck& check)
    {
        showMenu();
        QAction* a = menu->command(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        checkDialog(check, [a] { a->trigger(); });
        // Hiding the menu lets the next case start from a fresh showMenu().
        menu->hide();
    }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDatabase sdb;
    std::unique_ptr<frmMenu> menu;
};

// The cases in kCases are free lambdas, and they reach the running fixture through this.
ShellScreens& current() { return lh::test::EveryScreen::Current<ShellScreens>(); }

auto fromMenu(const char* name)
{
    return [name](const WindowCheck& check) { current().command(name, check); };
}

// The preferences on another of their tabs, as the clerk clicks it.
auto preferencesTab(int tab)
{
    // The Preferences dialog is opened first, then the tab with this index is clicked at its
    // centre before the check runs on the dialog. kCases uses indexes 1 and 2.
    return [tab](const WindowCheck& check) {
        current().command("mnuPreferences", [&](QWidget* dialog) {
            QTabBar* bar = dialog->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            check(dialog);
        });
    };
}

const lh::test::ScreenCase kCases[] = {
    {"frmMenu",
     [](const WindowCheck& check) {
         current().showMenu();
         check(current().menu.get());
     }},
    {"frmSetDatabaseLocation", fromMenu("mnuDatabaseLocation")},
    {"frmPreferences", fromMenu("mnuPreferences")},
    {"frmPreferences_Bank", preferencesTab(1)},
    {"frmPreferences_DatabaseAndProgramOptions", preferencesTab(2)},
    lh::test::ScreenCase{"frmChooseImport", fromMenu("mnuImportExternal")}.notAccepted("OK starts the chosen import's plug-in"),
    {"frmSplash_About", fromMenu("mnuAbout")},
};

LH_EVERY_SCREEN_TESTS(ShellScreens, kCases);

} // namespace
