// The common dialogs, answered through the scripted prompter.

#include "toolvane/brennafunctions.h"

#include "platform/runtime/error.h"
#include "testsupport/scriptedprompter.h"

#include <gtest/gtest.h>

using lh::FileDialogKind;
using lh::test::ScriptedPrompter;
using tv::CommonDialog;

// Each description|pattern pair becomes one Qt filter. Every pattern is listed with its lower- and
// upper-case forms added, without repeats. Semicolon-separated patterns join one entry, and *.*
// becomes *. A trailing parenthesised list in the description is replaced, while other parentheses
// and colons stay.
TEST(Dialogs, FiltersBecomeQtFilterTexts)
{
    const struct {
        QString in;
        QStringList out;
    } cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", {"Text Files (*.txt *.TXT)", "All Files (*)"}},
        {"Microsoft Access (*.MDB)|*.MDB", {"Microsoft Access (*.MDB *.mdb)"}},
        {"Pictures|*.bmp;*.Gif", {"Pictures (*.bmp *.BMP *.Gif *.gif *.GIF)"}},
        {"Backups (daily)|*.zip", {"Backups (daily) (*.zip *.ZIP)"}},
        {"Times: 10:30|*.log", {"Times: 10:30 (*.log *.LOG)"}}, // a colon is no separator
        {"", {}},
    };
    // The streamed input labels the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(tv::filtersToQt(c.in), c.out) << c.in.toStdString();
}

TEST(Dialogs, OpenFileAsksThePrompterAndReturnsThePath)
{
    ScriptedPrompter p;
    // Answers are used in order: first a path, then an empty list, which the prompter treats as
    // Cancel.
    p.answerFile("/data/tax.mdb").answerFile(QStringList());
    BrennaFunctions bf;
    EXPECT_EQ(bf.OpenFile("", "/data", "Choose Database File", "Microsoft Access (*.MDB)|*.MDB"), "/data/tax.mdb");
    EXPECT_EQ(bf.OpenFile("x.txt", "", "Select A Text File From Below",
                          "Text Files (*.txt)|*.txt|All Files (*.*)|*.*"),
              ""); // cancelled
    // The prompter records each request, so the test can check what each dialog was asked to show.
    ASSERT_EQ(p.asked.size(), 2);
    const lh::FileDialogRequest& first = p.asked.at(0).file;
    EXPECT_EQ(first.kind, FileDialogKind::Open);
    EXPECT_EQ(first.title, "Choose Database File");
    EXPECT_EQ(first.initialDir, "/data/"); // the final separator added
    EXPECT_EQ(first.filters, QStringList({"Microsoft Access (*.MDB *.mdb)"}));
    const lh::FileDialogRequest& second = p.asked.at(1).file;
    EXPECT_EQ(second.initialDir, "/"); // empty: the root folder
    EXPECT_EQ(second.fileName, "x.txt");
    // The request's filter index starts at 0.
    EXPECT_EQ(second.filterIndex, 0);   // the first of two filters shown
    EXPECT_EQ(second.filters.size(), 2);
    EXPECT_EQ(p.unanswered, 0);
}

TEST(Dialogs, ChooseFileOpensOrSavesAndCancelGivesEmpty)
{
    ScriptedPrompter p;
    // Passing true last asks for a Save dialog; leaving out the filter gives an Open dialog with
    // only an all-files filter.
    p.answerFile("/out/new.csv").answerFile(QStringList()).answerFile(QStringList());
    BrennaFunctions bf;
    EXPECT_EQ(bf.ChooseFile("new.csv", "/out", "Export", "CSV (*.csv)|*.csv", true), "/out/new.csv");
    EXPECT_EQ(bf.ChooseFile("a", "/in", "Pick"), "");
    EXPECT_EQ(bf.ChooseFile("a", "/in", "Pick", "All Files (*.*)|*.*", true), "");
    ASSERT_EQ(p.asked.size(), 3);
    EXPECT_EQ(p.asked.at(0).file.kind, FileDialogKind::Save);
    EXPECT_EQ(p.asked.at(1).file.kind, FileDialogKind::Open);
    EXPECT_EQ(p.asked.at(1).file.filters, QStringList({"All Files (*)"}));
}

namespace {
// A prompter whose file dialog fails, to reach the members' error report.
class FailingPrompter : public lh::Prompter {
public:
    // Installing itself in the constructor and clearing the hook in the destructor ties the
    // override to this object's scope.
    FailingPrompter() { lh::setPrompter(this); }
    ~FailingPrompter() override { lh::setPrompter(nullptr); }
    QStringList messages;

protected:
    // Each message text is recorded and answered OK, so the reporting path can finish.
    int showMessage(const lh::MessageRequest& r) override { messages << r.text; return lh::vbOK; }
    std::optional<QString> showInput(const lh::InputRequest&) override { return std::nullopt; }
    lh::FileDialogAnswer showFileDialog(const lh::FileDialogRequest&) override
    {
        // Throwing from the file dialog drives OpenFile and ChooseFile into their error handling.
        throw lh::Error(20476, "dialog", "The dialog could not be created");
    }
};
} // namespace

