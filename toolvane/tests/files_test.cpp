// Files, paths, machine names and processes.
#include "toolvane/brennafunctions.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"
#include "testsupport/errors.h"
#include "testsupport/scriptedprompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as "<missing>", so it fails comparisons visibly instead of
// matching an empty expectation.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The echo program's output is split on NUL into one entry per argument. The empty piece after the
// final NUL is dropped.
QStringList echoed(const QString& path)
{
    const QByteArray bytes = bytesOf(path);
    QStringList args;
    for (const QByteArray& part : bytes.split('\0'))
        args << QString::fromUtf8(part);
    args.removeLast(); // after the last NUL
    return args;
}

TEST(FilesPaths, SPathAndToUNC)
{
    BrennaFunctions bf;
    // sPath adds one trailing slash at most, and empty text becomes the root.
    EXPECT_EQ(bf.sPath(""), "/");
    EXPECT_EQ(bf.sPath("/srv/tax/"), "/srv/tax/");
    EXPECT_EQ(bf.sPath("/srv/tax"), "/srv/tax/");
    // Local paths and double-slash share paths both come back unchanged.
    EXPECT_EQ(bf.ToUNC("/mnt/office/Tax"), "/mnt/office/Tax");
    EXPECT_EQ(bf.ToUNC("//server/share/Tax"), "//server/share/Tax");
}

TEST(FilesReadWrite, WholeFilesAsTheyStand)
{
    BrennaFunctions bf;
    lh::test::ScratchDir dir;
    // An empty name gives empty text without error, while a missing file or a folder raises 53.
    EXPECT_EQ(bf.ReadFile(""), "");
    EXPECT_EQ(lh::test::errorNumber([&] { bf.ReadFile(dir.path("missing.txt")); }), 53);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.ReadFile(dir.path()); }), 53);
    EXPECT_EQ(bf.ReadFile(dir.write("empty.txt", "")), "");

    const QString bin = dir.write("bytes.bin", QByteArray("A\0B", 3));
    // With true the bytes come back one per character: the NUL stays, 0x80 reads as € and 0xFF as
    // ÿ.
    const QString three = bf.ReadFile(bin, true);
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1], QChar(u'\0'));
    EXPECT_EQ(bf.ReadFile(dir.write("high.bin", "\x80\xff"), true), QString::fromUtf8("€ÿ"));

    // Line ends and a missing final line end stay as they are.
    const QString text = QString::fromUtf8("a\r\nb\nc€ łódź");
    // Text is written as UTF-8 byte for byte, with no line-end conversion.
    bf.WriteFile(text, dir.path("t.txt"));
    EXPECT_EQ(bf.ReadFile(dir.path("t.txt")), text);
    EXPECT_EQ(bytesOf(dir.path("t.txt")), text.toUtf8());
    // A file written by the older Windows programs (Windows-1252) still reads.
    EXPECT_EQ(bf.ReadFile(dir.write("old.csv", "caf\xe9,\x80" "5")), QString::fromUtf8("café,€5"));
}

TEST(FilesReadWrite, WriteReplacesThroughATemporaryFile)
{
    BrennaFunctions bf;
    lh::test::ScratchDir dir;
    // The target starts longer than the new text and read-only. The write must still replace it,
    // truncate it to three bytes and leave it writable, and no temporary file may remain.
    const QString target = dir.write("ro.txt", "old content, longer than the new");
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    bf.WriteFile("abc", target);
    EXPECT_EQ(bytesOf(target), "abc");
    EXPECT_EQ(QFileInfo(target).size(), 3);
    EXPECT_TRUE(QFileInfo(target).isWritable());
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ro.txt"});

    // Rights the file had stay (group write on a shared folder).
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // The replacement keeps the old file's rights: group write stays, and read for others is not
    // added.
    bf.WriteFile("abcd", target);
    EXPECT_TRUE(QFileInfo(target).permissions() & QFile::WriteGroup);
    EXPECT_FALSE(QFileInfo(target).permissions() & QFile::ReadOther);

    // Empty text still writes a file, which then reads back empty.
    bf.WriteFile("", target);
    EXPECT_EQ(bf.ReadFile(target), "");

    // A link at the name is replaced, never written through.
    const QString elsewhere = dir.write("elsewhere.txt", "kept");
    const QString linked = dir.path("linked.txt");
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    // The link itself is replaced by a plain file, so the file it pointed to still holds "kept".
    bf.WriteFile("new", linked);
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(bytesOf(linked), "new");
    EXPECT_EQ(bytesOf(elsewhere), "kept");
    // A missing folder in the path raises 76, and a folder as the target raises 70.
    EXPECT_EQ(lh::test::errorNumber([&] { bf.WriteFile("x", dir.path("no/such/folder/f.txt")); }), 76);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.WriteFile("x", dir.path()); }), 70);
}

