// Plug-in calls through real processes, both sides at once: the caller
// (platform/automation) against the plug-in entry (pluginentry.h) of the
// probe plug-in (probe/probe_plugin.cpp) in bin/plugins, which answers as
// each test tells it.

#include "platform/automation/automation.h"
#include "platform/automation/protocol.h"
#include "platform/ui/prompter.h"
#include "plugins/common/pluginentry.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using lh::Error;
using namespace lh::automation;

namespace {

// Sets the probe's answer and record file for one test.
class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPluginFolder(QString());
        // The probe writes what it received to this file, and the scratch directory is new for
        // each test, so a test that finds no record.json knows that no probe ran for it.
        qputenv("LH_PROBE_RECORD", dir.path("record.json").toLocal8Bit());
        answer("True");
    }
    // Clears the probe's settings so they do not leak into later tests or the processes they
    // start; tests that set LH_PROBE_EARLY or LH_PROBE_IMPORTED unset those themselves.
    void TearDown() override
    {
        qunsetenv("LH_PROBE_RECORD");
        qunsetenv("LH_PROBE_ANSWER");
        setPluginFolder(QString());
    }
    // The probe reads LH_PROBE_ANSWER when it answers, and the tests change it between calls on
    // one PluginObject, so a new value takes effect from the next call.
    static void answer(const char* how) { qputenv("LH_PROBE_ANSWER", how); }

    // Gives an empty object when no probe wrote the file or the file holds no JSON object, so
    // field checks then fail on empty values rather than aborting the test.
    QJsonObject received() const
    {
        QFile f(dir.path("record.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Non-string elements become empty strings, and a value that is not an array gives an empty
    // list.
    static QStringList strings(const QJsonValue& v)
    {
        QStringList out;
        for (const QJsonValue& x : v.toArray())
            out << x.toString();
        return out;
    }

    // The error a call raises; fails the test when it raises none.
    static Error errorOf(const std::function<void()>& f)
    {
        try {
            // Only lh::Error is caught; any other exception leaves the test, and gtest reports it.
            f();
        } catch (const Error& e) {
            return e;
        }
        // The Error numbered 0 matches no expected number, so the caller's own checks fail as
        // well.
        ADD_FAILURE() << "no error raised";
        return Error(0, {}, {});
    }

    // Holds record.json and, for the standard import, record.json.msg; it is created and removed
    // with each test.
    lh::test::ScratchDir dir;
};

} // namespace

TEST_F(ProbeTest, RefusedClassNamesNameTheClassAndStartNothing)
{
    // Names with path steps, a trailing newline, an unknown plug-in and one without a class part
    // after the dot must each be refused by CreateObject, naming the class.
    for (const char* cls : {"probe/../probe.Import", "../plugins/probe.Import", "Probe.Import\n", "Nosuch.Import",
                            "Probe"}) {
        const Error e = errorOf([&] { CreateObject(QString::fromLatin1(cls)); });
        EXPECT_EQ(e.number(), ErrCannotCreate) << cls;
        EXPECT_TRUE(e.description().contains(QString::fromLatin1(cls))) << e.description().toStdString();
    }
    // No record file means no probe was started for any refused name.
    EXPECT_FALSE(QFile::exists(dir.path("record.json")));
}

TEST_F(ProbeTest, ArgumentsArriveIntactOnStandardInputAndTheAnswerComesBack)
{
    // Spaces, both kinds of quote and a non-ASCII letter would change if the path went through a
    // shell or the command line.
    const QString db = QStringLiteral("/srv/tax office/O'Brien \"2026\"/Levy hall\u00e9.db");
    PluginObject probe(QStringLiteral("Probe.Import"));
    // The class resolves to the probe program in the plug-in folder, whatever case the class name
    // is written in.
    EXPECT_TRUE(QFileInfo(probe.program()).fileName() == QLatin1String("probe"));
    EXPECT_TRUE(probe.call(QStringLiteral("DoImport"), {db, QStringLiteral("01,05")}));

    const QJsonObject got = received();
    EXPECT_EQ(got.value(QStringLiteral("member")).toString(), QStringLiteral("DoImport"));
    EXPECT_EQ(strings(got.value(QStringLiteral("args"))), (QStringList{db, QStringLiteral("01,05")}));
    // Nothing but the marker goes on the command line.
    EXPECT_EQ(strings(got.value(QStringLiteral("argv"))), QStringList{QStringLiteral("--automation")});

    // The same object is called again: False comes back as false, and an empty second argument
    // still arrives as one of two arguments.
    answer("False");
    EXPECT_FALSE(probe.call(QStringLiteral("DoImport"), {db, QString()}));
    EXPECT_EQ(strings(received().value(QStringLiteral("args"))), (QStringList{db, QString()}));
}

TEST_F(ProbeTest, LargeDocumentsAndAnyCharactersArriveIntact)
{
    // Appends numbered District elements until the text reaches 200 KiB; each carries a tab, CR/LF
    // at the start, non-ASCII letters, an entity and both quote kinds.
    QString site = QStringLiteral("<?xml version=\"1.0\"?>\r\n<SiteConfig>\n");
    while (site.size() < 200 * 1024)
        site += QStringLiteral("<District><Number>%1</Number><Name>Tab\there \u00fc\u20ac &amp; \"q\" 'a'</Name></District>\n")
                    .arg(site.size());
    site += QStringLiteral("</SiteConfig>\n");
    // These parameters look like the protocol's own header and records, contain a NUL character
    // and end in blank lines, so a reader that split on lines instead of using the declared
    // lengths would break them up.
    const QString params = QStringLiteral("LHAUTO/1\nE\nA 3\nxyz\n") + QChar(0) + QStringLiteral("\n\n");

    EXPECT_TRUE(CreateObject(QStringLiteral("Probe.PF")).call(QStringLiteral("Method2"), {params, site}));
    const QJsonObject got = received();
    EXPECT_EQ(got.value(QStringLiteral("member")).toString(), QStringLiteral("Method2"));
    const QStringList args = strings(got.value(QStringLiteral("args")));
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], params);
    // Sizes are compared first so that a mismatch prints two numbers; the full comparison goes
    // through EXPECT_TRUE so that a 200 KiB string is not dumped.
    EXPECT_EQ(args[1].size(), site.size());
    EXPECT_TRUE(args[1] == site);
}

