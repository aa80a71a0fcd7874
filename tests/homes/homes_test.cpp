// Each rule of the program in its one home: a table of rows "this spelling in
// program code -> the only files allowed -> why", read over every source of
// the program (tests, benchmarks and test support left out: their raw SQL
// is the baseline a rule is measured against), as it is when the test runs.
// A row fails naming the file and line of each spelling outside its home.
//
// A spelling is looked for in one of two views of a source: its code with
// the comments left out, or its string literals (adjacent ones joined, so a
// statement split over lines reads as one), where the SQL is. Each row also
// carries a planted second spelling, which the row must find anywhere but
// in its home: a pattern that stops finding what it guards fails there.

#include "levyhall/shell/data/schema.h"
#include "testsupport/scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// ---- reading a source ------------------------------------------------------------------------

// A run of string literals: their characters as written (escapes kept) and
// the line of each character.
struct LiteralRun {
    QString text;
    QList<int> lines;
};

struct SourceFile {
    QString path;   // relative to the source root, with "/"
    QString code;   // the text with comments blanked (same length, same lines)
    QList<int> lineStarts;
    QList<LiteralRun> literals;

    int lineAt(qsizetype offset) const
    {
        return int(std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), int(offset)) - lineStarts.cbegin());
    }
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

SourceFile readSourceText(const QString& path, const QString& text)
{
    SourceFile f;
    f.path = path;
    f.code = text;
    f.lineStarts << 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\n'))
            f.lineStarts << int(i + 1);

    const qsizetype n = text.size();
    auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(); };
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (f.code.at(k) != QLatin1Char('\n'))
                f.code[k] = QLatin1Char(' ');
    };
    bool runOpen = false;
    auto append = [&](QChar c, qsizetype offset) {
        if (!runOpen) {
            f.literals.append(LiteralRun{});
            runOpen = true;
        }
        f.literals.last().text += c;
        f.literals.last().lines << f.lineAt(offset);
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = at(i);
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            blank(i, stop);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            blank(i, stop);
            i = stop;
            continue;
        }
        // A string literal, with its prefix (u8, u, U, L, R).
        qsizetype q = i;
        if (!(i > 0 && isWordChar(at(i - 1)))) {
            while (q < n && q - i < 3 && (at(q) == QLatin1Char('u') || at(q) == QLatin1Char('8') || at(q) == QLatin1Char('U') ||
                                          at(q) == QLatin1Char('L') || at(q) == QLatin1Char('R')))
                ++q;
        }
        if (at(q) == QLatin1Char('"')) {
            const bool raw = q > i && at(q - 1) == QLatin1Char('R');
            if (raw) {
                const qsizetype open = text.indexOf(QLatin1Char('('), q + 1);
                const QString delimiter = text.mid(q + 1, open - q - 1);
                const QString closer = QLatin1Char(')') + delimiter + QLatin1Char('"');
                const qsizetype end = text.indexOf(closer, open + 1);
                const qsizetype stop = end < 0 ? n : end;
                for (qsizetype k = open + 1; k < stop; ++k)
                    append(at(k), k);
                i = end < 0 ? n : end + closer.size();
                continue;
            }
            qsizetype k = q + 1;
            while (k < n && at(k) != QLatin1Char('"') && at(k) != QLatin1Char('\n')) {
                if (at(k) == QLatin1Char('\\') && k + 1 < n) {
                    append(at(k), k);
                    ++k;
                }
                append(at(k), k);
                ++k;
            }
            if (!runOpen) { // an empty literal still opens its run
                f.literals.append(LiteralRun{});
                runOpen = true;
            }
            i = k + 1;
            continue;
        }
        // A character literal ('"' must not open a string); a digit
        // separator (1'000) is none.
        if (c == QLatin1Char('\'') && !(i > 0 && at(i - 1).isDigit())) {
            qsizetype k = i + 1;
            while (k < n && at(k) != QLatin1Char('\'') && at(k) != QLatin1Char('\n'))
                k += at(k) == QLatin1Char('\\') ? 2 : 1;
            i = k + 1;
            runOpen = false;
            continue;
        }
        if (!c.isSpace())
            runOpen = false;
        ++i;
    }
    return f;
}