TEST(Dialogs, AFailingDialogIsReportedAndGivesEmpty)
{
    FailingPrompter p;
    BrennaFunctions bf;
    // The error does not escape. Each call shows "Error: " plus the description and returns empty
    // text.
    EXPECT_EQ(bf.OpenFile("", "/", "T"), "");
    EXPECT_EQ(bf.ChooseFile("", "/", "T", "All Files (*.*)|*.*", true), "");
    EXPECT_EQ(p.messages, QStringList({"Error: The dialog could not be created",
                                       "Error: The dialog could not be created"}));
}

TEST(Dialogs, DialogObjectResultsAfterOkAndCancel)
{
    ScriptedPrompter p;
    p.answerFile("/d/b.txt").answerFile(QStringList()).answerFile(QStringList());
    CommonDialog d;
    // CommonDialog's FilterIndex starts at 1 while the request's starts at 0, so 2 here is sent as
    // 1.
    d.Filter = "Text (*.txt)|*.txt|All|*.*";
    d.FilterIndex = 2;
    d.flags = tv::cdlOFNFileMustExist;
    d.ShowOpen();
    EXPECT_EQ(p.asked.at(0).file.filterIndex, 1);
    EXPECT_EQ(d.Filename, "/d/b.txt");
    EXPECT_EQ(d.FileTitle, "b.txt");
    EXPECT_EQ(d.FilterIndex, 2);
    // After OK, Filter keeps only the chosen pair, with a NUL in place of the bar.
    EXPECT_EQ(d.Filter, QStringLiteral("All") + QChar(0) + "*.*");

    // The second answer is Cancel. It clears Filename, Filter and flags and sets FilterIndex to
    // -1.
    d.ShowOpen();
    EXPECT_EQ(d.Filename, "");
    EXPECT_EQ(d.Filter, "");
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(d.FilterIndex, -1);
    d.ShowSave();
    // A cancelled Save leaves FilterIndex at 0, where a cancelled Open left -1.
    EXPECT_EQ(d.FilterIndex, 0);
}

TEST(Dialogs, MultipleSelectionAndItsParsing)
{
    ScriptedPrompter p;
    p.answerFile(QStringList({"/in/a.csv", "/in/b.csv"}));
    CommonDialog d;
    // The multiselect flag turns ShowOpen into an OpenMany request. Filename then packs the folder
    // and the names, which ParseMultiFileName splits apart again.
    d.flags = tv::cdlOFNAllowMultiselect;
    d.ShowOpen();
    EXPECT_EQ(p.asked.at(0).file.kind, FileDialogKind::OpenMany);
    QString dir;
    QStringList files;
    CommonDialog::ParseMultiFileName(d.Filename, dir, files);
    EXPECT_EQ(dir, "/in");
    EXPECT_EQ(files, QStringList({"a.csv", "b.csv"}));

    // A single path splits at its last separator, and a bare name gives an empty folder.
    CommonDialog::ParseMultiFileName("/in/one.csv", dir, files);
    EXPECT_EQ(dir, "/in");
    EXPECT_EQ(files, QStringList({"one.csv"}));
    CommonDialog::ParseMultiFileName("bare.csv", dir, files);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(files, QStringList({"bare.csv"}));
}

TEST(Dialogs, ColourFontAndFolder)
{
    ScriptedPrompter p;
    // Each scripted colour and font is followed by a cancel, to show that Cancel leaves the
    // previous choice in place.
    p.answerColor(QColor(Qt::red)).answerColor(std::nullopt);
    p.answerFont(QFont("Liberation Mono", 12)).answerFont(std::nullopt);
    p.answerFile("/chosen");
    CommonDialog d;
    d.Color = QColor(Qt::blue);
    d.ShowColor();
    EXPECT_EQ(d.Color, QColor(Qt::red));
    d.ShowColor();
    EXPECT_EQ(d.Color, QColor(Qt::red)); // Cancel keeps it
    d.ShowFont();
    EXPECT_EQ(d.FontName(), "Liberation Mono");
    EXPECT_EQ(d.FontSize(), 12);
    d.ShowFont();
    EXPECT_EQ(d.FontSize(), 12);
    d.ShowFolder();
    EXPECT_EQ(d.Filename, "/chosen");
    EXPECT_EQ(p.asked.last().file.kind, FileDialogKind::Folder);

    // Slot 16 is not kept, so reading it gives an invalid colour; slot 3 stores and reads back.
    CommonDialog::setCustomColor(16, Qt::green);
    EXPECT_FALSE(CommonDialog::CustomColor(16).isValid());
    CommonDialog::setCustomColor(3, Qt::green);
    EXPECT_EQ(CommonDialog::CustomColor(3), QColor(Qt::green));
}