TEST_F(ProbeTest, EntrySideRefusesUnknownMembersClassesAndArgumentCounts)
{
    // Probe.Import serves DoImport only, so DoExport is refused as an unknown member, named in the
    // description.
    Error e = errorOf([] { CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoExport"), {}); });
    EXPECT_EQ(e.number(), ErrNoSuchMember);
    EXPECT_TRUE(e.description().contains(QStringLiteral("DoExport")));

    // The probe program exists but registers no Export class, so the refusal comes back from its
    // entry, naming the class.
    e = errorOf([] { CreateObject(QStringLiteral("Probe.Export")).call(QStringLiteral("DoImport"), {"a", "b"}); });
    EXPECT_EQ(e.number(), ErrCannotCreate);
    EXPECT_TRUE(e.description().contains(QStringLiteral("Probe.Export")));

    // DoImport takes a database and districts; one argument is refused by count.
    e = errorOf([] { CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"only one"}); });
    EXPECT_EQ(e.number(), ErrWrongArgumentCount);

    // Late-bound names ignore case; Method1's site configuration is optional.
    EXPECT_TRUE(CreateObject(QStringLiteral("probe.pf")).call(QStringLiteral("METHOD1"), {"<Parameters/>"}));
    // With one argument the probe receives no site configuration, so it records only the XML.
    EXPECT_EQ(strings(received().value(QStringLiteral("args"))), QStringList{QStringLiteral("<Parameters/>")});
}

