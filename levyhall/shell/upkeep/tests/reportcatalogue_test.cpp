// The report catalogue file and its import into ReportTypes and Reports.

#include "levyhall/shell/upkeep/reportcatalogue.h"
#include "levyhall/shell/rules/preferences.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/runtime/variant.h"
#include "testsupport/scratch.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <unistd.h>

using lh::db::Connection;

namespace {

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override { db = CreateBlankDatabase(dir.path(QStringLiteral("Levy.mdb"))); }

    void import(const QByteArray& text)
    {
        ImportReportDefinitions(dir.write(QStringLiteral("ReportsDef.txt"), text), db.path());
    }
    // Title | type | description | file | level | db location | form | print, in ID order.
    QStringList reports()
    {
        QStringList out;
        for (const auto& r : db.rows("Select r.Title, t.Type, r.Description, r.FileLocation, r.SecurityLevel, r.DBLocation, r.ParamFormName, "
                 "r.AllowPrinting From Reports r Left Join ReportTypes t On t.ID = r.ReportTypeID Order By r.ID")) {
            QStringList v;
            for (const QVariant& x : r.values())
                v << (lh::IsNull(x) ? QStringLiteral("<null>") : x.toString());
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }

    lh::test::ScratchDir dir;
    Connection db;
};

} // namespace

TEST_F(Catalogue, SameTitleIsNumberedUnlessReplacing)
{
    const QByteArray block = "START\r\nTYPE=Monthly\r\nNAME=Totals\r\nFILE=totals.rpt\r\nEND\r\n";
    import(block);
    import(block);
    EXPECT_EQ(reports(), (QStringList{QStringLiteral("Totals|Monthly||totals.rpt||||false"),
                                      QStringLiteral("Totals(1)|Monthly||totals.rpt||||false")}));
    EXPECT_EQ(db.value("Select Count(*) From ReportTypes").toInt(), 1);
    const auto type = db.row("Select * From ReportTypes");
    EXPECT_EQ(type->value(QStringLiteral("Description")).toString(), QString());
    EXPECT_TRUE(type->value(QStringLiteral("Treeexpanded")).toBool());

    // Replace mode updates the title that exists; level, printing and the
    // parameter form stay as they were.
    import("REPLACE\r\nSTART\r\nTYPE=Yearly\r\nNAME=Totals\r\nFILE=new.rpt\r\nLEVEL=9\r\nPRINT=True\r\n"
           "DB LOCATION=other.mdb\r\nPARAMETER FORM=frmAsk\r\nEND\r\n");
    EXPECT_EQ(reports(), (QStringList{QStringLiteral("Totals|Yearly||new.rpt||other.mdb||false"),
                                      QStringLiteral("Totals(1)|Monthly||totals.rpt||||false")}));
}

TEST_F(Catalogue, GrammarOfLinesAndCarriedValues)
{
    import("' a comment\r\n"
           "! another\r\n"
           "\r\n"
           "TYPE=Outside\r\n"                 // outside a block: ignored
           "  START  \r\n"
           "TYPE=\tDaily\r\n"                 // a tab vanishes
           "NAME=Cash\r\n"
           "LEVEL=2\r\n"
           "PRINT=-1\r\n"
           "DB LOCATION=cash.mdb\r\n"
           "PARAMETER FORM=frmDates\r\n"
           "DESCRIPTION=First|Second\r\n"
           "LOCATION=cash.rpt=old\r\n"        // all after the first '=', a second one included
           "END\r\n"
           "START\r\n"
           "TYPE=Daily\r\n"
           "NAME = Ignored\r\n"               // blanks around '=': not a key
           "NAME=Checks\r\n"
           "END\r\n"
           "START\r\n"
           "NAME=No type, never stored\r\n"
           "END\r\n"
           "NO REPLACE\r\n"
           "START\r\n"
           "TYPE=Daily\r\n"
           "NAME=Checks\r\n"
           "PRINT=false\r\n"
           "END\r\n"
           "START\r\n"
           "TYPE=Daily\r\n"
           "NAME=Unfinished\r\n");
    EXPECT_EQ(reports(), (QStringList{
                             QStringLiteral("Cash|Daily|First\r\nSecond|cash.rpt=old|2|cash.mdb|frmDates|true"),
                             QStringLiteral("Checks|Daily|||2|cash.mdb|frmDates|true"),
                             QStringLiteral("Checks(1)|Daily|||2|cash.mdb|frmDates|false"),
                         }));
}