// The program's sources: every .cpp and .h below the root, leaving out
// tests, benchmarks, test support, hidden folders and build folders.
QList<SourceFile> readProgramSources(const QString& root)
{
    static const QStringList leftOut = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("testsupport")};
    QList<SourceFile> out;
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QDir dir(folders.takeFirst());
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            continue;
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isDir()) {
                if (!fi.fileName().startsWith(QLatin1Char('.')) && !leftOut.contains(fi.fileName()) && !fi.isSymLink())
                    folders << fi.filePath();
                continue;
            }
            if (fi.suffix() != QLatin1String("cpp") && fi.suffix() != QLatin1String("h"))
                continue;
            QFile file(fi.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            out << readSourceText(QDir(root).relativeFilePath(fi.filePath()), QString::fromUtf8(file.readAll()));
        }
    }
    return out;
}

const QList<SourceFile>& programSources()
{
    static const QList<SourceFile> sources = readProgramSources(lh::test::sourceDir());
    return sources;
}

// ---- the rows -----------------------------------------------------------------------------

enum class Look { Code, Literals };

struct RuleHome {
    const char* name;       // the test's name
    const char* spelling;   // what is looked for, in words
    Look look;
    QStringList patterns;   // regular expressions, any of which is a spelling
    bool anyCase;           // SQL: no regard to case
    QStringList homes;      // the files (or folders, ending in "/") where the spelling belongs
    const char* why;
    const char* planted;    // a second spelling as a source line would hold it (or lines: one on each)
};
void PrintTo(const RuleHome& r, std::ostream* os) { *os << r.name; }

// A column, maybe named through its table ("a.Paid", "[Paid]").
QString columnOf(const QString& names) { return QStringLiteral(R"((?:\b\w+\.)?\[?\b(?:%1)\b\]?)").arg(names); }

// The conditions on a state's columns: any coalesce() of one, an order or
// inequality comparison, a bare flag or an equality where a condition
// stands (after Where, And, Or, When, On, a parenthesis, and a Not); for columns
// that name a row of another table (`ids`) an equality with a bound value
// ("BankDepositID=?": the checks of one deposit) is a relation, not a state.
QStringList stateConditions(const QString& flags, const QString& ids)
{
    const QString all = flags + QLatin1Char('|') + ids;
    const QString where = QStringLiteral(R"((?:\b(?:where|and|or|when|on|then|else)\s+|\(\s*)(?:not\s+)?)");
    return {
        QStringLiteral(R"(\bcoalesce\s*\(\s*%1\s*,)").arg(columnOf(all)),
        columnOf(all) + QStringLiteral(R"(\s*(?:<>|!=|<=|>=|<|>))"),
        where + columnOf(flags) + QStringLiteral(R"(\s*(?:=|\bis\b|\bin\b|\)|$|\b(?:and|or|then|order|group|limit)\b))"),
        where + columnOf(ids) + QStringLiteral(R"(\s*(?:=(?!\s*\?)|\bis\b|\bin\b))"),
    };
}

// The money columns of the schema's tables and work tables, as SQL names them.
QString moneyColumns()
{
    QStringList names;
    for (const lh::db::TableDef& t : SchemaTables() + ConnectionWorkTables())
        for (const lh::db::FieldDef& f : t.fields)
            if (f.type == lh::db::FieldType::Currency && !names.contains(f.name))
                names << f.name;
    QStringList alternatives;
    for (const QString& name : names)
        alternatives << (name.contains(QLatin1Char(' ')) ? QStringLiteral(R"(\[%1\])").arg(QRegularExpression::escape(name))
                                                          : QStringLiteral(R"(\b%1\b)").arg(QRegularExpression::escape(name)));
    return alternatives.join(QLatin1Char('|'));
}