// A call of many records reaches the plug-in whole and is answered (the
// reading's linear time is measured in the automation tests); one of more
// records or bytes than the bounds is refused by the plug-in with the
// reason, not read on.
TEST_F(ProbeTest, ACallOfManyRecordsIsAnsweredAndOneBeyondTheBoundRefused)
{
    // As many records as a message may hold (its class and member among
    // them) reach the plug-in; one more is refused naming the bound.
    QStringList many;
    // Class and member take two records, so kMaxMessageRecords - 2 arguments fill the bound
    // exactly; Method1 takes one or two, so the answer ErrWrongArgumentCount with "passed N" shows
    // that every record was read and counted.
    for (qsizetype i = 0; i < kMaxMessageRecords - 2; ++i)
        many << QStringLiteral("record %1").arg(i);
    Error e = errorOf([&] { CreateObject(QStringLiteral("Probe.PF")).call(QStringLiteral("Method1"), many); });
    EXPECT_EQ(e.number(), ErrWrongArgumentCount);
    EXPECT_TRUE(e.description().contains(QStringLiteral("passed %1").arg(kMaxMessageRecords - 2))) << e.description().toStdString();
    // One more argument goes past the bound by one record, and the plug-in refuses the message,
    // naming its limit.
    many << QStringLiteral("one record more");
    e = errorOf([&] { CreateObject(QStringLiteral("Probe.PF")).call(QStringLiteral("Method1"), many); });
    EXPECT_TRUE(e.description().contains(QStringLiteral("more than 65536 records"))) << e.description().toStdString();

    // Declared beyond the bound: refused before its bytes come.
    const QByteArray call = QByteArray(kMagic) + "C 8\nProbe.PF\nM 7\nMethod1\nA " +
                            QByteArray::number(kMaxMessageBytes + 1) + "\n";
    // handle() runs the entry in this process, without a child process, so the reply can be
    // decoded directly.
    lh::plugin::PluginEntry entry(QStringLiteral("Probe"));
    entry.addMethod(1, [](const QString&, const std::optional<QString>&) { return true; });
    CallReply reply;
    // The reply decodes whole even though the argument's bytes never came, so the entry answered
    // from the declared length alone.
    ASSERT_EQ(CallReply::decode(entry.handle(call), &reply), Decode::Complete);
    EXPECT_TRUE(reply.isError);
    EXPECT_TRUE(reply.description.contains(QStringLiteral("larger than 64 MB"))) << reply.description.toStdString();
}

TEST_F(ProbeTest, FailuresOfThePlugInBecomeErrorsAndTheCallerCarriesOn)
{
    struct Case {
        const char* answer;
        long number;
        const char* inDescription;
    };
    // The probe's error:N:text keeps its own number; a plain C++ exception becomes ErrAutomation;
    // an abort, a silent end and a nonzero exit all become ErrServerGone with different
    // descriptions.
    const Case cases[] = {
        {"error:3021:No current record", 3021, "No current record"},
        {"throw", ErrAutomation, "probe failed on purpose"},
        {"crash", ErrServerGone, "stopped unexpectedly"},
        {"silent", ErrServerGone, "without an answer"},
        {"exit:7", ErrServerGone, "exit code 7"},
    };
    // One PluginObject serves every case, which shows that a failed call leaves it usable.
    PluginObject probe(QStringLiteral("Probe.Import"));
    for (const Case& c : cases) {
        answer(c.answer);
        const Error e = errorOf([&] { probe.call(QStringLiteral("DoImport"), {"db", "01"}); });
        EXPECT_EQ(e.number(), c.number) << c.answer;
        EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.inDescription)))
            << c.answer << ": " << e.description().toStdString();
        // The call state is cleared after every kind of failure.
        EXPECT_FALSE(callRunning());
    }
    answer("error:3021:No current record");
    // An error raised inside the plug-in keeps the source the probe gave it.
    EXPECT_EQ(errorOf([&] { probe.call(QStringLiteral("DoImport"), {"db", "01"}); }).source(), QStringLiteral("Probe"));

    // Whatever the plug-in prints on standard output does not spoil its answer.
    answer("noise");
    EXPECT_TRUE(probe.call(QStringLiteral("DoImport"), {"db", "01"}));
    // And the next call works as ever.
    answer("True");
    EXPECT_TRUE(probe.call(QStringLiteral("DoImport"), {"db", "01"}));
}

TEST_F(ProbeTest, APlugInThatDoesNotAnswerInTimeIsStopped)
{
    // The probe sleeps 20 s, and CallOptions{300} lets the caller wait far less, so the caller
    // gives up, ends the call and raises ErrServerGone.
    answer("hang:20000");
    const Error e = errorOf([] {
        CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", ""}, CallOptions{300});
    });
    EXPECT_EQ(e.number(), ErrServerGone);
    EXPECT_TRUE(e.description().contains(QStringLiteral("no answer came"))) << e.description().toStdString();
    EXPECT_FALSE(callRunning());
}