TEST_F(Catalogue, QuotesInValuesAreData)
{
    const QByteArray block = "START\r\nTYPE=Collector's\r\nNAME=O'Brien's Totals\r\nEND\r\n";
    import(block);
    import(block);
    EXPECT_EQ(reports(), (QStringList{QStringLiteral("O'Brien's Totals|Collector's||||||false"),
                                      QStringLiteral("O'Brien's Totals(1)|Collector's||||||false")}));
    EXPECT_EQ(db.value("Select Count(*) From ReportTypes").toInt(), 1);
}

TEST_F(Catalogue, BadPrintValueStopsBeforeAnythingIsStored)
{
    try {
        import("START\r\nTYPE=A\r\nNAME=One\r\nEND\r\nSTART\r\nTYPE=A\r\nNAME=Two\r\nPRINT=maybe\r\nEND\r\n");
        FAIL() << "PRINT=maybe is not a truth value";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_TRUE(reports().isEmpty());
}

// A value is stored with every character it has, or the catalogue is
// refused whole, naming the line: never stored cut to its column.
TEST_F(Catalogue, AValueIsKeptWholeOrTheCatalogueRefusedNamingItsLine)
{
    const QByteArray first = "START\r\nTYPE=A\r\nNAME=One\r\nEND\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        QString error;
    };
    const Case cases[] = {
        {"a NUL in a title", first + QByteArray("START\r\nTYPE=A\r\nNAME=Re\0port\r\nEND\r\n", 33),
         QStringLiteral("Line 7: the value of NAME holds a NUL character, which Reports.Title cannot keep.")},
        {"a title longer than its column", first + "START\r\nTYPE=A\r\nNAME=" + QByteArray(101, 'N') + "\r\nEND\r\n",
         QStringLiteral("Line 7: the value of NAME is 101 characters long; Reports.Title takes at most 100.")},
        {"a description longer once its bars are line breaks",
         first + "START\r\nTYPE=A\r\nNAME=Two\r\nDESCRIPTION=" + QByteArray(200, 'd') + QByteArray(28, '|') + "\r\nEND\r\n",
         QStringLiteral("Line 8: the value of DESCRIPTION is 256 characters long; Reports.Description takes at most 255.")},
        {"a type longer than its column", "START\r\nTYPE=" + QByteArray(51, 'T') + "\r\nNAME=One\r\nEND\r\n",
         QStringLiteral("Line 2: the value of TYPE is 51 characters long; ReportTypes.Type takes at most 50.")},
    };
    for (const Case& c : cases) {
        try {
            import(c.text);
            ADD_FAILURE() << c.what << ": imported";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 3163) << c.what;
            EXPECT_EQ(e.description(), c.error) << c.what;
        }
        EXPECT_TRUE(reports().isEmpty()) << c.what;
    }
    // A title as long as its column is kept whole; numbered again it would
    // not fit, and that import stores nothing at all.
    const QByteArray full = "START\r\nTYPE=A\r\nNAME=" + QByteArray(100, 'T') + "\r\nEND\r\n";
    import(full);
    EXPECT_THROW(import(first + full), lh::Error);
    EXPECT_EQ(reports(), QStringList{QString(100, u'T') + QStringLiteral("|A||||||false")});
}

// The reports of a catalogue land together: a failure part way stores
// none of them, and the import run again (Retry) stores each once.
TEST_F(Catalogue, AFailurePartWayStoresNothingAndRetryStoresEachOnce)
{
    const QString program = dir.path(QStringLiteral("prog"));
    QDir().mkpath(program);
    QByteArray text;
    for (int i = 1; i <= 60; ++i)
        text += "START\r\nTYPE=Monthly\r\nNAME=Report " + QByteArray::number(i) + "\r\nEND\r\n";
    dir.write(QStringLiteral("prog/ReportsDef.txt"), text);
    SetPreference(QStringLiteral("SilentReportUpdate"), true, db);
    lh::test::ScriptedPrompter prompter;
    db.execute("Create Temp Trigger FullDisk Before Insert On Reports "
               "When (Select Count(*) From Reports) >= 30 Begin Select Raise(Abort, 'disk full'); End");
    EXPECT_THROW(ImportNewReportCatalogue(QString(), program, db), lh::Error);
    EXPECT_TRUE(reports().isEmpty());
    db.execute("Drop Trigger FullDisk");
    EXPECT_TRUE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(reports().size(), 60);
    EXPECT_EQ(db.value("Select Count(*) From Reports Where Title Like '%(%'").toInt(), 0);
}