const std::vector<RuleHome>& ruleHomes()
{
    static const QString quoteChar = QStringLiteral(R"((?:QLatin1Char\s*\(\s*'\\''\s*\)|QChar\s*\(\s*'\\''\s*\)|'\\''|)"
                                                    R"((?:QStringLiteral|QLatin1String|QString)\s*\(\s*"'"\s*\)|u?"'"))");
    static const std::vector<RuleHome> rows = {
        {"BillState",
         "a condition on a bill's state columns (Paid, PaymentPending, Remitted, RemittalID, Closed)",
         Look::Literals,
         stateConditions(QStringLiteral("Paid|PaymentPending|Remitted|Closed"), QStringLiteral("RemittalID")),
         true,
         {QStringLiteral("levyhall/engine/billstates_p.h")},
         "every reader asks a bill's state one way: BillStates, beside the life of a bill (HACKING: A bill's states)",
         R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where ParID=? And coalesce(Paid,0)=0"), {parId});)p"},
        {"CheckOrRefundState",
         "a condition on a check's state (Deposited, BankDepositID, ClearedBank) or a refund's (Sent)",
         Look::Literals,
         stateConditions(QStringLiteral("Deposited|ClearedBank|Sent"), QStringLiteral("BankDepositID")),
         true,
         {QStringLiteral("levyhall/engine/checkstates_p.h")},
         "\"on hand\", \"deposited\" and \"sent\" mean one thing to the deposit screen, the dashboard and the backout: "
         "CheckStates and RefundStates, beside the life of a check",
         R"p(db.value(QStringLiteral("Select Count(*) From Checks Where PaymentID=? And Deposited<>0"), {id});)p"},
        {"FileLock",
         "a lock on a file: fcntl's record locks (F_OFD_SETLK, F_SETLK, ...), flock(), lockf(), QLockFile",
         Look::Code,
         {QStringLiteral(R"(\bF_(?:OFD_)?(?:SETLKW?|GETLK)\b)"), QStringLiteral(R"(\bflock\s*\()"),
          QStringLiteral(R"(\blockf\s*\()"), QStringLiteral(R"(\bQLockFile\b)")},
         false,
         {QStringLiteral("platform/runtime/heldfile.cpp")},
         "the program holds a file one way, HeldFile: opened without following a link, locked, proved to be the "
         "file at its name, let go however its holder ends (the lock file, the run record, the settings' writers, "
         "the error log, the one-instance lock)",
         R"p(if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;
while (::flock(fd, LOCK_EX) != 0) {}
QLockFile lock(path + QStringLiteral(".lock"));
(void)::lockf(fd, F_LOCK, 0);
if (::fcntl(fd, F_SETLKW, &fl) != 0) return false;)p"},
        {"Quoting",
         "text put between single quotes, or its quotes doubled, by a helper of its own",
         Look::Code,
         {quoteChar + QStringLiteral(R"(\s*\+\s*[^;]*?\+\s*)") + quoteChar,
          QStringLiteral(R"(\breplace\s*\(\s*)") + quoteChar + QStringLiteral(R"(\s*,\s*(?:QLatin1String|QStringLiteral|QString)?\s*\(?\s*"''")")},
         false,
         {QStringLiteral("levyhall/shell/data/datahelpers.cpp"), QStringLiteral("toolvane/kostring.cpp"), QStringLiteral("platform/db/")},
         "values reach SQL bound; QuoteSQL (datahelpers.h) is the one SQL literal, tv::ko::sq the one quoted text of a "
         "message, and the data layer writes its own SQL text",
         R"p(QString quote(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); })p"},
        {"FloatingMoneySum",
         "Sum(), Total() or Avg() over a money column",
         Look::Literals,
         {QStringLiteral(R"(\b(?:sum|total|avg)\s*\((?:[^()]|\([^()]*\))*?(?:%1))").arg(moneyColumns())},
         true,
         {},
         "a floating-point sum drifts over a county's rows: money is summed by SumMoney, exactly (HACKING: Money is "
         "summed in SQL one way)",
         R"p(db.currencyValue(QStringLiteral("Select Sum(a.AmountPaid) From AssessedValues a"));)p"},
        {"MethodByName",
         "a method called by its name (invokeMethod with a name, SIGNAL()/SLOT(), indexOfMethod)",
         Look::Code,
         {QStringLiteral(R"(\binvokeMethod\s*\(\s*[^,;()]*(?:\([^()]*\))?\s*,\s*(?:"|u8?"|QStringLiteral|QLatin1String|QByteArrayLiteral|qPrintable|[\w:.>-]+\s*\.\s*(?:toLatin1|toUtf8|constData|data)\s*\())"),
          QStringLiteral(R"(\b(?:SIGNAL|SLOT)\s*\(|\bindexOf(?:Method|Slot|Signal)\s*\()")},
         false,
         {},
         "screens reach each other through typed signals and interfaces, which the compiler checks; a name is found "
         "only when it runs, or never",
         R"p(QMetaObject::invokeMethod(parcels, "UpdateParcel", Qt::QueuedConnection);)p"},
        {"CollectorSettings",
         "a key of the collector's settings (tcTitle, tcAddr1, tcAddr2, tcHours1, tcHours2, tcPhone, BankName, "
         "BankAccount)",
         Look::Literals,
         {QStringLiteral(R"(\b(?:tc(?:Title|Addr[12]|Hours[12]|Phone)|Bank(?:Name|Account))\b)")},
         false,
         {QStringLiteral("levyhall/shell/data/storedsettings.h")},
         "the Preferences dialog writes and the printed bill and deposit report read the same settings: one "
         "declaration of each (section, key, default)",
         "b.tcPhone = lh::GetSetting(appTitle, QStringLiteral(\"Settings\"), QStringLiteral(\"tcPhone\"));\n"
         "job.bankName = lh::GetSetting(LevyhallTitle(), section, QStringLiteral(\"BankName\"));"},
        {"SettingsName",
         "a per-user setting read or written under an application name spelled out",
         Look::Code,
         {QStringLiteral(R"(\b(?:GetSetting|SaveSetting|DeleteSetting|GetAllSettings|SaveTabs|GetTabs)\s*\(\s*(?:QStringLiteral|QLatin1String|QString\s*\(|u?"))")},
         false,
         {},
         "the program and its plug-ins keep their settings under one name, lh::stored::SettingsApp (storedsettings.h), "
         "which LevyhallTitle(), MainAppTitle() and the lookup-list editor hand on; a plug-in reads them under the "
         "title its caller hands it",
         R"p(const QString v = lh::GetSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QStringLiteral("SupportEmail"));)p"},
        {"SchemaText",
         "a table, index, view or trigger written as SQL (CREATE TABLE, CREATE INDEX, ...)",
         Look::Literals,
         {QStringLiteral(R"(\bcreate\s+(?:temp(?:orary)?\s+)?(?:unique\s+)?(?:table|index|view|trigger)\b)")},
         true,
         {QStringLiteral("levyhall/shell/data/schema.cpp"), QStringLiteral("platform/db/")},
         "every table, column and index has one definition, the schema's (work tables included), which the data "
         "layer makes (HACKING: The schema)",
         R"p(db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)"));)p"},
        {"SqliteHeader",
         "the SQLite header included",
         Look::Code,
         {QStringLiteral(R"(#\s*include\s*[<"]sqlite3\.h[>"])")},
         false,
         {QStringLiteral("platform/db/")},
         "only the data layer talks to SQLite; no other library names its handle (HACKING: Layers)",
         R"p(#include "sqlite3.h")p"},
    };
    return rows;
}

