// A checked build's programs check every statement they run
// (levyhall/shell/rules/statementchecks.h): each kind the office runs (the
// tools that make and fill a file, the program's start to its painted main
// window, a peer workstation, a plug-in called through its protocol, a
// month's play) runs here with LH_CHECKS_SUMMARY set, ends as it ends in a
// user's build, and says at its end how many statements it checked. A fault
// a checked program meets is loud: its entry in the error log, the standard
// error, and a stop.

#include "levyhall/shell/rules/statementchecks.h"
#include "levyhall/shell/siteconfig.h"
#include "platform/automation/protocol.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/runtime/madefiles.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int status = -1; // -1: it did not end by itself
    QString out;
    QString err;
};

// The programs the office runs, each a child process with folders of its own.
class OfficePrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The children's own folders: no other run of the program on this
        // machine is met (its one-instance lock, its data folder).
        env = QProcessEnvironment::systemEnvironment();
        env.insert("LH_CHECKS_SUMMARY", QStringLiteral("1"));
        env.insert("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
        env.insert("LH_SETTINGS_DIR", dir.path(QStringLiteral("settings")));
        for (const char* v : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            const QString d = dir.path(QString::fromLatin1(v));
            lh::MakeFolder(lh::MadeFile::DataFolder, d);
            env.insert(QString::fromLatin1(v), d);
        }
    }
    ProgramRun run(const QString& program, const QStringList& args, const QByteArray& input = {},
                   const QProcessEnvironment& more = {})
    {
        QProcessEnvironment e = env;
        for (const QString& k : more.keys())
            e.insert(k, more.value(k));
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(program, args);
        ProgramRun r;
        if (!p.waitForStarted(60000))
            return r;
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
        } else if (p.exitStatus() == QProcess::NormalExit) {
            r.status = p.exitCode();
        }
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The statements the run says it checked; 0 when it says nothing.
    static qint64 checked(const ProgramRun& r)
    {
        static const QRegularExpression said(QStringLiteral("statement checks: (\\d+) statements checked"));
        const QRegularExpressionMatch m = said.match(r.err);
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }
    QString bin(const char* name) const { return lh::test::binDir() + QLatin1Char('/') + QLatin1String(name); }
    // The street-light plug-in called through its protocol for the parcel.
    ProgramRun runLampwick(const QString& db, const QString& parcel, const QProcessEnvironment& more = {})
    {
        cSiteConfig config;
        config.Districts()->Add(QStringLiteral("1"), QStringLiteral("Sample Township"));
        const QString parameters = QStringLiteral("<?xml version=\"1.0\"?><Parameters><DBLocation>%1</DBLocation><PARID>%2</PARID>"
                                                  "<DISTRICTS>1</DISTRICTS><DefaultDistrict>99</DefaultDistrict><AppTitle>Levyhall</AppTitle>"
                                                  "</Parameters>")
                                       .arg(db.toHtmlEscaped(), parcel);
        const lh::automation::CallRequest call{QStringLiteral("Lampwick.PF"), QStringLiteral("Method1"), {parameters, config.XML()}};
        return run(lh::test::binDir() + QStringLiteral("/plugins/lampwick"), {QStringLiteral("--automation")}, call.encode(), more);
    }

    lh::test::ScratchDir dir;
    QProcessEnvironment env;
};

class CheckedPrograms : public OfficePrograms {
protected:
    void SetUp() override
    {
        if (!LH_CHECKED_BUILD)
            GTEST_SKIP() << "not a checked build (LH_CHECKED)";
        OfficePrograms::SetUp();
    }
};