TEST_F(ProbeTest, ProgramsThatCannotStartAreReported)
{
    lh::test::ScratchDir plugins;
    // The file exists but is not executable, so it is found and then fails to start, which is
    // reported as ErrCannotCreate.
    plugins.write(QStringLiteral("notrun"), "#!/bin/sh\necho hi\n"); // not executable
    setPluginFolder(plugins.path());
    PluginObject o(QStringLiteral("NotRun.Import"));
    const Error e = errorOf([&] { o.call(QStringLiteral("DoImport"), {"db", ""}); });
    EXPECT_EQ(e.number(), ErrCannotCreate);
    EXPECT_TRUE(e.description().contains(QStringLiteral("could not be started"))) << e.description().toStdString();

    // A folder of the plug-in's name is no program either.
    QDir(plugins.path()).mkdir(QStringLiteral("folder"));
    // A directory named after the class is refused as soon as the object is created.
    EXPECT_EQ(errorOf([] { CreateObject(QStringLiteral("Folder.Import")); }).number(), ErrCannotCreate);
}

TEST_F(ProbeTest, LinksLeadingOutOfThePlugInFolderAreRefused)
{
    // resolveClass gives the probe's path in the default folder; copies of that program serve as
    // the targets of the links.
    const QString probe = resolveClass(QStringLiteral("Probe.Import"));
    lh::test::ScratchDir outside, plugins, elsewhere;
    ASSERT_TRUE(QFile::copy(probe, outside.path(QStringLiteral("evil"))));
    // evil is an absolute link and dotdot a relative one ("../<outside>/evil"); both end outside
    // the plug-in folder.
    ASSERT_TRUE(QFile::link(outside.path(QStringLiteral("evil")), plugins.path(QStringLiteral("evil"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/evil"),
                            plugins.path(QStringLiteral("dotdot"))));
    // A link to a program inside the folder is fine (a versioned program).
    ASSERT_TRUE(QFile::copy(probe, plugins.path(QStringLiteral("probe-1.2"))));
    // probe is a relative link to a copy inside the folder, so it stays inside and must be
    // accepted.
    ASSERT_TRUE(QFile::link(QStringLiteral("probe-1.2"), plugins.path(QStringLiteral("probe"))));
    setPluginFolder(plugins.path());

    for (const char* cls : {"Evil.Import", "DotDot.Import"}) {
        const Error e = errorOf([&] { CreateObject(QString::fromLatin1(cls)); });
        EXPECT_EQ(e.number(), ErrCannotCreate) << cls;
        EXPECT_TRUE(e.description().contains(QString::fromLatin1(cls))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("leads out of"))) << e.description().toStdString();
    }
    // Neither program outside the folder ran, since no record was written.
    EXPECT_FALSE(QFile::exists(dir.path("record.json")));

    const PluginObject inside(QStringLiteral("Probe.Import"));
    // program() is the link's canonical target, not the link itself.
    EXPECT_EQ(inside.program(), QFileInfo(plugins.path(QStringLiteral("probe-1.2"))).canonicalFilePath());
    EXPECT_TRUE(inside.call(QStringLiteral("DoImport"), {"db", "01"}));

    // The plug-in folder itself may be reached through a link.
    ASSERT_TRUE(QFile::link(plugins.path(), elsewhere.path(QStringLiteral("plugins"))));
    // The folder is reached through a link, and Probe still resolves while Evil is still refused,
    // which shows that paths are compared after resolving links.
    setPluginFolder(elsewhere.path(QStringLiteral("plugins")));
    EXPECT_TRUE(CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", "01"}));
    EXPECT_EQ(errorOf([] { CreateObject(QStringLiteral("Evil.Import")); }).number(), ErrCannotCreate);
}

namespace {

// Sends the test's own standard error (which plug-ins inherit) to /dev/null.
class QuietStderr {
public:
    // dup keeps the real standard error; fd 2 then points at /dev/null, and the extra descriptor
    // for /dev/null is closed because fd 2 now holds the file.
    QuietStderr() : saved_(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    // Restores the saved descriptor to fd 2 and closes the copy, so test output appears again
    // after each case.
    ~QuietStderr()
    {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    // The original standard error, held for the object's lifetime.
    int saved_;
};

} // namespace

TEST_F(ProbeTest, ThePipesHoldUpWhateverThePlugInDoesWithThem)
{
    // Each call sends this 3 Mi-character string twice, so a plug-in that stops reading fills the
    // pipe long before the caller has written everything.
    const QString big(3 * 1024 * 1024, QLatin1Char('d')); // far beyond a pipe's buffer
    struct Case {
        const char* early;
        const char* answer;
        bool result;     // when no error
        long error;      // 0: no error
        const char* inDescription;
    };
    const Case cases[] = {
        {"exit", "True", false, ErrServerGone, "without an answer"},        // ends before reading
        {"answer", "True", true, 0, ""},                                    // never reads its input
        {"partial", "True", false, ErrServerGone, "without an answer"},     // half an answer
        {"prelude:2000000", "True", true, 0, ""},                           // stray output first
        {"", "chatter:4000000", true, 0, ""},                               // floods both outputs
        {"linger:30000", "False", false, 0, ""},                            // answers, does not end
    };
    // timeoutMs of 20000 marks a hang as clearly as possible; graceMs of 200 is set against the
    // linger case, where the probe answers and then stays alive for 30 s.
    PluginObject probe(QStringLiteral("Probe.PF"));
    CallOptions options;
    options.timeoutMs = 20000;
    options.graceMs = 200;
    for (const Case& c : cases) {
        // An empty value, as in the chatter case, leaves the probe's entry behaviour unchanged.
        qputenv("LH_PROBE_EARLY", c.early);
        answer(c.answer);
        // Created inside the loop so that each started probe inherits the muted stderr (chatter
        // writes 4,000,000 bytes there); it is restored at the end of the iteration.
        QuietStderr quiet;
        if (c.error == 0) {
            EXPECT_EQ(probe.call(QStringLiteral("Method1"), {big, big}, options), c.result) << c.early << c.answer;
        } else {
            const Error e = errorOf([&] { probe.call(QStringLiteral("Method1"), {big, big}, options); });
            EXPECT_EQ(e.number(), c.error) << c.early;
            EXPECT_TRUE(e.description().contains(QString::fromLatin1(c.inDescription))) << e.description().toStdString();
        }
        // The call came back with the plug-in's own answer or end, never
        // through the deadline (that would be "no answer came within"): a
        // plug-in blocked on a full pipe would have held it that long.
        EXPECT_FALSE(callRunning());
    }
    // Later calls must run the probe without early misbehaviour.
    qunsetenv("LH_PROBE_EARLY");

    // Read in full on the way in, in both directions.
    answer("True");
    // With no early case set, the big first argument must arrive whole after the floods above.
    EXPECT_TRUE(probe.call(QStringLiteral("Method2"), {big, QStringLiteral("site")}, options));
    const QStringList got = strings(received().value(QStringLiteral("args")));
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0] == big);
}

TEST_F(ProbeTest, StandardDoImportChecksTheDatabaseAndReportsItsOwnErrors)
{
    // The database exists with one byte of content; gone.db is never created.
    const QString db = dir.write(QStringLiteral("tax.db"), "x");
    const QString missing = dir.path(QStringLiteral("gone.db"));
    struct Case {
        QString db;
        const char* imported;
        bool result;
        bool ran;
        QString message; // the start of the plug-in's one message, or none
        QString title;
    };
    // Imported counts above zero give true and zero gives false; a missing or empty database path
    // stops the run before importRun and shows one critical box; a raised error runs the import
    // and shows a "Program Error" box naming the Sub and the text.
    const Case cases[] = {
        {db, "3", true, true, {}, {}},
        {db, "0", false, true, {}, {}},
        {missing, "3", false, false,
         QStringLiteral("the Database '%1' was not found.\n\nCan not run the import module").arg(missing),
         QStringLiteral("Database Could not be Fould")},
        {QString(), "3", false, false, QStringLiteral("the Database '' was not found."), QStringLiteral("Database Could not be Fould")},
        {db, "error:3022:Duplicate key", false, true, QString(), QStringLiteral("] Program Error")},
    };
    // RecordingPrompter appends boxes to the record path plus ".msg".
    const QString msgFile = dir.path("record.json") + QStringLiteral(".msg");
    for (const Case& c : cases) {
        // Both files are removed so that a case sees only what its own call wrote.
        QFile::remove(dir.path("record.json"));
        QFile::remove(msgFile);
        qputenv("LH_PROBE_IMPORTED", c.imported);
        EXPECT_EQ(CreateObject(QStringLiteral("Probe.Standard")).call(QStringLiteral("DoImport"), {c.db, "01,05"}), c.result)
            << c.imported;
        // importRun records before it imports, so the record file tells whether the run started.
        EXPECT_EQ(QFile::exists(dir.path("record.json")), c.ran) << c.imported;
        if (c.ran) {
            EXPECT_EQ(strings(received().value(QStringLiteral("args"))), (QStringList{c.db, QStringLiteral("01,05")}));
        }
        QFile msgs(msgFile);
        if (c.title.isEmpty()) {
            EXPECT_FALSE(msgs.exists()) << c.imported;
            continue;
        }
        ASSERT_TRUE(msgs.open(QIODevice::ReadOnly)) << c.imported;
        // Trimming drops the final newline, so exactly one line means exactly one box was shown.
        const QList<QByteArray> lines = msgs.readAll().trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1);
        const QJsonObject box = QJsonDocument::fromJson(lines.first()).object();
        EXPECT_TRUE(box.value(QStringLiteral("title")).toString().endsWith(c.title));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(box.value(QStringLiteral("text")).toString().contains(QStringLiteral("Sub 'DoImport' of Class Module 'Import'")));
            EXPECT_TRUE(box.value(QStringLiteral("text")).toString().contains(QStringLiteral("Duplicate key")));
        } else {
            EXPECT_TRUE(box.value(QStringLiteral("text")).toString().startsWith(c.message))
                << box.value(QStringLiteral("text")).toString().toStdString();
            // The style is checked only for the database-not-found boxes.
            EXPECT_EQ(box.value(QStringLiteral("style")).toInt(), lh::vbCritical);
        }
    }
    qunsetenv("LH_PROBE_IMPORTED");
}

