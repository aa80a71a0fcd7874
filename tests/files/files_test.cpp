// Every file and folder the program makes, made by the program's own code
// as a clerk's work makes it, under the usual umask (022) beside a database
// the office keeps at 0660, in folders whose default access list names an
// outsider: who may read each. A row per MadeFile
// (platform/runtime/madefiles.h), the list the program's creation points
// name; a MadeFile without a row fails.

#include "levyhall/patchling/update.h"
#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/instance.h"
#include "levyhall/shell/upkeep/backup.h"
#include "levyhall/shell/upkeep/filecheck.h"
#include "levyhall/shell/upkeep/snapshot.h"
#include "levyhall/shell/upkeep/upkeep.h"
#include "levyhall/shell/rules/preferences.h"
#include "platform/db/connection.h"
#include "platform/db/sessions.h"
#include "platform/report/document.h"
#include "platform/report/previewwindow.h"
#include "platform/runtime/folderhandle.h"
#include "platform/runtime/madefiles.h"
#include "platform/sheet/sheet.h"
#include "platform/settings/settings.h"
#include "plugins/quillpress/quillpress.h"
#include "testsupport/fixedclock.h"
#include "testsupport/otheraccount.h"
#include "testsupport/pdftext.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "toolvane/brennafunctions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <functional>
#include <grp.h>
#include <map>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Made {
    QString path;
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
    bool folder = false;
};

Made madeAt(const QString& path)
{
    struct stat st {};
    Made m;
    m.path = path;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        m.mode = unsigned(st.st_mode & 07777);
        m.owner = unsigned(st.st_uid);
        m.group = unsigned(st.st_gid);
        m.folder = S_ISDIR(st.st_mode);
    }
    return m;
}

