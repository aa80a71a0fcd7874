// The file and folder rows' editors: the shortened path, where the dialog
// starts, and the browse button opening on Tab, Shift+Tab and the mouse but
// never trapping the focus.

#include "controls/gridwell/editors/kofileselectorfield.h"
#include "controls/gridwell/editors/kofolderselectorfield.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Same layout as the memo host, for either selector kind. The HasFocus record carries how many
// dialogs the prompter has been asked so far, which shows whether the focus report came before or
// after a dialog.
template <class E>
struct SelectorsHost {
    QWidget win;
    QLineEdit* before = new QLineEdit(&win);
    E* ed = new E(&win);
    QLineEdit* after = new QLineEdit(&win);
    QStringList heard; // Change and HasFocus, with the number of dialogs asked so far
    // With no prompter the count written is 0.
    SelectorsHost(lh::test::ScriptedPrompter* p = nullptr)
    {
        before->setObjectName("before");
        after->setObjectName("after");
        before->setGeometry(0, 0, 200, 22);
        // Twips at 15 per pixel: the row sits at y 30, about 217 by 20 pixels, between before at 0
        // and after at 60.
        ed->Move(0, 450, 3255, 300);
        after->setGeometry(0, 60, 200, 22);
        // As the sheet does: a focus report makes the row current and calls SetFocus.
        QObject::connect(ed, &E::HasFocus, [this, p] {
            heard << QStringLiteral("HasFocus %1").arg(p ? p->asked.size() : 0);
            ed->SetFocus();
        });
        QObject::connect(ed, &E::Change, [this] { heard << "Change " + ed->Value(); });
        win.resize(300, 100);
        win.show();
        win.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&win));
        heard.clear();
    }
};

// Long enough, with spaces in it, that it cannot fit the path box whole at the width these tests
// use.
QString longPath()
{
    return QStringLiteral("/srv/collector/shared/levy/two thousand twenty six/second half/parcels/county export final.txt");
}

} // namespace

TEST(FileSelectorEditor, LongPathIsShortenedButReadsBackWhole)
{
    koFileSelectorField ed;
    QSignalSpy change(&ed, &koFileSelectorField::Change);
    // Value keeps the whole path while the box shows a shortened one.
    ed.setValue(longPath());
    EXPECT_EQ(ed.Value(), longPath());
    const QString shown = ed.pathBox()->text();
    EXPECT_TRUE(shown.contains("...")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("county export final.txt")) << shown.toStdString();
    // The shortened text must fit the box with 5 pixels to spare.
    EXPECT_LE(ed.pathBox()->fontMetrics().horizontalAdvance(shown), ed.pathBox()->width() - 5);
    EXPECT_EQ(change.count(), 1);

    // Narrowing the row shortens it further: Change, value unchanged.
    ed.setWidth(2000);
    EXPECT_EQ(change.count(), 2);
    EXPECT_NE(ed.pathBox()->text(), shown);
    EXPECT_EQ(ed.Value(), longPath());

    // Outside twips there is no width to fit into.
    ed.setScaleMode(3);
    EXPECT_EQ(ed.pathBox()->text(), "...");
    EXPECT_EQ(ed.Value(), longPath());

    ed.setValue(QString());
    // An empty value shows an empty box, not the ellipsis.
    EXPECT_EQ(ed.pathBox()->text(), "");
}

TEST(FileSelectorEditor, PathsThatShortenAlikeStillReportTheChange)
{
    koFileSelectorField ed;
    // The 60-character folder pushes the part that differs, one or two, into what shortening cuts
    // out, so a and b look alike in the box.
    const QString tail = QStringLiteral("/") + QString(60, u'a') + QStringLiteral("/book.txt");
    const QString a = QStringLiteral("/srv/one") + tail;
    const QString b = QStringLiteral("/srv/two") + tail;
    ed.setValue(a);
    const QString shown = ed.pathBox()->text();
    QSignalSpy change(&ed, &koFileSelectorField::Change);
    ed.setValue(b);
    // ASSERT: if the two paths do not look alike at this width, the test proves nothing.
    ASSERT_EQ(ed.pathBox()->text(), shown); // the fixture only shows the point when both look alike
    // Change is decided on the full value, not on the shown text.
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(ed.Value(), b);
}