namespace {

// Counts paint events, so the test can show that a widget still repaints while input is held back.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST_F(ProbeTest, WindowsRepaintButTakeNoInputWhileACallRuns)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* canvas = new PaintCounter;
    canvas->setParent(&window);
    canvas->setGeometry(0, 40, 100, 100);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Handles pending events left over from showing the window, before the call starts.
    QCoreApplication::processEvents();

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int paintsDuring = -1;
    bool timerRan = false;
    // Fires 50 ms into the probe's 500 ms hang, so it can only run if the call handles events
    // while waiting; the click and the key press must not reach the button, and repaint() must
    // paint exactly once.
    QTimer::singleShot(50, [&] {
        timerRan = true;
        EXPECT_TRUE(callRunning());
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        const int before = canvas->paints;
        canvas->repaint();
        paintsDuring = canvas->paints - before;
    });

    answer("hang:500");
    EXPECT_TRUE(CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", ""}));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(paintsDuring, 1);

    // Input works again once the plug-in has answered.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ProbeTest, CallsDoNotNestAndInputComesBackAfterAFailure)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // During the call a timer tries a second call and opens a new window:
    // the second call is refused, the new window takes clicks, the old one
    // does not.
    Error nested(0, {}, {});
    int newClicks = 0;
    std::unique_ptr<QPushButton> popup;
    // During the 600 ms hang the timer tries a second call, then opens a new window and clicks
    // both windows.
    QTimer::singleShot(50, [&] {
        nested = errorOf([] { CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"x", "y"}); });
        popup = std::make_unique<QPushButton>(QStringLiteral("OK"));
        QObject::connect(popup.get(), &QPushButton::clicked, [&] { ++newClicks; });
        popup->show();
        // The new window is clicked only once it is exposed; otherwise newClicks stays 0 and the
        // check below fails.
        if (QTest::qWaitForWindowExposed(popup.get()))
            QTest::mouseClick(popup.get(), Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    answer("hang:600");
    EXPECT_TRUE(CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", "01"}));
    EXPECT_EQ(nested.number(), ErrCallRunning);
    EXPECT_TRUE(nested.description().contains(QStringLiteral("still running"))) << nested.description().toStdString();
    // The record still holds the first call's arguments, so the refused nested call started no
    // probe.
    EXPECT_EQ(strings(received().value(QStringLiteral("args"))), (QStringList{"db", "01"})); // the first call's
    EXPECT_EQ(newClicks, 1);
    EXPECT_EQ(clicks, 0);

    // A call that fails still gives the input back, and calls go on.
    for (const char* how : {"crash", "error:5:bad"}) {
        answer(how);
        errorOf([] { CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", "01"}); });
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(clicks, 2);
    answer("True");
    EXPECT_TRUE(CreateObject(QStringLiteral("Probe.Import")).call(QStringLiteral("DoImport"), {"db", "01"}));
}