// A start killed at any statement of the import (a second process that
// dies as the statement begins, its transaction open or not: each write of
// the reports, the note that the catalogue is in, each begin and end of a
// transaction; a kill at a statement that only reads leaves the file as a
// kill at the next of these) leaves the reports and the note together,
// both stored or neither: the next start finds the catalogue imported or
// imports it whole, and each report is there once.
TEST_F(Catalogue, AStartKilledAtEachStatementLeavesTheReportsAndTheirNoteTogether)
{
    const QString program = dir.path(QStringLiteral("prog"));
    QDir().mkpath(program);
    const QByteArray text = "START\r\nTYPE=Monthly\r\nNAME=Totals\r\nEND\r\nSTART\r\nTYPE=Monthly\r\nNAME=Arrears\r\nEND\r\n";
    const QStringList whole{QStringLiteral("Totals|Monthly||||||false"), QStringLiteral("Arrears|Monthly||||||false")};
    SetPreference(QStringLiteral("SilentReportUpdate"), true, db);
    const QString exe = lh::test::binDir() + QStringLiteral("/upkeep_probe");
    auto start = [&](const QStringList& extra) {
        QProcess p;
        p.start(exe, QStringList{QStringLiteral("catalogue"), db.path(), program} + extra);
        p.waitForFinished(-1);
        return std::pair{p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    };
    QStringList killedAt;
    for (int at = 1;; ++at) {
        db.execute("Delete From Reports");
        db.execute("Delete From ReportTypes");
        SetPreference(QStringLiteral("ImportedReportCatalogue"), QString(), db);
        QFile::remove(program + QStringLiteral("/ReportsDEFOld.txt"));
        dir.write(QStringLiteral("prog/ReportsDef.txt"), text);

        const auto [killed, said] = start({QStringLiteral("--kill-at"), QString::number(at)});
        if (!killed) {
            EXPECT_EQ(said, QStringLiteral("IMPORTED 1"));
            break;
        }
        ASSERT_TRUE(said.startsWith(QStringLiteral("KILLED AT "))) << said.toStdString();
        const QString statement = said.mid(10);
        killedAt << statement;
        const QStringList before = reports();
        EXPECT_TRUE(before.isEmpty() || before == whole) << "killed at " << statement.toStdString();
        const auto [nextKilled, next] = start({});
        ASSERT_FALSE(nextKilled);
        EXPECT_EQ(next, before.isEmpty() ? QStringLiteral("IMPORTED 1") : QStringLiteral("IMPORTED 0")) << "killed at " << statement.toStdString();
        EXPECT_EQ(reports(), whole) << "killed at " << statement.toStdString();
    }
    // Each was a point of the kill: the reports' inserts, the note's write
    // and the commit among them.
    const auto any = [&](const char* pattern) {
        return !killedAt.filter(QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption)).isEmpty();
    };
    EXPECT_TRUE(any("^insert into reports\\b")) << killedAt.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(any("^update\\s+\\S*preferences\\b")) << killedAt.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(any("^commit\\b")) << killedAt.join(QStringLiteral("\n")).toStdString();
}

