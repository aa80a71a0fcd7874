// The utility object's state and the error report with its log.
#include "toolvane/brennafunctions.h"
#include "platform/runtime/error.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>


namespace {

// Tests the utility object's error report and some of its state. Each DisplayError call appends
// one entry to Error.Log in a fixed, byte-exact layout, shows the entry in a message box and
// returns the answer the tests expect. A fixed clock pins the time stamp, a scripted prompter
// records each box and supplies its answer, and scratch folders hold the log. Further cases cover
// an empty log, the default log folder, a folder that cannot be written, a link placed at the log
// path and two processes writing at once. The last tests check which program names count as the
// development environment and how a parent application hands over its title and folder.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An absent file reads as "<missing>", so it never equals an expected log, not even an empty
    // one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry begins with CR LF and ends without one. Labels and values are separated by tabs,
// with two tabs after the short labels, and a blank line comes before Location.
const QByteArray kFirst = "\r\nError #\t\t5\r\n"
                          "Description:\tInvalid procedure call or argument\r\n"
                          "Source:\t\tLevyhall\r\n"
                          "\r\n"
                          "Location:\t\tSub 'Toolbar1_ButtonClick' of Form 'frmParcels'\r\n"
                          "TimeStamp:\t12/12/2026 9:30:00 AM";
// A description spanning several lines is written as given, with its own CR LF.
const QByteArray kSecond = "\r\nError #\t\t3021\r\n"
                           "Description:\tNo current record.\r\nSecond line\r\n"
                           "Source:\t\tDAO.Recordset\r\n"
                           "\r\n"
                           "Location:\t\tProperty 'Caption' of Class Module 'cLogo'\r\n"
                           "TimeStamp:\t12/12/2026 2:05:09 PM";

TEST(ErrorReport, LogHoldsTheExactBytesOldestFirst)
{
    lh::test::FixedClock clock;
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir;
    BrennaFunctions bf;
    // The log lands in the scratch folder instead of the default folder.
    bf.setAppPath(dir.path());

    EXPECT_EQ(bf.DisplayError(lh::Error::invalidProcedureCall("Levyhall"),
                              "Sub 'Toolbar1_ButtonClick' of Form 'frmParcels'"),
              lh::vbOK);
    EXPECT_EQ(readAll(dir.path("Error.Log")), kFirst);

    // The clock is moved before the second report so that its time stamp is the one in kSecond.
    clock.set(lh::naive(QDate(2026, 12, 12), QTime(14, 5, 9)));
    bf.DisplayError(3021, "No current record.\r\nSecond line", "DAO.Recordset",
                    "Property 'Caption' of Class Module 'cLogo'");
    // The second entry follows the first directly, its leading CR LF being the only separator.
    EXPECT_EQ(readAll(dir.path("Error.Log")), kFirst + kSecond);

    // At midnight the time stamp still carries its time.
    clock.set(lh::naive(QDate(2026, 12, 13), QTime(0, 0, 0)));
    // ErrorEntry builds the entry text alone; midnight must show as 12 AM, not hour 0.
    EXPECT_TRUE(tv::BfCore::ErrorEntry(1, "d", "s", "l").endsWith("\r\nTimeStamp:\t12/13/2026 12:00:00 AM"));

    // The box shows the entry, information icon, OK; without an AppTitle
    // it is titled with the program's own title.
    ASSERT_EQ(prompter.asked.size(), 2);
    const lh::test::Asked& box = prompter.asked[0];
    EXPECT_EQ(box.title, "[" + lh::defaultTitle() + "] Program Error");
    EXPECT_NE(box.title, "[] Program Error");
    EXPECT_EQ(box.style, lh::vbInformation | lh::vbOKOnly);
    // The box shows the entry without the leading CR LF that it carries in the log.
    EXPECT_EQ(box.text.toUtf8(), kFirst.mid(2));
}

TEST(ErrorReport, AnswerIsOkUnlessAbortRetryIsAsked)
{
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir;
    BrennaFunctions bf;
    bf.setAppPath(dir.path());
    bf.AppTitle = "Gridwell";

    // The scripted Cancel is not returned: without the third argument the answer is always OK.
    prompter.answer(lh::vbCancel);
    EXPECT_EQ(bf.DisplayError(lh::Error::overflow(), "Sub 'A' of Module 'B'"), lh::vbOK);
    for (int button : {lh::vbAbort, lh::vbRetry, lh::vbIgnore}) {
        prompter.answer(button);
        // With the third argument set, the button pressed comes back unchanged.
        EXPECT_EQ(bf.DisplayError(lh::Error::overflow(), "Sub 'A' of Module 'B'", true), button);
        EXPECT_EQ(prompter.lastMessage()->style, lh::vbInformation | lh::vbAbortRetryIgnore);
        EXPECT_EQ(prompter.lastMessage()->title, "[Gridwell] Program Error");
    }
}

TEST(ErrorReport, EmptyExistingLogAndDefaultFolder)
{
    lh::test::FixedClock clock;
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir;
    BrennaFunctions bf;
    bf.setAppPath(dir.path());
    // An existing empty log still receives the entry with its leading CR LF.
    dir.write("Error.Log", QByteArray());
    bf.DisplayError(lh::Error::invalidProcedureCall("Levyhall"), "Sub 'Toolbar1_ButtonClick' of Form 'frmParcels'");
    EXPECT_EQ(readAll(dir.path("Error.Log")), kFirst);

    // Without AppPath the log goes to the per-user data folder of the system.
    BrennaFunctions plain;
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                             + "/Levyhall/Error.Log";
    EXPECT_EQ(plain.ErrorLogPath(), expected);
    // Any earlier log is removed, so only this entry is compared.
    QFile::remove(expected);
    plain.DisplayError(lh::Error::invalidProcedureCall("Levyhall"), "Sub 'Toolbar1_ButtonClick' of Form 'frmParcels'");
    EXPECT_EQ(readAll(expected), kFirst);
}

TEST(ErrorReport, UnwritableLogStillShowsTheBoxAndSaysSo)
{
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir;
    BrennaFunctions bf;
    // A folder that is not there, and a "folder" that is a file.
    for (const QString& folder : {dir.path("no such folder"), dir.write("plain.txt", "x")}) {
        bf.setAppPath(folder);
        int answer = 0;
        EXPECT_NO_THROW(answer = bf.DisplayError(lh::Error::fileNotFound("X"), "Sub 'A' of Module 'B'"));
        EXPECT_EQ(answer, lh::vbOK);
        ASSERT_NE(prompter.lastMessage(), nullptr);
        const QStringList lines = prompter.lastMessage()->text.split("\r\n");
        // The box holds the 6 entry lines plus a seventh line reporting the failed write.
        ASSERT_EQ(lines.size(), 7) << prompter.lastMessage()->text.toStdString();
        // fileNotFound carries error number 53.
        EXPECT_EQ(lines[0], "Error #\t\t53");
        EXPECT_TRUE(lines[6].startsWith("The error log could not be written")) << lines[6].toStdString();
    }
}

TEST(ErrorReport, ALinkPlantedAtTheLogIsNotWrittenThrough)
{
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir, elsewhere;
    BrennaFunctions bf;
    bf.setAppPath(dir.path());
    const QString victim = elsewhere.write("victim.txt", "keep");
    const QString missing = elsewhere.path("new.txt");
    for (const QString& target : {victim, missing}) {
        // The old log is removed so the link can be created at its path.
        QFile::remove(dir.path("Error.Log"));
        ASSERT_TRUE(QFile::link(target, dir.path("Error.Log")));
        bf.DisplayError(lh::Error::fileNotFound("X"), "Sub 'A' of Module 'B'");
        ASSERT_NE(prompter.lastMessage(), nullptr);
        EXPECT_TRUE(prompter.lastMessage()->text.contains("The error log could not be written")) << target.toStdString();
    }
    // Through either link, the existing target keeps its content and a missing target is not
    // created.
    EXPECT_EQ(readAll(victim), "keep");
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(ErrorReport, TwoProcessesReportingAtOnceKeepEveryEntry)
{
    lh::test::ScratchDir dir;
    const QString helper = lh::test::binDir() + "/tv_logwriter";
    const int perProcess = 40;
    QProcess a, b;
    // Each helper gets the log folder, the number of entries and a label for its descriptions.
    a.start(helper, {dir.path(), QString::number(perProcess), "alpha"});
    b.start(helper, {dir.path(), QString::number(perProcess), "beta"});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);

    const QString log = QString::fromUtf8(readAll(dir.path("Error.Log")));
    ASSERT_TRUE(log.startsWith("\r\nError #"));
    // After the first CR LF, splitting at each entry start must give exactly 80 parts, so no entry
    // was lost or merged with another.
    const QStringList entries = log.mid(2).split("\r\nError #");
    EXPECT_EQ(entries.size(), 2 * perProcess);
    for (int i = 1; i <= perProcess; ++i) {
        // Every numbered description of both processes appears whole.
        EXPECT_TRUE(log.contains(QString("Description:\talpha %1\r\n").arg(i))) << i;
        EXPECT_TRUE(log.contains(QString("Description:\tbeta %1\r\n").arg(i))) << i;
    }
}

TEST(UtilityObject, DevelopmentEnvironmentName)
{
    // Only the file name counts, in any letter case, after either kind of folder separator. A
    // missing or doubled digit, an extra leading letter or a trailing suffix each fail.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Program Files\\VB98\\VB6.EXE", true}, {"/opt/vb/vb5.exe", true}, {"Vb6.Exe", true},
        {"VB.EXE", false}, {"VB66.EXE", false}, {"XVB6.EXE", false}, {"VB6.EXE.bak", false},
        {"levyhall", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(tv::BfCore::IsDevEnvironmentName(path), expected) << path;
    BrennaFunctions bf;
    // A test binary is not the development environment.
    EXPECT_FALSE(bf.RunningAsVBP());
}

TEST(UtilityObject, ParentApplicationTakesTitleAndFolder)
{
    BrennaFunctions bf;
    EXPECT_TRUE(bf.AppTitle.isEmpty());
    EXPECT_TRUE(bf.AppPath().isEmpty());
    QObject other;
    // An object that is not the application is refused: the parent stays null and the title stays
    // empty.
    bf.setParentApplication(&other);
    EXPECT_EQ(bf.ParentApplication(), nullptr);
    EXPECT_TRUE(bf.AppTitle.isEmpty());

    // The application instance is adopted, and with it its name as AppTitle and its folder as
    // AppPath.
    bf.setParentApplication(QCoreApplication::instance());
    EXPECT_EQ(bf.ParentApplication(), QCoreApplication::instance());
    EXPECT_EQ(bf.AppTitle, QCoreApplication::applicationName());
    EXPECT_EQ(bf.AppPath(), QCoreApplication::applicationDirPath());
}

} // namespace