TEST(FilesExist, OnlyVisibleFiles)
{
    // Only visible regular files count, and names match with case. * and ? act as wildcards, but a
    // pattern that matches only a folder still answers false.
    BrennaFunctions bf;
    lh::test::ScratchDir dir;
    dir.write("Tax.db", "x");
    dir.write(".hidden", "x");
    QDir(dir.path()).mkdir("folder");
    EXPECT_TRUE(bf.FileExists(dir.path("Tax.db")));
    EXPECT_FALSE(bf.FileExists(dir.path("tax.DB")));
    EXPECT_FALSE(bf.FileExists(dir.path(".hidden")));
    EXPECT_FALSE(bf.FileExists(dir.path("folder")));
    EXPECT_FALSE(bf.FileExists(dir.path("missing")));
    EXPECT_FALSE(bf.FileExists(""));
    EXPECT_TRUE(bf.FileExists(dir.path("*.db")));
    EXPECT_TRUE(bf.FileExists(dir.path("Ta?.db")));
    EXPECT_FALSE(bf.FileExists(dir.path("*.mdb")));
    EXPECT_FALSE(bf.FileExists(dir.path("fold*")));
}

class ViewFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Swaps the desktop opener for one that records each URL and reports success, so ViewFile
        // launches nothing during the tests.
        tv::setFileOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // An empty function restores the default opener, so later tests are unaffected.
    void TearDown() override { tv::setFileOpener({}); }
    QList<QUrl> opened;
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir dir;
    BrennaFunctions bf;
};

TEST_F(ViewFileTest, OpensDocumentsAndFoldersThroughTheDesktop)
{
    const QString doc = dir.write("Report 1.txt", "x");
    // A document and a folder both reach the opener as local-file URLs, and no message is shown.
    bf.ViewFile(doc);
    bf.ViewFile(dir.path());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(doc));
    EXPECT_EQ(opened[1].toLocalFile(), dir.path());
    EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(ViewFileTest, MissingFilesAndProgramsAreNotOpened)
{
    bf.ViewFile(dir.path("gone.txt"));
    ASSERT_EQ(prompter.asked.size(), 1);
    // The message puts a carriage return before "Does not exist!" and uses the critical style.
    EXPECT_EQ(prompter.asked[0].text, "File:" + dir.path("gone.txt") + "\rDoes not exist!");
    EXPECT_EQ(prompter.asked[0].style, lh::vbCritical);

    // An executable script, a .desktop entry, an .EXE name and a real program are each refused
    // with a message. That makes five messages with the missing file, and none reaches the opener,
    // so the touch commands never run.
    const QString script = dir.write("run.sh", "#!/bin/sh\ntouch pwned\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bf.ViewFile(script);
    bf.ViewFile(dir.write("app.desktop", "[Desktop Entry]\nExec=touch pwned\n"));
    bf.ViewFile(dir.write("setup.EXE", "MZ"));
    const QString program = dir.path("tool");
    QFile::copy(lh::test::binDir() + "/tv_argecho", program);
    bf.ViewFile(program);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(prompter.asked.size(), 5);
    EXPECT_EQ(prompter.asked[2].style, lh::vbCritical);

    // A document that carries the execute right (as on a mounted share) opens.
    const QString pdf = dir.write("Bill.pdf", "%PDF-1.4\n");
    // The execute right alone does not get a document refused: the PDF still opens.
    QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    bf.ViewFile(pdf);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
}

TEST(FilesProcesses, ArgumentsReachTheProgramLiterally)
{
    BrennaFunctions bf;
    lh::test::ScratchDir dir;
    const QString echo = lh::test::binDir() + "/tv_argecho";
    const QString out = dir.path("args.bin");
    const QString marker = dir.path("pwned");
    // Each argument holds shell syntax. If a shell ever read them, the marker file would appear.
    const QStringList args = {"a;b", "$(touch " + marker + ")", "`touch " + marker + "`", "x > y", "'q' \"r\""};

    // In the list form the first argument is the echo program's output file, and the rest must
    // arrive unchanged.
    bf.ShellAndWait(echo, QStringList{out} + args);
    EXPECT_EQ(echoed(out), args);

    // The command-line form splits on its double quotes only.
    QFile::remove(out);
    // The single-string form splits only on double quotes, so the semicolon and the $(...) inside
    // quotes arrive literally.
    bf.ShellAndWait("\"" + echo + "\" \"" + out + "\" \"a;b\" \"$(touch " + marker + ")\"", tv::SW_NORMAL, true);
    EXPECT_EQ(echoed(out), (QStringList{"a;b", "$(touch " + marker + ")"}));
    EXPECT_FALSE(QFileInfo::exists(marker));

    // A missing program and an empty command both raise 53.
    EXPECT_EQ(lh::test::errorNumber([&] { bf.ShellAndWait(dir.path("no-such-program")); }), 53);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.ShellAndWait(""); }), 53);
}