// setfacl's answer to `args`; false when it is not installed or refused.
bool setfacl(const QStringList& args)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("setfacl"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short report, printed as the clerk prints one to a PDF file (the print
// dialog's "Print to File") from its preview window.
bool printReportTo(const QString& path)
{
    lh::report::Document doc;
    doc.title = QStringLiteral("Unpaid Parcels");
    doc.blocks.append(lh::report::TextLine{QStringLiteral("01-001 Abbott")});
    lh::report::PreviewWindow window(doc);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const bool printed = window.PrintTo(&printer);
    EXPECT_EQ(printer.outputFileName(), path) << "the printer names the clerk's file again";
    return printed;
}

// A group the database may be given other than the user's own, when there
// is one the user may give (root: any; else a further group of the user's).
std::optional<gid_t> anotherGroup()
{
    if (::geteuid() == 0)
        return gid_t(65534) == ::getegid() ? gid_t(65533) : gid_t(65534);
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return std::nullopt;
}

class MadeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldMask_ = ::umask(022);
        for (const char* name : kEnvironment)
            oldEnvironment_.push_back(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qunsetenv("XDG_RUNTIME_DIR");
        // The per-user folders are made new under the scratch folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path("config")));
        lh::setSettingsRoot(home.path("config/Levyhall"));
        QDir().mkpath(home.path("config"));
        QFile dirs(home.path("config/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(home.path("Documents")).toUtf8());
        dirs.close();

        // The office's database: 0660, in a folder of the office group.
        QDir().mkpath(office.path("Backups"));
        ::chmod(QFile::encodeName(office.path()).constData(), 02770);
        ::chmod(QFile::encodeName(office.path("Backups")).constData(), 02770);
        dbPath = office.path("Levy.db");
        CreateBlankDatabase(dbPath).close();
        ASSERT_EQ(::chmod(QFile::encodeName(dbPath).constData(), 0660), 0);
        officeGroup = unsigned(::getegid());
        if (const std::optional<gid_t> g = anotherGroup();
            g && ::chown(QFile::encodeName(dbPath).constData(), uid_t(-1), *g) == 0)
            officeGroup = unsigned(*g);
    }
    void TearDown() override
    {
        ::umask(oldMask_);
        lh::setSettingsRoot(QString());
        for (size_t i = 0; i < std::size(kEnvironment); ++i) {
            if (oldEnvironment_[i])
                qputenv(kEnvironment[i], *oldEnvironment_[i]);
            else
                qunsetenv(kEnvironment[i]);
        }
    }

    lh::test::ScratchDir home, office;
    lh::test::ScriptedPrompter prompter;
    lh::test::FixedClock clock;
    QString dbPath;
    unsigned officeGroup = 0;

private:
    static constexpr const char* kEnvironment[] = {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    mode_t oldMask_ = 022;
    std::vector<std::optional<QByteArray>> oldEnvironment_;
};

} // namespace

TEST_F(MadeFiles, EachIsReadableOnlyByThoseWhoMayReadTheBooks)
{
    struct Row {
        unsigned mode;              // expected under umask 022, database 0660
        bool databasesGroup;        // it takes the database's group
        std::function<QString()> make; // makes it as the program does; its path
    };
    lh::db::Connection open; // the clerk's connection, for what lies beside the database while it is open
    // Each folder a file is made in hands on a default access list naming
    // an outsider; a file that kept it would be his to read whatever its
    // bits show.
    const bool acls = setfacl({QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:nobody:rwx"), home.path(),
                               office.path(), office.path("Backups")});
    if (!acls)
        std::fprintf(stderr, "setfacl is not installed or refused: the files are made without default access lists\n");
    const std::map<lh::MadeFile, Row> rows = {
        {lh::MadeFile::DataFolder, {0700, false, [] {
             BrennaFunctions bf;
             bf.DisplayError(5, QStringLiteral("a test"), QStringLiteral("Files"), QStringLiteral("Sub 'Made'"));
             return lh::UserDataFolder();
         }}},
        {lh::MadeFile::ErrorLog, {0600, false, [] { return BrennaFunctions().ErrorLogPath(); }}},
        {lh::MadeFile::BackupFolder, {0700, false, [] { return upkeep::defaultBackupFolder(QString()); }}},
        {lh::MadeFile::BackupArchive, {0640, true, [&] {
             lh::db::Connection db = lh::db::Connection::open(dbPath);
             SetPreference(QStringLiteral("BackupPath"), office.path("Backups"), db);
             return BackupDatabase(QStringLiteral("Levyhall"), db, office.path());
         }}},
        {lh::MadeFile::WorkFolderLock, {0600, false, [&] {
             static std::shared_ptr<upkeep::WorkFolder> work;
             work = upkeep::WorkFolder::make(office.path("Backups"), upkeep::backupWorkPrefix());
             return work->filePath(QStringLiteral(".lock"));
         }}},
        {lh::MadeFile::SettingsFolder, {0700, false, [] {
             lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Bank"), QStringLiteral("BankAccount"), QStringLiteral("0012-3456"));
             return lh::settingsRoot();
         }}},
        {lh::MadeFile::Settings, {0600, false, [] { return lh::settingsRoot() + QStringLiteral("/levyhall.ini"); }}},
        {lh::MadeFile::SettingsLock, {0600, false, [] { return lh::settingsRoot() + QStringLiteral("/levyhall.ini.lck"); }}},
        {lh::MadeFile::DocumentsFolder, {0700, false, [] {
             return QFileInfo(quillpress::NoPrinterPdfPath(QStringLiteral("01-001"), QStringLiteral("COUNTY"))).absolutePath();
         }}},
        {lh::MadeFile::BillPdf, {0600, false, [] {
             QFile pdf;
             return quillpress::CreateNoPrinterPdf(QStringLiteral("01-001"), QStringLiteral("COUNTY"), pdf);
         }}},
        {lh::MadeFile::RunRecord, {0660, true, [&] {
             DatabaseStart::Check(dbPath, ThisRun(), clock.now(), [](const QString&, const QStringList&) {});
             return RunFilePath(dbPath);
         }}},
        {lh::MadeFile::LockFile, {0660, true, [&] {
             open = lh::db::Connection::open(dbPath);
             return lh::db::lockFilePath(dbPath);
         }}},
        {lh::MadeFile::WorkMark, {0660, true, [&] {
             static std::unique_ptr<lh::db::WorkMark> mark;
             mark = std::make_unique<lh::db::WorkMark>(dbPath, QStringLiteral("-remittance"));
             return dbPath + QStringLiteral("-remittance");
         }}},
        {lh::MadeFile::Database, {0660, true, [&] {
             // Made in the office's folder, whose group the new file takes.
             ::chown(QFile::encodeName(office.path()).constData(), uid_t(-1), gid_t(officeGroup));
             const QString made = office.path("New.db");
             CreateBlankDatabase(made).close();
             return made;
         }}},
        {lh::MadeFile::Workbook, {0600, false, [&] {
             // Over a file the clerk chose to replace.
             const QString path = home.write("Parcels.xlsx", "an older export");
             ::chmod(QFile::encodeName(path).constData(), 0644);
             lh::sheet::Workbook wb;
             wb.addWorksheet(QStringLiteral("Parcels"))->setValue(1, 1, QStringLiteral("01-001"));
             wb.saveAs(path);
             return path;
         }}},
        {lh::MadeFile::ReportPdf, {0600, false, [&] {
             const QString path = home.path("Unpaid.pdf");
             EXPECT_TRUE(printReportTo(path));
             return path;
         }}},
        {lh::MadeFile::UpdateTemplate, {0644, false, [&] {
             const QString path = home.path("UpdateDB.mdb");
             EXPECT_TRUE(MakeUpdateDatabase(dbPath, path));
             return path;
         }}},
        {lh::MadeFile::PrivateWork, {0700, false, [&] {
             static std::unique_ptr<lh::PrivateWork> work;
             work = std::make_unique<lh::PrivateWork>();
             return QFileInfo(work->filePath(QStringLiteral("x"))).absolutePath();
         }}},
        {lh::MadeFile::TempFolder, {0700, false, [&] {
             qputenv("TMPDIR", QFile::encodeName(home.path()));
             return upkeep::makePrivateTempFolder(QStringLiteral("levyhall-mail-")).path();
         }}},
        {lh::MadeFile::TextFile, {0644, false, [&] {
             const QString path = home.path("Parcels.txt");
             BrennaFunctions().WriteFile(QStringLiteral("01-001 Abbott\n"), path);
             return path;
         }}},
        {lh::MadeFile::ProgramCopy, {0755, false, [&] {
             // The master's group may write it; the copy is its owner's to change.
             const QString master = home.write("master-levyhall", "#!/bin/sh\n");
             ::chmod(QFile::encodeName(master).constData(), 0775);
             const QString path = home.path("levyhall");
             EXPECT_TRUE(patchling::replaceProgram(master, path));
             return path;
         }}},
        {lh::MadeFile::InstanceLock, {0600, false, [] {
             static std::unique_ptr<SingleInstance> instance;
             instance = std::make_unique<SingleInstance>();
             EXPECT_TRUE(instance->tryAcquire());
             return instance->lockPath();
         }}},
    };

    // Every file the program makes has its row.
    for (const lh::MadeFile what : lh::kMadeFiles)
        EXPECT_TRUE(rows.count(what)) << "no row for " << lh::madeFileName(what).toStdString();
    EXPECT_TRUE(lh::madeFileName(lh::MadeFile(std::size(lh::kMadeFiles))).isEmpty()) << "a MadeFile missing from kMadeFiles";

    for (const auto& [what, row] : rows) {
        SCOPED_TRACE(lh::madeFileName(what).toStdString());
        const Made made = madeAt(row.make());
        EXPECT_EQ(made.mode, row.mode) << made.path.toStdString() << std::oct << " is 0" << made.mode << ", not 0" << row.mode;
        EXPECT_EQ(made.owner, unsigned(::geteuid())) << made.path.toStdString();
        if (row.databasesGroup) {
            EXPECT_EQ(made.group, officeGroup) << made.path.toStdString();
        }
        if (acls) {
            const std::optional<lh::FileFacts> facts = lh::fileFactsAt(made.path);
            EXPECT_TRUE(facts && !facts->extendedAcl) << made.path.toStdString() << " keeps an access list";
        }
    }

    // The per-user folders were made new by the rows above, each the
    // user's alone up from the scratch folder.
    for (const QString& folder : {home.path("data"), home.path("Documents"), home.path("config/Levyhall")})
        EXPECT_EQ(madeAt(folder).mode, 0700u) << folder.toStdString();
}

// A backup archive is never wider than the database, whatever its folder
// allows: a database only its owner reads gives an archive only its owner
// reads, in the user's own backup folder too.
TEST_F(MadeFiles, AnArchiveTakesTheDatabasesModeWhereverItGoes)
{
    ASSERT_EQ(::chmod(QFile::encodeName(dbPath).constData(), 0600), 0);
    lh::db::Connection db = lh::db::Connection::open(dbPath);
    SetPreference(QStringLiteral("BackupPath"), QString(), db);
    const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, office.path());
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_TRUE(archive.startsWith(upkeep::defaultBackupFolder(QString(), false))) << archive.toStdString();
    EXPECT_EQ(madeAt(archive).mode, 0600u);
    EXPECT_EQ(madeAt(QFileInfo(archive).absolutePath()).mode, 0700u);
}

// An archive takes the database's read bits and its group, and its owner's
// write alone, narrowed by the clerk's umask; a database with an extended
// ACL gives its archive the owner's bits only, so no one the ACL keeps out
// of the database reads its copy through the archive's group bits. A
// backup folder whose default ACL names an outsider hands him nothing: the
// archive carries no access list, and he cannot read it.
TEST_F(MadeFiles, AnArchivesModeFollowsTheDatabasesReadersAndTheUmask)
{
    struct Case {
        const char* what;
        unsigned database;
        mode_t umask;
        const char* acl;       // a setfacl entry given to the database, or none
        const char* folderAcl; // setfacl entries given to the backup folder, or none
        unsigned archive;
        bool databasesGroup;
    } cases[] = {
        {"the office's database", 0660, 022, nullptr, nullptr, 0640, true},
        {"a database others may read", 0664, 022, nullptr, nullptr, 0644, true},
        {"the office's database under umask 077", 0660, 077, nullptr, nullptr, 0600, true},
        {"a database only its owner reads", 0600, 022, nullptr, nullptr, 0600, true},
        {"a database with a named user in its ACL", 0660, 022, "u:nobody:r", nullptr, 0600, false},
        {"a backup folder whose default ACL names an outsider", 0660, 022, nullptr, "u:nobody:rx,d:u:nobody:rw", 0640, false},
    };
    const bool haveAcl = !QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.acl || c.folderAcl) && !haveAcl) {
            std::fprintf(stderr, "skipped (setfacl is not installed): %s\n", c.what);
            continue;
        }
        ASSERT_EQ(::chmod(QFile::encodeName(dbPath).constData(), c.database), 0);
        if (c.acl) {
            ASSERT_TRUE(setfacl({QStringLiteral("-m"), QString::fromLatin1(c.acl), dbPath}));
        }
        if (c.folderAcl) {
            // He is outside the database's group (the user's own here), may
            // pass the office's folder and read the backup folder.
            ASSERT_EQ(::chown(QFile::encodeName(dbPath).constData(), uid_t(-1), ::getegid()), 0);
            ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:nobody:x"), home.path(), office.path()}));
            ASSERT_TRUE(setfacl({QStringLiteral("-m"), QString::fromLatin1(c.folderAcl), office.path("Backups")}));
        }
        const mode_t old = ::umask(c.umask);
        lh::db::Connection db = lh::db::Connection::open(dbPath);
        SetPreference(QStringLiteral("BackupPath"), office.path("Backups"), db);
        SetPreference(QStringLiteral("LastBackup"), QStringLiteral("1/1/2000"), db);
        const QString archive = BackupDatabase(QStringLiteral("Levyhall"), db, office.path());
        ::umask(old);
        ASSERT_FALSE(archive.isEmpty());
        const Made made = madeAt(archive);
        EXPECT_EQ(made.mode, c.archive) << std::oct << made.mode;
        if (c.databasesGroup) {
            EXPECT_EQ(made.group, officeGroup);
        }
        EXPECT_FALSE(lh::fileFactsAt(archive)->extendedAcl);
        if (c.folderAcl && lh::test::anotherAccountIsReal()) {
            // He reaches the folder: only the archive's own access list keeps him out.
            EXPECT_EQ(lh::test::asAnotherAccount(QStringLiteral("ls \"$1\" > /dev/null"), {office.path("Backups")}), 0);
            EXPECT_FALSE(lh::test::anotherAccountReads(archive)) << "the outsider reads the books";
        }
        db.close();
        QFile::remove(archive);
        if (c.acl)
            setfacl({QStringLiteral("-b"), dbPath});
        if (c.folderAcl) {
            setfacl({QStringLiteral("-b"), home.path(), office.path(), office.path("Backups")});
            ::chown(QFile::encodeName(dbPath).constData(), uid_t(-1), gid_t(officeGroup));
        }
    }
}