TEST(FileSelectorEditor, DialogStartsInTheFilesFolderOrInInitDir)
{
    lh::test::ScratchDir dir;
    const QString existing = dir.write("roll.txt", "x");
    struct Case {
        QString value;
        QString startDir;
        QString fileName;
    };
    // An empty value starts in InitDir with no file name. An existing file starts in its own
    // folder with its name. A missing file or a bare name starts in InitDir but still passes its
    // name.
    const Case cases[] = {
        {QString(), QStringLiteral("/start"), QString()},
        {existing, dir.path(), QStringLiteral("roll.txt")},
        {dir.path("gone.txt"), QStringLiteral("/start"), QStringLiteral("gone.txt")},
        {QStringLiteral("plain.txt"), QStringLiteral("/start"), QStringLiteral("plain.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // A fresh prompter each round, constructed before the host so it outlives it, and asked
        // starts empty.
        lh::test::ScriptedPrompter prompter;
        SelectorsHost<koFileSelectorField> h(&prompter);
        h.ed->setInitDir("/start");
        h.ed->setValue(c.value);
        h.heard.clear();
        // A click on the button gives it the focus and presses it: one dialog.
        QTest::mouseClick(h.ed->browseButton(), Qt::LeftButton);
        ASSERT_EQ(prompter.asked.size(), 1);
        const lh::FileDialogRequest& r = prompter.asked[0].file;
        EXPECT_EQ(r.kind, lh::FileDialogKind::Open);
        // cleanPath, so trailing separators or dot segments in the request do not fail the
        // compare.
        EXPECT_EQ(QDir::cleanPath(r.initialDir), c.startDir);
        EXPECT_EQ(r.fileName, c.fileName);
        // The default title, and the default filter's single pair turned into one entry.
        EXPECT_EQ(r.title, "Select A File From Below");
        ASSERT_EQ(r.filters.size(), 1);
        EXPECT_TRUE(r.filters[0].startsWith("All Files ("));
        // Cancelled: nothing changes; the focus came with the press, before the dialog.
        EXPECT_EQ(h.ed->Value(), c.value);
        // HasFocus 0: with a click, the focus report comes before the dialog is asked.
        EXPECT_EQ(h.heard, QStringList{"HasFocus 0"});
        // Pressed again while it has the focus: the dialog again.
        QTest::keyClick(h.ed->browseButton(), Qt::Key_Space);
        EXPECT_EQ(prompter.asked.size(), 2);
    }
}

TEST(FileSelectorEditor, TabOpensTheDialogOnceAndTheNextTabMovesOn)
{
    lh::test::ScriptedPrompter prompter;
    // The scripted answer for the first dialog; the later dialog in this test is cancelled.
    prompter.answerFile(QStringLiteral("/data/levy/roll.csv"));
    SelectorsHost<koFileSelectorField> h(&prompter);
    h.ed->setTitle("Pick the roll");
    // Description and patterns alternate between the bars. Two pairs give two filters, and the
    // first filter carries both of its patterns.
    h.ed->setFilter("Rolls (*.csv)|*.csv;*.txt|All Files (*.*)|*.*");
    h.ed->pathBox()->setFocus();
    h.heard.clear();

    // Tab from the box lands on the button, which opens the dialog. Events are run because the
    // dialog opens after the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].file.title, "Pick the roll");
    const QStringList filters = prompter.asked[0].file.filters;
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("Rolls (") && filters[0].contains("*.csv") && filters[0].contains("*.txt"));
    EXPECT_EQ(h.ed->Value(), "/data/levy/roll.csv");
    // The opposite order to a click: with Tab the Change comes first, and the focus report follows
    // the dialog, so its count is 1.
    EXPECT_EQ(h.heard, (QStringList{"Change /data/levy/roll.csv", "HasFocus 1"}));
    EXPECT_EQ(QApplication::focusWidget(), h.ed->browseButton());

    // The window coming back does not open the dialog again.
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    h.win.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&h.win));
    EXPECT_EQ(prompter.asked.size(), 1);

    // A second Tab from the button leaves the row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.after);
    // Shift+Tab back onto the button opens it again (cancelled this time).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), h.ed->browseButton());
    EXPECT_EQ(h.ed->Value(), "/data/levy/roll.csv");
}