TEST_F(Catalogue, StartUpStepAsksImportsAndKeepsTheOldFile)
{
    const QString program = dir.path(QStringLiteral("prog"));
    QDir().mkpath(program);
    const QString file = program + QStringLiteral("/ReportsDef.txt");
    auto writeCatalogue = [&](const QByteArray& text) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    };
    writeCatalogue("START\r\nTYPE=A\r\nNAME=One\r\nEND\r\n");
    lh::test::ScriptedPrompter prompter;

    prompter.answer(lh::vbCancel);
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(prompter.lastMessage()->text, QStringLiteral("NEW REPORTS FOUND\rAdd to Reports Manager?"));
    EXPECT_EQ(prompter.lastMessage()->style, lh::vbOKCancel | lh::vbQuestion);
    EXPECT_TRUE(QFileInfo::exists(file)) << "offered again next time";
    EXPECT_TRUE(reports().isEmpty());

    // An older kept copy is replaced.
    QFile old(program + QStringLiteral("/ReportsDEFOld.txt"));
    old.open(QIODevice::WriteOnly);
    old.write("older");
    old.close();
    prompter.answer(lh::vbOK);
    EXPECT_TRUE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("START\r\nTYPE=A\r\nNAME=One\r\nEND\r\n"));
    EXPECT_EQ(reports().size(), 1);

    // Silent updates ask nothing; the run-path folder comes first.
    SetPreference(QStringLiteral("SilentReportUpdate"), true, db);
    const QString runPath = dir.path(QStringLiteral("run"));
    QDir().mkpath(runPath);
    writeCatalogue("START\r\nTYPE=A\r\nNAME=Program folder\r\nEND\r\n");
    QFile run(runPath + QStringLiteral("/ReportsDef.txt"));
    run.open(QIODevice::WriteOnly);
    run.write("START\r\nTYPE=A\r\nNAME=Run path\r\nEND\r\n");
    run.close();
    const int asked = prompter.asked.size();
    EXPECT_TRUE(ImportNewReportCatalogue(runPath, program, db));
    EXPECT_EQ(prompter.asked.size(), asked);
    EXPECT_EQ(reports().last(), QStringLiteral("Run path|A||||||false"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(runPath + QStringLiteral("/ReportsDEFOld.txt")));
}

// The catalogue in a program folder this user may not write, as an office
// installs the program: each start runs in a process of its own (as root,
// without root's power over file permissions, as a clerk's would).
TEST_F(Catalogue, ACatalogueInAFolderNobodyMayWriteIsImportedOnce)
{
    const QString program = dir.path(QStringLiteral("prog"));
    QDir().mkpath(program);
    const QByteArray text = "START\r\nTYPE=Monthly\r\nNAME=Totals\r\nDESCRIPTION=The month's totals by district\r\nEND\r\n";
    const QString file = dir.write(QStringLiteral("prog/ReportsDef.txt"), text);
    auto writable = [program](bool yes) {
        const QFileDevice::Permissions p = QFile::permissions(program);
        return QFile::setPermissions(program, yes ? p | QFileDevice::WriteOwner : p & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser));
    };
    ASSERT_TRUE(writable(false));
    struct Back {
        std::function<bool(bool)> writable;
        ~Back() { writable(true); }
    } back{writable};

    auto start = [&] {
        QString exe = lh::test::binDir() + QStringLiteral("/upkeep_probe");
        QStringList args{QStringLiteral("catalogue"), db.path(), program};
        if (::geteuid() == 0) {
            args = QStringList{QStringLiteral("--inh-caps=-all"), QStringLiteral("--bounding-set=-all"), QStringLiteral("--"), exe} + args;
            exe = QStringLiteral("setpriv");
        }
        QProcess p;
        p.start(exe, args);
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
    };
    const QString offered = QStringLiteral("MESSAGE NEW REPORTS FOUND | Add to Reports Manager?\n");
    EXPECT_EQ(start(), offered + QStringLiteral("IMPORTED 1"));
    EXPECT_EQ(start(), QStringLiteral("IMPORTED 0")) << "not offered, not imported again";
    EXPECT_EQ(start(), QStringLiteral("IMPORTED 0"));
    EXPECT_EQ(reports(), QStringList{QStringLiteral("Totals|Monthly|The month's totals by district|||||false")});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/ReportsDEFOld.txt")));

    // A new catalogue there is a new one, though it differs only past its
    // first 64 bytes: imported, once.
    writable(true);
    ASSERT_GT(text.indexOf("district"), 64);
    dir.write(QStringLiteral("prog/ReportsDef.txt"), QByteArray(text).replace("district", "District"));
    writable(false);
    EXPECT_EQ(start(), offered + QStringLiteral("IMPORTED 1"));
    EXPECT_EQ(start(), QStringLiteral("IMPORTED 0"));
    EXPECT_EQ(reports().size(), 2);

    // A catalogue this user may not read is told once, until it changes;
    // once readable it is offered.
    writable(true);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    const QString unreadable = QStringLiteral("MESSAGE The report catalogue '%1' cannot be imported: it cannot be read "
                                              "(Permission denied). | It is not offered again until the file changes.\n")
                                   .arg(file);
    EXPECT_EQ(start(), unreadable + QStringLiteral("IMPORTED 0"));
    EXPECT_EQ(start(), QStringLiteral("IMPORTED 0"));
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    dir.write(QStringLiteral("prog/ReportsDef.txt"), "START\r\nTYPE=Monthly\r\nNAME=Arrears by year\r\nEND\r\n");
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
    EXPECT_EQ(start(), unreadable + QStringLiteral("IMPORTED 0")) << "changed: told again";
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(start(), offered + QStringLiteral("IMPORTED 1"));
    EXPECT_EQ(reports().size(), 3);
}