TEST_F(CheckedPrograms, EveryKindOfProgramRunsTheChecksAndEndsAsItShould)
{
    const QString db = dir.path(QStringLiteral("office.db"));
    const QString samples = lh::test::sourceDir() + QStringLiteral("/samples");
    const auto ranChecked = [&](const char* what, const ProgramRun& r, int status) {
        SCOPED_TRACE(what);
        EXPECT_EQ(r.status, status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_GT(checked(r), 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("Statement check"))) << r.err.toStdString();
    };

    ranChecked("levyhall-createdb", run(bin("levyhall-createdb"), {QStringLiteral("--sample"), samples, db}), 0);
    ranChecked("levyhall-import",
               run(bin("levyhall-import"), {QStringLiteral("--kind"), QStringLiteral("county"), QStringLiteral("--districts"),
                                            QStringLiteral("01,05"), db, samples + QStringLiteral("/county-sample.csv")}),
               0);
    QString parcel;
    {
        lh::db::Connection c = lh::db::Connection::open(db);
        parcel = c.value("Select ParID From Parcels Order By ParID").toString();
    }
    ASSERT_FALSE(parcel.isEmpty());

    // The program, from its start to its painted main window, then its Exit.
    QProcessEnvironment probe;
    probe.insert("LH_STARTUP_PROBE", QStringLiteral("end"));
    const ProgramRun program = run(bin("levyhall"), {QStringLiteral("--first-run-database"), db}, {}, probe);
    ranChecked("levyhall", program, 0);
    EXPECT_TRUE(program.out.startsWith(QLatin1String("painted "))) << program.out.toStdString();

    const ProgramRun peer = run(bin("engine_peer"), {QStringLiteral("backout"), db, QStringLiteral("1")});
    ranChecked("engine_peer", peer, 0);

    // The street-light plug-in, called through its protocol; its form's
    // Cancel pressed by the scripted driver: it answers False.
    QJsonObject script{{QStringLiteral("type"), QJsonArray()}, {QStringLiteral("click"), QJsonArray{QStringLiteral("btnCancel")}},
                       {QStringLiteral("log"), dir.path(QStringLiteral("messages.txt"))}};
    dir.write(QStringLiteral("driver.json"), QJsonDocument(script).toJson());
    QProcessEnvironment driver;
    driver.insert(QStringLiteral("LH_PLUGIN_DRIVER"), dir.path(QStringLiteral("driver.json")));
    const ProgramRun plugin = runLampwick(db, parcel, driver);
    ranChecked("lampwick", plugin, 0);
    EXPECT_TRUE(plugin.out.contains(QLatin1String("False"))) << plugin.out.toStdString();

    const ProgramRun month = run(bin("month_run"), {QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--size"),
                                                    QStringLiteral("96"), dir.path(QStringLiteral("month.db"))});
    ranChecked("month_run", month, 0);
}

// Every program of this release that opens the office's file goes through
// the door (levyhall/shell/rules/officefile.h): on a file an earlier release
// made, its bills' Interim written 'No', the import tool, a plug-in called
// through its protocol, a peer workstation and a month's play each refuse
// it naming why and what to do, and leave it as it was, byte for byte; the
// program's start brings it to its forms, and the import then takes it.
TEST_F(OfficePrograms, EachProgramRefusesAFileInAnEarlierFormOrBringsItToItsForms)
{
    const QString db = dir.path(QStringLiteral("office.db"));
    const QString samples = lh::test::sourceDir() + QStringLiteral("/samples");
    const QString county = samples + QStringLiteral("/county-sample.csv");
    const QStringList import = {QStringLiteral("--kind"), QStringLiteral("county"), QStringLiteral("--districts"), QStringLiteral("01,05"), db, county};
    ASSERT_EQ(run(bin("levyhall-createdb"), {QStringLiteral("--sample"), samples, db}).status, 0);
    ASSERT_EQ(run(bin("levyhall-import"), import).status, 0);
    QString parcel;
    {
        lh::db::Connection c = lh::db::Connection::open(db);
        lh::test::WithoutStoredForms(c);
        c.execute("Update AssessedValues Set Interim='No'");
        parcel = c.value("Select ParID From Parcels Order By ParID").toString();
    }
    const auto bytes = [&] {
        QFile f(db);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray earlier = bytes();
    const auto refused = [&](const char* what, const ProgramRun& r, const QString& said) {
        SCOPED_TRACE(what);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(said.contains(QStringLiteral("3318"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("was made by an earlier release of Levyhall: its table ")) &&
                    said.contains(QStringLiteral(" is not yet in this release's forms. Start Levyhall once on this file to bring "
                                                 "it to this release's forms.")))
            << said.toStdString();
        EXPECT_TRUE(bytes() == earlier) << "the file was written";
    };

    // Without the door the import counts the bills as interim ones ('No'
    // read as set), finds no duplicate and imports the county's bills twice.
    const ProgramRun tool = run(bin("levyhall-import"), import);
    refused("levyhall-import", tool, tool.err);
    const ProgramRun peer = run(bin("engine_peer"), {QStringLiteral("backout"), db, QStringLiteral("1")});
    refused("engine_peer", peer, peer.out + peer.err);
    const ProgramRun month = run(bin("month_run"), {db});
    refused("month_run", month, month.err);
    const ProgramRun plugin = runLampwick(db, parcel);
    {
        SCOPED_TRACE("lampwick");
        lh::automation::CallReply reply;
        ASSERT_EQ(lh::automation::CallReply::decode(plugin.out.toUtf8(), &reply), lh::automation::Decode::Complete) << plugin.out.toStdString();
        EXPECT_EQ(reply.number, lh::db::ErrEarlierForms);
        refused("lampwick", {1, {}, {}}, QString::number(reply.number) + QLatin1Char(' ') + reply.description);
    }

    // The program's start brings the file to its forms; the import then
    // reads the bills as they are and finds them there already.
    QProcessEnvironment probe;
    probe.insert(QStringLiteral("LH_STARTUP_PROBE"), QStringLiteral("end"));
    const ProgramRun program = run(bin("levyhall"), {QStringLiteral("--first-run-database"), db}, {}, probe);
    EXPECT_EQ(program.status, 0) << program.out.toStdString() << program.err.toStdString();
    const ProgramRun again = run(bin("levyhall-import"), import);
    EXPECT_EQ(again.status, 1) << again.out.toStdString() << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("bills of the same tax type and fiscal year are in the database already")))
        << again.err.toStdString();
    lh::db::Connection c = lh::db::Connection::open(db);
    EXPECT_EQ(c.value("Select group_concat(Distinct quote(Interim)) From AssessedValues").toString(), QStringLiteral("0"));
}