// What lies beside the database (the lock file, the run record, a print
// mark) is read by those who may read the database, as the office names
// them: the database's bits, group and access list, and no entry the
// database's folder hands on to anyone else.
TEST_F(MadeFiles, WhatLiesBesideTheDatabaseTakesTheDatabasesAccessListAndNoOther)
{
    if (!setfacl({QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:daemon:rw"), office.path()}))
        GTEST_SKIP() << "setfacl is not installed or refused";
    for (const bool databaseAcl : {false, true}) {
        SCOPED_TRACE(databaseAcl ? "a database with a named user in its ACL" : "a database of bits alone");
        if (databaseAcl) {
            ASSERT_TRUE(setfacl({QStringLiteral("-m"), QStringLiteral("u:nobody:rw"), dbPath}));
        }
        const std::optional<lh::FileFacts> database = lh::fileFactsAt(dbPath);
        ASSERT_TRUE(database && database->extendedAcl == databaseAcl);
        lh::db::Connection db = lh::db::Connection::open(dbPath);
        const lh::db::WorkMark mark(dbPath, QStringLiteral("-remittance"));
        for (const QString& beside : {lh::db::lockFilePath(dbPath), dbPath + QStringLiteral("-remittance")}) {
            const std::optional<lh::FileFacts> made = lh::fileFactsAt(beside);
            ASSERT_TRUE(made) << beside.toStdString();
            EXPECT_EQ(made->accessAcl, database->accessAcl) << beside.toStdString();
            EXPECT_EQ(made->mode & 0777, database->mode & 0666) << beside.toStdString();
            EXPECT_EQ(made->group, officeGroup) << beside.toStdString();
        }
        QFile::remove(dbPath + QStringLiteral("-remittance")); // a mark stays once made
    }
}

// A report the clerk prints to a PDF file, at a name where another account
// put a link to the clerk's own letter: the link is replaced by the report,
// the clerk's alone; the letter is untouched.
TEST_F(MadeFiles, AReportPrintedToAFileReplacesALinkAtItsNameAndNeverWritesThroughIt)
{
    const QString letter = home.write("letter.txt", "the clerk's letter");
    ::chmod(QFile::encodeName(letter).constData(), 0600);
    QDir().mkpath(home.path("share"));
    ::chmod(QFile::encodeName(home.path("share")).constData(), 0777);
    const QString pdf = home.path("share/Unpaid.pdf");
    ASSERT_TRUE(QFile::link(letter, pdf));

    ASSERT_TRUE(printReportTo(pdf));
    EXPECT_EQ(contentsOf(letter), "the clerk's letter");
    EXPECT_FALSE(QFileInfo(pdf).isSymLink());
    EXPECT_EQ(madeAt(pdf).mode, 0600u);
    const QStringList pages = lh::test::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(lh::test::linesWith(pages[0], {QStringLiteral("01-001 Abbott")}).size(), 1);
    EXPECT_EQ(QDir(home.path("share")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Unpaid.pdf")});
}

// An export saved into a folder where another account may rename entries
// (mode 0777, no sticky bit): whatever he does to the new file's name
// between its making and its writing, the rows never land in a file of his
// or through his link, the clerk's older export and letter stay as they
// were, and the save is refused saying what was found. A link he put at
// the export's own name is replaced, never followed.
TEST_F(MadeFiles, AnotherAccountsChangesAtAnExportsNameStopTheExportAndLeakNothing)
{
    if (!lh::test::anotherAccountIsReal())
        std::fprintf(stderr, "Not root: this user stands in for the other account.\n");
    ::chmod(QFile::encodeName(home.path()).constData(), 0711);
    const QString letter = home.write("letter.txt", "the clerk's letter");
    ::chmod(QFile::encodeName(letter).constData(), 0666);
    const QString share = home.path("share");
    QDir().mkpath(share);
    ::chmod(QFile::encodeName(share).constData(), 0777);
    const QString exported = home.path("share/Parcels.xlsx");
    struct Case {
        const char* what;
        const char* command; // as the other account: the new file's path, the letter, the export's path
        bool refused;
        const char* left; // what lies at the new file's name afterwards, his: bytes, "->" a link
    } cases[] = {
        {"the new file moved aside and a link to the clerk's letter put at its name",
         "mv \"$1\" \"$1.his\" && ln -s \"$2\" \"$1\"", true, "->"},
        {"the new file moved aside and his own file put at its name", "mv \"$1\" \"$1.his\" && printf 'his' > \"$1\"",
         true, "his"},
        {"a link to the clerk's letter put at the export's own name", "rm -f \"$3\" && ln -s \"$2\" \"$3\"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        home.write("share/Parcels.xlsx", "an older export");
        lh::sheet::Workbook wb;
        wb.addWorksheet(QStringLiteral("Parcels"))->setValue(1, 1, QStringLiteral("01-001 Abbott"));
        QString partial;
        auto change = [&](const QString& name) {
            partial = QDir(share).filePath(name);
            EXPECT_EQ(lh::test::asAnotherAccount(QString::fromLatin1(c.command), {partial, letter, exported}), 0);
        };
        try {
            wb.saveAs(exported, change);
            EXPECT_FALSE(c.refused) << "the export said it was saved";
        } catch (const lh::Error& e) {
            EXPECT_TRUE(c.refused) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("changed by someone else"))) << e.description().toStdString();
        }
        EXPECT_EQ(contentsOf(letter), "the clerk's letter");
        if (c.refused) {
            EXPECT_EQ(contentsOf(exported), "an older export");
            // Nothing of the rows in the file he moved aside, and what he
            // put at the new file's name is as he left it.
            EXPECT_EQ(contentsOf(partial + QStringLiteral(".his")), QByteArray());
            if (QByteArray(c.left) == "->") {
                EXPECT_TRUE(QFileInfo(partial).isSymLink());
            } else {
                EXPECT_EQ(contentsOf(partial), c.left);
            }
        } else {
            EXPECT_FALSE(QFileInfo(exported).isSymLink());
            EXPECT_EQ(madeAt(exported).mode, 0600u);
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-q"), exported});
            EXPECT_TRUE(unzip.waitForFinished(30000) && unzip.exitCode() == 0);
        }
        for (const QString& name : QDir(share).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(QDir(share).filePath(name));
    }
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
}

// Folders an older release made wider are narrowed: the per-user data
// folder, its backups and the settings' folder, and the settings file and
// the error log in them; a folder that is not the program's (the user's
// documents) is left as it is.
TEST_F(MadeFiles, WhatAnOlderReleaseLeftWiderIsNarrowed)
{
    const QString data = lh::UserDataFolder();
    QDir().mkpath(data + QStringLiteral("/Backups"));
    QDir().mkpath(lh::settingsRoot());
    QDir().mkpath(home.path("Documents"));
    for (const QString& f : {data, data + QStringLiteral("/Backups"), lh::settingsRoot(), home.path("Documents")})
        ::chmod(QFile::encodeName(f).constData(), 0755);
    QFile ini(lh::settingsRoot() + QStringLiteral("/levyhall.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Bank]\nBankName=First County Bank\n");
    ini.close();
    ::chmod(QFile::encodeName(ini.fileName()).constData(), 0644);
    QFile log(data + QStringLiteral("/Error.Log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    ::chmod(QFile::encodeName(log.fileName()).constData(), 0644);

    lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Bank"), QStringLiteral("BankAccount"), QStringLiteral("0012-3456"));
    BrennaFunctions().DisplayError(5, QStringLiteral("a test"), QStringLiteral("Files"), QStringLiteral("Sub 'Made'"));
    upkeep::defaultBackupFolder(QString());
    quillpress::NoPrinterPdfPath(QStringLiteral("01-001"), QStringLiteral("COUNTY"));

    EXPECT_EQ(madeAt(data).mode, 0700u);
    EXPECT_EQ(madeAt(data + QStringLiteral("/Backups")).mode, 0700u);
    EXPECT_EQ(madeAt(lh::settingsRoot()).mode, 0700u);
    EXPECT_EQ(madeAt(ini.fileName()).mode, 0600u);
    EXPECT_EQ(lh::test::storedSetting(QStringLiteral("Levyhall"), QStringLiteral("Bank"), QStringLiteral("BankName")),
              QStringLiteral("First County Bank"));
    EXPECT_EQ(madeAt(log.fileName()).mode, 0600u);
    EXPECT_EQ(madeAt(home.path("Documents")).mode, 0755u);
}

// The journal the engine writes beside the database takes the writer's
// group unless the database's folder has the setgid bit: start-up says so
// when that group is not the database's.
TEST_F(MadeFiles, TheStartSaysWhenTheJournalWouldTakeAnotherGroup)
{
    if (officeGroup == unsigned(::getegid()))
        GTEST_SKIP() << "the database cannot be given a group other than the user's own here";
    const QByteArray folder = QFile::encodeName(office.path());
    ASSERT_EQ(::chmod(folder.constData(), 02770), 0);
    EXPECT_EQ(lh::JournalGroupText(dbPath), QString()) << "the folder hands its group on";
    ASSERT_EQ(::chmod(folder.constData(), 0770), 0);
    const QString text = lh::JournalGroupText(dbPath);
    EXPECT_TRUE(text.contains(office.path()) && text.contains(QStringLiteral("setgid"))) << text.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(dbPath).constData(), uid_t(-1), ::getegid()), 0);
    EXPECT_EQ(lh::JournalGroupText(dbPath), QString()) << "the database has the user's own group";
}

// Every mode an older release or the clerk may have left on the program's
// per-user folders, with any group or other bit: narrowed to the user's
// alone by the next use of each.
TEST_F(MadeFiles, EachWideModeOfAPerUserFolderIsNarrowed)
{
    const QString data = lh::UserDataFolder();
    const QString backups = data + QStringLiteral("/Backups");
    const struct {
        QString folder;
        std::function<void()> use;
    } folders[] = {
        {data, [] { lh::MakeFolder(lh::MadeFile::DataFolder, lh::UserDataFolder()); }},
        {backups, [] { upkeep::defaultBackupFolder(QString()); }},
        {lh::settingsRoot(), [] {
             lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Bank"), QStringLiteral("BankName"), QStringLiteral("x"));
         }},
    };
    for (const unsigned mode : {0755u, 0705u, 0750u, 0701u, 0770u, 0707u, 0711u, 0702u, 0720u, 0777u}) {
        for (const auto& f : folders) {
            SCOPED_TRACE(f.folder.toStdString());
            QDir().mkpath(f.folder);
            ASSERT_EQ(::chmod(QFile::encodeName(f.folder).constData(), mode), 0);
            f.use();
            EXPECT_EQ(madeAt(f.folder).mode, 0700u) << std::oct << "left 0" << mode;
        }
    }
}

// Without a runtime folder of the user's own, the one-instance lock lies
// in the user's own data folder under the user's own name: a file another
// user planted in the shared temporary folder, or at the lock's own name,
// does not keep the clerk's program from starting.
TEST_F(MadeFiles, APlantedInstanceLockDoesNotKeepTheClerkFromStarting)
{
    // The shared temporary folder holds someone's file at the names the
    // lock once had.
    lh::test::ScratchDir shared;
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    for (const char* name : {"Levyhall.instance.lock", "runtime-root"})
        shared.write(QString::fromLatin1(name), "12345\nother\n");
    // A runtime folder others may write is not the user's own.
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));

    SingleInstance probe;
    const QString folder = QFileInfo(probe.lockPath()).absolutePath();
    EXPECT_EQ(folder, lh::UserDataFolder());
    EXPECT_TRUE(QFileInfo(probe.lockPath()).fileName().contains(QString::number(::geteuid())));
    const Made there = madeAt(folder);
    EXPECT_EQ(there.owner, unsigned(::geteuid()));
    EXPECT_EQ(there.mode & 077, 0u);

    // A file at the lock's own name that is not the user's lock (one that
    // cannot be opened; as root, another user's): put aside.
    QFile planted(probe.lockPath());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("12345\nother\n");
    planted.close();
    ::chmod(QFile::encodeName(probe.lockPath()).constData(), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(probe.lockPath()).constData(), 65534, 65534), 0);
    }
    SingleInstance clerk;
    EXPECT_TRUE(clerk.tryAcquire());
    EXPECT_EQ(madeAt(clerk.lockPath()).owner, unsigned(::geteuid()));
    SingleInstance second;
    EXPECT_FALSE(second.tryAcquire()) << "one instance still";
}