// Both Tabs are sent before events run, so the focus passes the button before its dialog could
// open, and nothing is asked.
TEST(FileSelectorEditor, TabTypedAheadPastTheButtonOpensNothing)
{
    lh::test::ScriptedPrompter prompter;
    SelectorsHost<koFileSelectorField> h(&prompter);
    h.ed->pathBox()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), h.after);
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST(FileSelectorEditor, EnabledAndInitialState)
{
    koFileSelectorField ed;
    EXPECT_FALSE(ed.Enabled()); // stored False, yet the parts stay usable
    EXPECT_TRUE(ed.pathBox()->isEnabled());
    EXPECT_TRUE(ed.browseButton()->isEnabled());
    // The path box is read only, so a path is not typed into it.
    EXPECT_TRUE(ed.pathBox()->isReadOnly());
    // Defaults: InitDir is the root folder and the filter is the single all-files pair.
    EXPECT_EQ(ed.InitDir(), QDir::rootPath());
    EXPECT_EQ(ed.Filter(), "All Files (*.*)|*.*");
    ed.setEnabled(false);
    EXPECT_FALSE(ed.pathBox()->isEnabled());
    EXPECT_FALSE(ed.browseButton()->isEnabled());
    // Turning Enabled back on enables the parts again, and Enabled reads true.
    ed.setEnabled(true);
    EXPECT_TRUE(ed.Enabled());
    EXPECT_TRUE(ed.browseButton()->isEnabled());
}

TEST(FolderSelectorEditor, BrowserStartsInTheShownFolderOrInInitDir)
{
    lh::test::ScratchDir dir;
    // Builds a real nested folder, adding levels until the path reaches 140 characters, so it
    // exists yet is shown shortened.
    QDir(dir.path()).mkpath("deep");
    QString deep = dir.path("deep");
    while (deep.size() < 140) { // a real folder too long to show whole
        deep += QStringLiteral("/a_rather_long_folder_name");
        QDir().mkpath(deep);
    }
    struct Case {
        QString value;
        QString start;
    };
    // With no value and InitDir left unset, the browser is asked with an empty start. The root is
    // short enough to start there. A folder shown shortened starts in InitDir even though it
    // exists, as does a missing one.
    const Case cases[] = {
        {QString(), QString()},
        {QDir::rootPath(), QDir::rootPath()}, // shown whole, however long the temporary folder's path is
        {deep, QStringLiteral("/fallback")},
        {dir.path("missing"), QStringLiteral("/fallback")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        lh::test::ScriptedPrompter prompter;
        SelectorsHost<koFolderSelectorField> h(&prompter);
        // InitDir is left at its default only in the empty case.
        if (!c.value.isEmpty())
            h.ed->setInitDir("/fallback");
        h.ed->setValue(c.value);
        EXPECT_EQ(h.ed->Value(), c.value);
        if (c.value == deep) {
            EXPECT_TRUE(h.ed->pathBox()->text().contains("..."));
        }
        QTest::mouseClick(h.ed->browseButton(), Qt::LeftButton);
        ASSERT_EQ(prompter.asked.size(), 1);
        EXPECT_EQ(prompter.asked[0].file.kind, lh::FileDialogKind::Folder);
        // The start follows the shown folder, as the deep case shows: its shortened path falls
        // back to InitDir.
        EXPECT_EQ(prompter.asked[0].file.initialDir, c.start);
        // The folder browser's title defaults to empty.
        EXPECT_EQ(prompter.asked[0].file.title, "");
        EXPECT_EQ(h.ed->Value(), c.value); // cancelled
    }
}

TEST(FolderSelectorEditor, ChosenFolderBecomesTheValueAndTabMovesOn)
{
    lh::test::ScriptedPrompter prompter;
    prompter.answerFile(QStringLiteral("/data/exports"));
    SelectorsHost<koFolderSelectorField> h(&prompter);
    h.ed->setTitle("Export folder");
    h.ed->pathBox()->setFocus();
    h.heard.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].file.title, "Export folder");
    EXPECT_EQ(h.ed->Value(), "/data/exports");
    // A short folder is shown whole.
    EXPECT_EQ(h.ed->pathBox()->text(), "/data/exports");
    // As with the file editor's Tab, the Change comes before the focus report, which counts one
    // dialog.
    EXPECT_EQ(h.heard, (QStringList{"Change /data/exports", "HasFocus 1"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.after);

    // Enabled is the surface's own: off disables the whole row.
    h.ed->setEnabled(false);
    EXPECT_FALSE(h.ed->Enabled());
    EXPECT_FALSE(h.ed->browseButton()->isEnabled());
}