TEST(FilesProcesses, WaitingWithEventsLetsTheCallerRun)
{
    BrennaFunctions bf;
    int ticks = 0;
    // The 20 ms timer counts event-loop turns. Waiting with true lets a 0.4 s sleep see at least
    // two ticks, while waiting with false blocks the loop, so no tick arrives.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    bf.ShellAndWait("sleep", {"0.4"}, tv::SW_NORMAL, true);
    EXPECT_GE(ticks, 2);
    const int before = ticks;
    bf.ShellAndWait("sleep", {"0.2"}, tv::SW_NORMAL, false);
    EXPECT_EQ(ticks, before);
}

TEST(FilesProcesses, ProcessListsAndIdentity)
{
    BrennaFunctions bf;
    // The test binary is a process known to be running. It is looked up by base name, in upper
    // case, and by full path.
    const QString self = QCoreApplication::applicationFilePath();
    const QString base = QFileInfo(self).fileName();
    EXPECT_FALSE(bf.IsProcessRunning(""));
    EXPECT_TRUE(bf.IsProcessRunning(base));
    EXPECT_TRUE(bf.IsProcessRunning(base.toUpper()));
    EXPECT_TRUE(bf.IsProcessRunning(self));
    EXPECT_FALSE(bf.IsProcessRunning("no-such-program-xyz"));
    // Names are joined with CRLF, true lists full paths, and the list has no empty first entry.
    EXPECT_TRUE(bf.ListProcesses().split("\r\n").contains(base));
    EXPECT_TRUE(bf.ListProcesses(true).split("\r\n").contains(self));
    EXPECT_FALSE(bf.ListProcesses().startsWith("\r\n"));

    EXPECT_EQ(bf.GetPID(), QCoreApplication::applicationPid());
    EXPECT_EQ(bf.GetCompName(), QSysInfo::machineHostName());
    EXPECT_FALSE(bf.GetLogonUser().isEmpty());
    // The system path comes back as a string variant.
    EXPECT_EQ(bf.GetSystemPath().typeId(), QMetaType::QString);
    // Back to normal needs the right to lower a process's niceness, which a
    // run under `nice` as an ordinary user lacks: it then keeps the class
    // it had (below normal, or idle at 19).
    errno = 0;
    const int niceBefore = ::getpriority(PRIO_PROCESS, 0);
    struct rlimit lowest {};
    // Lowering to normal is possible at niceness 0 or below, as root, or when the soft RLIMIT_NICE
    // value r gives a floor of 20 - r that reaches 0.
    const bool mayLower = niceBefore <= 0 || ::geteuid() == 0 ||
                          (::getrlimit(RLIMIT_NICE, &lowest) == 0 && 20 - qint64(lowest.rlim_cur) <= 0);
    bf.SetAppPriority(tv::ppNormal);
    // With pid 0 the call reports the class the process actually holds after the change.
    EXPECT_EQ(tv::SetProcessPriority(0, tv::ppNormal),
              mayLower ? tv::ppNormal : niceBefore >= 19 ? tv::ppIdle : tv::ppBelownormal)
        << "niceness before: " << niceBefore;
}

TEST(FilesDialogs, BrowseForFolderAsksThePrompter)
{
    BrennaFunctions bf;
    lh::test::ScriptedPrompter prompter;
    prompter.answerFile("/srv/tax");
    // The request is a Folder dialog with the given title and start folder. An empty answer list,
    // Cancel, gives empty text.
    EXPECT_EQ(bf.BrowseForFolder(nullptr, "Choose Run Path", "/srv"), "/srv/tax");
    ASSERT_EQ(prompter.asked.size(), 1);
    EXPECT_EQ(prompter.asked[0].file.kind, lh::FileDialogKind::Folder);
    EXPECT_EQ(prompter.asked[0].file.title, "Choose Run Path");
    EXPECT_EQ(prompter.asked[0].file.initialDir, "/srv");
    prompter.answerFile(QStringList{});
    EXPECT_EQ(bf.BrowseForFolder(nullptr, "Choose Run Path", "/srv"), "");
}

} // namespace