// A catalogue that can never be imported (a PRINT value that is no truth
// value) is not offered: the clerk is told once what is wrong with it, and
// not again until the file changes, anywhere in it (past its first 64
// bytes here); once mended it is offered and imported.
TEST_F(Catalogue, ACatalogueThatCanNeverBeImportedIsToldOnceUntilItChanges)
{
    const QString program = dir.path(QStringLiteral("prog"));
    QDir().mkpath(program);
    const QByteArray head = "START\r\nTYPE=Monthly\r\nNAME=Totals of the month, by district\r\nFILE=totals.rpt\r\n";
    ASSERT_GT(head.size(), 64);
    auto catalogue = [&](const QByteArray& print) {
        dir.write(QStringLiteral("prog/ReportsDef.txt"), head + "PRINT=" + print + "\r\nEND\r\n");
    };
    lh::test::ScriptedPrompter prompter;
    auto told = [&] {
        QStringList texts = prompter.messages();
        prompter.asked.clear();
        return texts;
    };
    const QString why = QStringLiteral("The report catalogue '%1' cannot be imported: Type mismatch: PRINT=%2\r"
                                       "It is not offered again until the file changes.");
    const QString path = program + QStringLiteral("/ReportsDef.txt");
    catalogue("maybe");
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList{why.arg(path, QStringLiteral("maybe"))});
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList());

    catalogue("maybf");
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList{why.arg(path, QStringLiteral("maybf"))});
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList());

    catalogue("True");
    prompter.answer(lh::vbOK);
    EXPECT_TRUE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList{QStringLiteral("NEW REPORTS FOUND\rAdd to Reports Manager?")});
    EXPECT_EQ(reports(), QStringList{QStringLiteral("Totals of the month, by district|Monthly||totals.rpt||||true")});

    // One with nothing to import says so, once, and offers nothing.
    dir.write(QStringLiteral("prog/ReportsDef.txt"), "' next month's reports\r\nSTART\r\nNAME=Without a type\r\nEND\r\n");
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList{QStringLiteral("The report catalogue '%1' cannot be imported: it holds no report (a block "
                                                 "from START to END with a TYPE).\rIt is not offered again until the file "
                                                 "changes.")
                                      .arg(path)});
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList());
    EXPECT_EQ(reports().size(), 1);

    // A report of a long title delivered again without REPLACE: its second
    // copy's numbered title would not fit the column. Told once, naming the
    // title, and not at the next start.
    const QByteArray title(98, 'T');
    dir.write(QStringLiteral("prog/ReportsDef.txt"), "START\r\nTYPE=Monthly\r\nNAME=" + title + "\r\nEND\r\n");
    prompter.answer(lh::vbOK);
    EXPECT_TRUE(ImportNewReportCatalogue(QString(), program, db));
    told();
    dir.write(QStringLiteral("prog/ReportsDef.txt"), "' again\r\nSTART\r\nTYPE=Monthly\r\nNAME=" + title + "\r\nEND\r\n");
    prompter.answer(lh::vbOK);
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), (QStringList{QStringLiteral("NEW REPORTS FOUND\rAdd to Reports Manager?"),
                                   QStringLiteral("The report catalogue '%1' cannot be imported: Line 5: a report of its title "
                                                  "is there already, and the title of a second copy, %2(1), would be 101 "
                                                  "characters long; Reports.Title takes at most 100.\rIt is not offered again "
                                                  "until the file changes.")
                                       .arg(path, QString::fromLatin1(title))}));
    EXPECT_FALSE(ImportNewReportCatalogue(QString(), program, db));
    EXPECT_EQ(told(), QStringList());
    EXPECT_EQ(reports().size(), 2);
}