struct Spelling {
    QString path;
    int line = 0;
    QString text;
};

bool isHome(const RuleHome& row, const QString& path)
{
    return std::any_of(row.homes.cbegin(), row.homes.cend(), [&](const QString& home) {
        return home.endsWith(QLatin1Char('/')) ? path.startsWith(home) : path == home;
    });
}

// The row's patterns, compiled (a pattern that does not compile fails the test).
QList<QRegularExpression> patternsOf(const RuleHome& row)
{
    QList<QRegularExpression> out;
    for (const QString& p : row.patterns) {
        out << QRegularExpression(p, row.anyCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
        EXPECT_TRUE(out.last().isValid()) << row.name << ": " << p.toStdString() << ": " << out.last().errorString().toStdString();
    }
    return out;
}

QList<Spelling> spellingsIn(const RuleHome& row, const QList<QRegularExpression>& patterns, const SourceFile& f)
{
    QList<Spelling> out;
    auto add = [&](const QString& path, int line, const QString& text) {
        for (const Spelling& s : out)
            if (s.line == line)
                return;
        out.append({path, line, text.simplified()});
    };
    for (const QRegularExpression& re : patterns) {
        if (row.look == Look::Code) {
            for (auto it = re.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                add(f.path, f.lineAt(m.capturedStart()), m.captured());
            }
        } else {
            for (const LiteralRun& run : f.literals)
                for (auto it = re.globalMatch(run.text); it.hasNext();) {
                    const auto m = it.next();
                    add(f.path, run.lines.value(m.capturedStart()), m.captured());
                }
        }
    }
    std::sort(out.begin(), out.end(), [](const Spelling& a, const Spelling& b) { return a.line < b.line; });
    return out;
}

class RuleHomes : public ::testing::TestWithParam<RuleHome> {};

TEST_P(RuleHomes, NoSpellingOutsideItsHome)
{
    const RuleHome& row = GetParam();
    const QList<QRegularExpression> patterns = patternsOf(row);
    QStringList outside;
    for (const SourceFile& f : programSources()) {
        if (isHome(row, f.path))
            continue;
        for (const Spelling& s : spellingsIn(row, patterns, f))
            outside << QStringLiteral("%1:%2: %3").arg(s.path).arg(s.line).arg(s.text);
    }
    EXPECT_TRUE(outside.isEmpty()) << row.spelling << ", outside "
                                   << (row.homes.isEmpty() ? std::string("(no file: never)")
                                                           : row.homes.join(QStringLiteral(", ")).toStdString())
                                   << " (" << row.why << "):\n  " << outside.join(QStringLiteral("\n  ")).toStdString();
}

TEST_P(RuleHomes, FindsAPlantedSecondSpelling)
{
    const RuleHome& row = GetParam();
    const QList<QRegularExpression> patterns = patternsOf(row);
    const QString text = QStringLiteral("// a line planted by the test\n") + QString::fromUtf8(row.planted) + QLatin1Char('\n');
    const QList<Spelling> found = spellingsIn(row, patterns, readSourceText(QStringLiteral("levyhall/planted.cpp"), text));
    // One spelling on each planted line.
    const qsizetype lines = QString::fromUtf8(row.planted).count(QLatin1Char('\n')) + 1;
    ASSERT_EQ(found.size(), lines) << row.planted;
    for (qsizetype i = 0; i < lines; ++i)
        EXPECT_EQ(found.at(i).line, int(i) + 2);
    EXPECT_FALSE(isHome(row, found.first().path));
    // Commented out it is no spelling.
    EXPECT_TRUE(spellingsIn(row, patterns, readSourceText(QStringLiteral("levyhall/planted.cpp"), QStringLiteral("/* ") + text + QStringLiteral(" */")))
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleHomes, ::testing::ValuesIn(ruleHomes()),
                         [](const ::testing::TestParamInfo<RuleHome>& info) { return std::string(info.param.name); });

// The views the rows read: a statement split over literals reads as one, a
// quote inside a character literal or an escaped one opens no string, and
// what the scan leaves out it leaves out.
TEST(RuleHomeSources, LiteralsCommentsAndTheFilesRead)
{
    const SourceFile f = readSourceText(QStringLiteral("x.cpp"), QStringLiteral(
        "auto a = QStringLiteral(\"Select ID From Checks \"\n"
        "                        \"Where Sent<>0\"); // not \"a literal\"\n"
        "char q = '\"'; const char* s = \"say \\\"hi\\\"\"; /* \"no\" */ auto r = R\"x(raw \"x\" text)x\";\n"
        "int n = 1'000; auto b = u\"after\";\n"));
    QStringList texts;
    for (const LiteralRun& run : f.literals)
        texts << run.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Select ID From Checks Where Sent<>0"), QStringLiteral("say \\\"hi\\\""),
                                  QStringLiteral("raw \"x\" text"), QStringLiteral("after")}));
    EXPECT_EQ(f.literals.first().lines.last(), 2);
    EXPECT_EQ(f.literals.last().lines.first(), 4);
    EXPECT_FALSE(f.code.contains(QStringLiteral("not \"a literal\"")));
    EXPECT_EQ(f.code.count(QLatin1Char('\n')), 4);

    QStringList paths;
    for (const SourceFile& s : programSources())
        paths << s.path;
    EXPECT_GT(paths.size(), 300);
    for (const char* known : {"levyhall/engine/billstates_p.h", "platform/db/sessions.cpp", "plugins/quillpress/billdata.cpp"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(known))) << known;
    for (const QString& p : paths)
        EXPECT_FALSE(p.contains(QStringLiteral("tests/")) || p.startsWith(QStringLiteral("bench/")) ||
                     p.contains(QStringLiteral("/bench/")) || p.startsWith(QStringLiteral("testsupport/")) ||
                     p.startsWith(QStringLiteral("build")))
            << p.toStdString();
}

} // namespace