// The loud answer: the fault's entry in the error log of the per-user data
// folder, the standard error, and the program stopped.
lh::checks::Fault g_fault;

TEST(StatementChecks, AFaultStopsAProgramWithItsEntryInTheErrorLog)
{
    g_fault = {QStringLiteral("A write of the shared file that nothing keeps: an update of Parcels"),
               QStringLiteral("Update Parcels Set Notes=''"), QStringLiteral("./levyhall/parcels/frmplanted.cpp:12")};
    EXPECT_DEATH(lh::checks::StopOnFault(g_fault), "Statement check");
    QFile log(lh::UserDataFolder() + QStringLiteral("/Error.Log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(entry.contains(QLatin1String("Source:\t\tStatement check"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QLatin1String("an update of Parcels"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QLatin1String("Location:\t\t./levyhall/parcels/frmplanted.cpp:12"))) << entry.toStdString();
}

// Where the program has a screen, the fault's text is shown in a box before
// the stop, even inside the transaction the fault met (where the prompter
// refuses any other question); offscreen there is none to show it on, and
// the stop above comes without one.
TEST(StatementChecks, AFaultsTextIsShownInABoxInsideItsTransaction)
{
    EXPECT_FALSE(lh::checks::FaultBoxHasAScreen()); // the tests run offscreen
    const lh::checks::Fault fault{QStringLiteral("A write of the shared file that nothing keeps: an update of Parcels"),
                                  QStringLiteral("Update Parcels Set Notes=''"), QStringLiteral("./levyhall/parcels/frmplanted.cpp:12")};
    lh::test::ScriptedPrompter prompts;
    prompts.answer(lh::vbOK);
    lh::db::Connection db = lh::db::Connection::openMemory();
    {
        lh::db::Transaction tx(db);
        lh::checks::ShowFaultBox(fault);
    }
    const lh::test::Asked* box = prompts.lastMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, lh::checks::FaultBoxText(fault));
    EXPECT_EQ(box->title, QStringLiteral("Statement check"));
    EXPECT_EQ(box->style, lh::vbOKOnly | lh::vbCritical);
    for (const QString& part : {fault.what, fault.sql, fault.at})
        EXPECT_TRUE(box->text.contains(part)) << part.toStdString();
    lh::db::Connection::openMemory(); // the transaction probe back for the tests after
}

} // namespace
