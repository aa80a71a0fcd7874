// Each rule of the program in its one home: a table of rows "this spelling in
// program code -> the only files allowed -> why", read over every source of
// the program (tests, benchmarks and test support left out: their raw SQL
// is the baseline a rule is measured against), as it is when the test runs.
// A row fails naming the file and line of each spelling outside its home.
//
// A spelling is looked for in one of two views of a source: its code with
// the comments left out, or its string literals (adjacent ones joined, so a
// statement split over lines reads as one), where the SQL is. Each row also
// carries two tables: lines of code it must find (second spellings a
// newcomer would write) and lines it must let pass (captions, messages,
// comments, the rule's own calls), so a pattern that reaches too little or
// too far fails there. Where the engine (the statement check of the test
// programs) or the compiler keeps a rule, its row is a second net.

#include "levyhall/shell/rules/schema.h"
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
    // The characters as the source writes them between the quotes: an escape stays two characters,
    // so \" is a backslash and a quote, and a pattern meets the text a reader sees. Literals
    // joined into one run follow each other with nothing between them, so "Checks " then "Where"
    // reads Checks Where.
    QString text;
    // One entry per character of text, kept in step with it: lines.value(i) is the 1-based line of
    // text.at(i). This is how a match in a joined run is reported at the line where its first
    // character was written.
    QList<int> lines;
};

// One source, read once, in two views: code for Look::Code rows and literals for Look::Literals
// rows. lineStarts turns an offset into code into a line, and each run carries its own lines, so
// both views report the same numbering.
struct SourceFile {
    QString path;   // relative to the source root, with "/"
    // Only comments are blanked; string and character literals stay in this view. So a Code
    // pattern can match a quote written as QStringLiteral("'") or a bracket inside a literal,
    // while an #include or a call inside a comment matches nothing.
    QString code;   // the text with comments blanked (same length, same lines)
    QList<int> lineStarts;
    // Runs in the order they open. Literals separated only by whitespace or comments share a run;
    // any other code character between them starts a new one.
    QList<LiteralRun> literals;

    int lineAt(qsizetype offset) const
    {
        return int(std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), int(offset)) - lineStarts.cbegin());
    }
};

// Letters, digits and underscore. A quote right after one belongs to an identifier's end, so
// fooR"x" is no raw literal. The letters before a quote count as a prefix only at a word's start.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

SourceFile readSourceText(const QString& path, const QString& text)
{
    SourceFile f;
    f.path = path;
    // The code view starts as the whole text and is blanked in place, keeping its length. An
    // offset found in it is therefore an offset into the text, and lineAt applies to both.
    f.code = text;
    // Line starts are taken from the raw text before any blanking. Blanking keeps every newline,
    // so they stay right for the code view.
    f.lineStarts << 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\n'))
            f.lineStarts << int(i + 1);

    const qsizetype n = text.size();
    // Past the end, at() gives a null QChar, which equals none of the characters tested. So the
    // scan can look at a neighbour (at(i + 1), at(q)) without a bounds check.
    auto at = [&](qsizetype i) { return i < n ? text.at(i) : QChar(); };
    // Turns a span into spaces but leaves each newline, so a comment over three lines still leaves
    // three lines. A to past the end is clipped to n.
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (f.code.at(k) != QLatin1Char('\n'))
                f.code[k] = QLatin1Char(' ');
    };
    // Whether the next literal character extends the last run. append opens a run when it is
    // false. Any non-space character outside comments and literals sets it false, and so does each
    // character literal. Whitespace and comments leave it as it is, so a statement split into
    // "...Checks " and "Where..." over two lines stays one run, even with a comment between.
    bool runOpen = false;
    // Adds one character to the open run, with the line of its offset, opening a run first when
    // none is open.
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
        // A line comment is blanked up to its newline, which stays. That newline is then read as
        // whitespace, so the run of a literal before the comment stays open.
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
        // A prefix is read only at a word's start, and is at most three characters from u, 8, U,
        // L, R: u8R"(x)" moves q three to the quote, and LR or uR two. If no quote follows the
        // letters, q is ignored and the scan moves past the first letter as ordinary code.
        if (!(i > 0 && isWordChar(at(i - 1)))) {
            while (q < n && q - i < 3 && (at(q) == QLatin1Char('u') || at(q) == QLatin1Char('8') || at(q) == QLatin1Char('U') ||
                                          at(q) == QLatin1Char('L') || at(q) == QLatin1Char('R')))
                ++q;
        }
        // q stands on the opening quote: q == i for a plain literal, q > i after a prefix.
        if (at(q) == QLatin1Char('"')) {
            // A raw literal is one whose last prefix letter is R (R, uR, u8R, LR). Its body has no
            // escapes and may span lines.
            const bool raw = q > i && at(q - 1) == QLatin1Char('R');
            if (raw) {
                // The delimiter is what stands between the quote and the first '('. In R"x(raw "x"
                // text)x" it is x, so the closer is )x" and the body raw "x" text goes into the
                // run, quotes included, each character with the line it is on.
                const qsizetype open = text.indexOf(QLatin1Char('('), q + 1);
                const QString delimiter = text.mid(q + 1, open - q - 1);
                const QString closer = QLatin1Char(')') + delimiter + QLatin1Char('"');
                const qsizetype end = text.indexOf(closer, open + 1);
                // A body never closed runs to the end of the text.
                const qsizetype stop = end < 0 ? n : end;
                for (qsizetype k = open + 1; k < stop; ++k)
                    append(at(k), k);
                // The scan resumes after the whole closer. The run stays open, so a raw literal
                // joins a plain one beside it.
                i = end < 0 ? n : end + closer.size();
                continue;
            }
            // A plain literal ends at its closing quote, or at a newline when it is never closed.
            // A backslash and the character after it go in together, so \" is kept as two
            // characters and never ends the literal: "say \"hi\"" yields say \"hi\".
            qsizetype k = q + 1;
            while (k < n && at(k) != QLatin1Char('"') && at(k) != QLatin1Char('\n')) {
                if (at(k) == QLatin1Char('\\') && k + 1 < n) {
                    append(at(k), k);
                    ++k;
                }
                append(at(k), k);
                ++k;
            }
            // An empty literal appends nothing, so it opens its run here. It stays in the list as
            // a run with no characters, and a literal that follows it with only whitespace between
            // joins that run.
            if (!runOpen) { // an empty literal still opens its run
                f.literals.append(LiteralRun{});
                runOpen = true;
            }
            // Skips the closing quote. For a literal never closed, k stands on the newline and
            // that is skipped instead; lineStarts was taken beforehand and does not change.
            i = k + 1;
            continue;
        }
        // A character literal ('"' must not open a string); a digit
        // separator (1'000) is none.
        if (c == QLatin1Char('\'') && !(i > 0 && at(i - 1).isDigit())) {
            // Scanned to the closing quote or the line's end, a backslash skipping the character
            // after it, so '\'' and '"' end at their own closing quote. A character literal is no
            // literal text, and it clears runOpen, so one between two strings splits them. Without
            // the digit test, 1'000 would open a character literal that finds no closing quote and
            // swallows the rest of the line, u"after" included.
            qsizetype k = i + 1;
            while (k < n && at(k) != QLatin1Char('\'') && at(k) != QLatin1Char('\n'))
                k += at(k) == QLatin1Char('\\') ? 2 : 1;
            i = k + 1;
            runOpen = false;
            continue;
        }
        // Any other visible character ends the run. In QStringLiteral("...Parid='") + s +
        // QStringLiteral("'"), the ) and + leave two runs, the first ending in a quote. That
        // ending is what ValueInSql's pattern ending in '$ looks for.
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
    // Folder names left out at any depth, compared to the name alone: a folder called tests inside
    // platform is left out as well as the top one.
    static const QStringList leftOut = {QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("testsupport")};
    QList<SourceFile> out;
    QStringList folders{root};
    // Breadth-first over folders, each listed by name, so the list comes out in the same order on
    // each run.
    while (!folders.isEmpty()) {
        const QDir dir(folders.takeFirst());
        // A folder holding CMakeCache.txt is a CMake build tree and is skipped with everything
        // below it, the root included if it is one.
        if (dir.exists(QStringLiteral("CMakeCache.txt")))
            continue;
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
            if (fi.isDir()) {
                // Hidden folders, left-out names and links to folders are not walked.
                if (!fi.fileName().startsWith(QLatin1Char('.')) && !leftOut.contains(fi.fileName()) && !fi.isSymLink())
                    folders << fi.filePath();
                continue;
            }
            // Only .cpp and .h files are read. A file that will not open is passed over without a
            // failure.
            if (fi.suffix() != QLatin1String("cpp") && fi.suffix() != QLatin1String("h"))
                continue;
            QFile file(fi.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Paths are made relative to the root with "/", the form homes and named exceptions
            // are written in. Contents are read as UTF-8.
            out << readSourceText(QDir(root).relativeFilePath(fi.filePath()), QString::fromUtf8(file.readAll()));
        }
    }
    return out;
}

const QList<SourceFile>& programSources()
{
    // Read once per test process, on first use, and shared by every row and test: the sources as
    // they are at that moment.
    static const QList<SourceFile> sources = readProgramSources(lh::test::sourceDir());
    return sources;
}

// ---- the rows -----------------------------------------------------------------------------

enum class Look { Code, Literals };

// One rule. The tests made from it look for any of its patterns in the chosen view of each program
// source outside its homes, and check the patterns against mustFind and mustPass.
struct RuleHome {
    const char* name;       // the test's name
    const char* spelling;   // what is looked for, in words
    // Code matches the text with comments blanked. Literals matches each run of joined string
    // literals, one run at a time, so a ^ or $ in such a pattern means the start or end of a run.
    Look look;
    QStringList patterns;   // regular expressions, any of which is a spelling
    // Case-insensitive matching for all of the row's patterns. A row that otherwise keeps case
    // turns it off inline for one pattern, as FileCreation does with (?i) before vacuum into.
    bool anyCase;           // SQL: no regard to case
    // A home ending in "/" takes every file below that folder by prefix; any other home is one
    // exact path. An empty list means the spelling belongs nowhere, and the failure says so.
    QStringList homes;      // the files (or folders, ending in "/") where the spelling belongs
    // Printed with the failure, after the homes.
    const char* why;
    // Lines of program code the row must find, one spelling on each: the
    // second spellings a newcomer would write.
    QStringList mustFind;
    // Lines it must let pass: captions and messages that read like the
    // rule, comments, the rule's own calls.
    QStringList mustPass;
};
// Lets gtest print a parameter by its name instead of the bytes of the struct.
void PrintTo(const RuleHome& r, std::ostream* os) { *os << r.name; }

// A column, maybe named through its table ("a.Paid", "[Paid]").
QString columnOf(const QString& names) { return QStringLiteral(R"((?:\b\w+\.)?\[?\b(?:%1)\b\]?)").arg(names); }

// A condition on a state's columns, as SQL writes one: the column handed to
// a function (coalesce, IfNull, ...), compared (<>, <, Is Null, In (...),
// Between, Like; = where a condition stands, not after Set), asked by a
// Case, or standing bare as a flag after Where or When (or a Not). A
// caption ("Bills pending or paid", "Not paid") has none of these.
QStringList stateConditions(const QString& columns)
{
    const QString column = columnOf(columns);
    // What may follow a column standing bare as a flag: the end of the run, a closing parenthesis,
    // or a keyword that ends a condition or starts the next clause. So Where Not Remitted at the
    // end of a run is a condition, while Where Notes... is not.
    const QString bareEnd = QStringLiteral(R"(\s*(?:$|\)|\b(?:and|or|then|order|group|limit)\b))");
    // Six forms, in order. First, the column as a function's first argument. Second, the column
    // before a comparison. Third, the column before = right after the run's start, a parenthesis
    // or a condition keyword, so Set Paid=1 is no condition. Fourth, Case column When. Fifth,
    // Where or When with the column standing bare. Sixth, And or Or Not with the column standing
    // bare. For "...ParID=? " + "And Remitted=False", the second run begins And Remitted=, which
    // the third form finds. The caption Not paid has no comparison and no Where before it, so no
    // form applies.
    return {
        QStringLiteral(R"(\b(?:coalesce|ifnull|nullif|iif|abs|cast|max|min)\s*\(\s*%1)").arg(column),
        column + QStringLiteral(R"(\s*(?:<>|!=|<=|>=|<|>|\bis\s+(?:not\s+)?null\b|\bnot\s+in\s*\(|\bin\s*\(|\bbetween\b|\blike\b))"),
        QStringLiteral(R"((?:^|\(|\b(?:where|and|or|on|when|not|having)\s)\s*%1\s*=)").arg(column),
        QStringLiteral(R"(\bcase\s+%1\s+when\b)").arg(column),
        QStringLiteral(R"(\b(?:where|when)\s+(?:not\s+)?%1)").arg(column) + bareEnd,
        QStringLiteral(R"(\b(?:and|or)\s+not\s+%1)").arg(column) + bareEnd,
    };
}

// The money columns of the schema's tables and work tables, as SQL names them.
QString moneyColumns()
{
    // Money columns are read from the schema's definitions, tables and work tables alike, so a
    // column added there as Currency is covered without editing a row. A name found in several
    // tables is listed once.
    QStringList names;
    for (const lh::db::TableDef& t : SchemaTables() + ConnectionWorkTables())
        for (const lh::db::FieldDef& f : t.fields)
            if (f.type == lh::db::FieldType::Currency && !names.contains(f.name))
                names << f.name;
    // A name with a space is matched only in brackets: Tax Amount would be matched as [Tax
    // Amount]. Any other name is matched between word boundaries. Each name is escaped, so only
    // the alternation is pattern syntax.
    QStringList alternatives;
    for (const QString& name : names)
        alternatives << (name.contains(QLatin1Char(' ')) ? QStringLiteral(R"(\[%1\])").arg(QRegularExpression::escape(name))
                                                          : QStringLiteral(R"(\b%1\b)").arg(QRegularExpression::escape(name)));
    // Joined with | to fill the %1 of FloatingMoneySum's pattern.
    return alternatives.join(QLatin1Char('|'));
}

const std::vector<RuleHome>& ruleHomes()
{
    // The ways code writes one single quote: as a character ('\'', or QLatin1Char or QChar of it),
    // or as a one-character string ("'" or u"'", bare or inside QStringLiteral, QLatin1String or
    // QString). Quoting's first pattern asks for one on each side of + ... +. Its second asks for
    // one as replace()'s first argument, followed by a doubled quote.
    static const QString quoteChar = QStringLiteral(R"((?:QLatin1Char\s*\(\s*'\\''\s*\)|QChar\s*\(\s*'\\''\s*\)|'\\''|)"
                                                    R"((?:QStringLiteral|QLatin1String|QString)\s*\(\s*u?"'"\s*\)|u?"'"))");
    // Turns UTF-8 C strings into a QStringList. The table writes them as raw literals with the
    // delimiter p, so the code lines keep their quotes, backslashes and parentheses as written.
    auto lines = [](std::initializer_list<const char*> l) {
        QStringList out;
        for (const char* s : l)
            out << QString::fromUtf8(s);
        return out;
    };
    // Built once. Each row becomes one instance of each parameterized test, named by its name
    // field. Fields follow the struct's order: name, spelling, look, patterns, anyCase, homes,
    // why, mustFind, mustPass. A Literals row reads SQL and other text written in strings; a Code
    // row reads calls, types and includes. Each mustFind and mustPass line is planted alone by
    // spellingsInPlantedLine and scanned in the row's view.
    static const std::vector<RuleHome> rows = {
        {"BillState",
         "a condition on a bill's state columns (Paid, PaymentPending, Remitted, RemittalID, Closed)",
         Look::Literals,
         stateConditions(QStringLiteral("Paid|PaymentPending|Remitted|Closed|RemittalID")),
         true,
         {QStringLiteral("levyhall/engine/billstates_p.h"), QStringLiteral("levyhall/shell/rules/schema.cpp")},
         "every reader asks a bill's state one way: BillStates, beside the life of a bill (HACKING: A bill's states); "
         "the conditions of the bills' partial indexes are defined with the indexes, and BillStates takes them from "
         "there; the test programs' check of every statement keeps it, this row is a second net",
         lines({R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where ParID=? And IfNull(Paid,0)=0"), {parId});)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where ParID=? And coalesce(Paid,0)=0"), {parId});)p",
                R"p(rs.findFirst(QStringLiteral("Paid=0"));)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where RemittalID=?"), {-1});)p",
                R"p(db.value(QStringLiteral("Select Case Paid When 0 Then 'Open' Else 'Paid' End From AssessedValues Where ID=?"), {id});)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where Not Remitted"));)p",
                R"p(db.value(QStringLiteral("Select Count(*) From AssessedValues Where PaymentPending<>0"));)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where Closed In (0, 1)"));)p",
                R"p(db.rows(QStringLiteral("Select a.ID From AssessedValues a Where a.Paid Is Null"));)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where [Paid]=%1").arg(flag));)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where ParID=? ") + QStringLiteral("And Remitted=False"), {p});)p"}),
         lines({R"p(lblPending->setText(QStringLiteral("Bills pending or paid"));)p",
                R"p(grid->setHeader(2, QStringLiteral("Total (Amount Paid)"));)p",
                R"p(lh::MsgBox(QStringLiteral("The bill is paid or pending and cannot be removed."));)p",
                R"p(chkPaid->setText(QStringLiteral("Paid"));)p",
                R"p(cell->setText(QStringLiteral("Not paid"));)p",
                R"p(lbl->setText(QStringLiteral("Remitted on %1 (closed)").arg(day));)p",
                R"p(db.rows(QStringLiteral("Select ID From AssessedValues Where ") + BillStates().open());)p",
                R"p(// a bill Where Paid=0 is open: BillStates().open())p"})},
        {"CheckOrRefundState",
         "a condition on a check's state (Deposited, BankDepositID, ClearedBank) or a refund's (Sent)",
         Look::Literals,
         stateConditions(QStringLiteral("Deposited|ClearedBank|Sent|BankDepositID")),
         true,
         {QStringLiteral("levyhall/engine/checkstates_p.h")},
         "\"on hand\", \"deposited\" and \"sent\" mean one thing to the deposit screen, the dashboard and the backout: "
         "CheckStates and RefundStates, beside the life of a check; the test programs' check of every statement keeps "
         "it, this row is a second net",
         lines({R"p(db.value(QStringLiteral("Select Count(*) From Checks Where PaymentID=? And Deposited<>0"), {id});)p",
                R"p(db.rows(QStringLiteral("Select ID From Checks Where IfNull(ClearedBank,0)=0"));)p",
                R"p(rs.findFirst(QStringLiteral("Sent=0"));)p",
                R"p(db.rows(QStringLiteral("Select ID From Checks Where BankDepositID=? Order By ID"), {depositId});)p",
                R"p(db.value(QStringLiteral("Select Case Deposited When 0 Then 'On hand' End From Checks Where ID=?"), {id});)p",
                R"p(db.rows(QStringLiteral("Select ID From Refunds Where Not Sent"));)p",
                R"p(db.rows(QStringLiteral("Select k.ID From Checks k Where k.ClearedBank Is Null"));)p"}),
         lines({R"p(chkSent->setText(QStringLiteral("Sent"));)p",
                R"p(lbl->setText(QStringLiteral("Checks deposited and not cleared"));)p",
                R"p(lh::MsgBox(QStringLiteral("The refund was sent or the check deposited."));)p",
                R"p(col->setTitle(QStringLiteral("Cleared by the bank (Deposited)"));)p",
                R"p(db.execute(QStringLiteral("Delete From Refunds Where PaymentID=? And ") + RefundStates().notSent(), {id});)p"})},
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
         lines({R"p(if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return false;)p",
                R"p(while (::flock(fd, LOCK_EX) != 0) {})p",
                R"p(QLockFile lock(path + QStringLiteral(".lock"));)p",
                R"p(#include <QLockFile>)p",
                R"p((void)::lockf(fd, F_LOCK, 0);)p",
                R"p(if (::fcntl(fd, F_SETLKW, &fl) != 0) return false;)p"}),
         lines({R"p(if (!file.lock(lh::HeldFile::Lock::Exclusive, {}, lh::HeldFile::kWaitForever)) return;)p",
                R"p(lh::MsgBox(QStringLiteral("The file is locked by another workstation (flock)."));)p",
                R"p(// flock() and QLockFile are not used: HeldFile holds every file)p"})},
        {"FolderCalls",
         "a call that changes a folder by a path: a rename, a removal, a folder made or emptied, a copy or link "
         "made by name (rename, unlink, QFile::remove, removeRecursively, rmdir, mkdir, mkpath, QFile::copy, "
         "QFile::link, symlink, std::filesystem's)",
         Look::Code,
         {QStringLiteral(R"((?:\bstd::|::)rename\s*\()"), QStringLiteral(R"(\bQFile::(?:rename|remove|copy|link)\s*\()"),
          QStringLiteral(R"(::unlink\s*\()"), QStringLiteral(R"(\bremoveRecursively\s*\()"),
          QStringLiteral(R"((?:::|\bQDir\(\)\.)rmdir\s*\()"), QStringLiteral(R"((?:::|\.)mkdir\s*\()"),
          QStringLiteral(R"(\bmkpath\s*\()"), QStringLiteral(R"(::symlink\s*\()"),
          QStringLiteral(R"(\b(?:f|file|archive|old)\.(?:remove|rename)\s*\()"),
          QStringLiteral(R"(\b(?:std::)?(?:filesystem|fs)::(?:create_director(?:y|ies)|remove(?:_all)?|rename|copy(?:_file)?|)"
                         R"(create_(?:directory_|hard_)?symlink|resize_file|permissions)\s*\()")},
         false,
         {QStringLiteral("platform/runtime/folderhandle.cpp"), QStringLiteral("platform/runtime/heldfile.cpp"),
          QStringLiteral("platform/runtime/madefiles.cpp")},
         "in a folder another account may change, a name checked is no name trusted: every call there goes through "
         "one open handle of the folder (lh::FolderHandle: entries, never paths; no link followed; a name changed "
         "since it was made stops the step), and the files the program holds by a lock through HeldFile; a file the "
         "program made and could not finish goes by lh::RemoveMadeFile, only while its name leads to it",
         lines({R"p(QFile::remove(QDir(backupFolder).filePath(name));)p",
                R"p(if (!QFile::rename(temp, archivePath)) throw lh::Error(75, kSource, why);)p",
                R"p(::unlink(QFile::encodeName(path).constData());)p",
                R"p(QDir(work).removeRecursively();)p",
                R"p(QDir().rmdir(folder);)p",
                R"p(if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) return false;)p",
                R"p(if (!QDir(folder).mkdir(name)) return false;)p",
                R"p(QDir().mkpath(QFileInfo(copy).path());)p",
                R"p(std::rename(from.constData(), to.constData());)p",
                R"p(QFile::copy(path, kept);)p",
                R"p(f.remove();)p",
                R"p(std::filesystem::create_directories(folder.toStdString());)p",
                R"p(std::filesystem::remove_all(std::filesystem::path(work.toStdString()));)p",
                R"p(fs::rename(from, to);)p",
                R"p(std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing);)p"}),
         lines({R"p(if (!folder.rename(temp, made.facts, name, &why)) throw lh::Error(75, kSource, why);)p",
                R"p((void)tmp.removeTree(name, *at);)p",
                R"p(lh::RemoveMadeFile(path, made.facts);)p",
                R"p(lh::MsgBox(QStringLiteral("The old backup could not be removed."));)p",
                R"p(// never QFile::remove(path): the folder's handle removes it)p",
                R"p(const bool gone = into.remove(temp, made.facts, &kept);)p",
                R"p(if (!std::filesystem::exists(path)) return;)p",
                R"p(// never std::filesystem::remove_all(work): the folder's handle removes it)p"})},
        {"FileCreation",
         "a file or folder made new outside the one function that makes one from its MadeFile row: O_CREAT, fopen, "
         "an output file stream, QSaveFile, QTemporaryFile, QTemporaryDir, mkstemp, mkdtemp, creat, a QFile opened by "
         "name to write (not ExistingOnly), a writer handed a path (QPdfWriter, a printer's output file, "
         "workbook_new, an archive made by libzip, Qt's settings store), the engine making a database "
         "(SQLITE_OPEN_CREATE, VACUUM INTO)",
         Look::Code,
         {QStringLiteral(R"(\bO_CREAT\b)"), QStringLiteral(R"(\bfopen\s*\()"), QStringLiteral(R"(\bstd::(?:o?fstream|filebuf)\b)"),
          QStringLiteral(R"(\bQSaveFile\b)"), QStringLiteral(R"(\bQTemporary(?:File|Dir)\b)"),
          QStringLiteral(R"(\bmk(?:o?s|d)temps?\s*\()"), QStringLiteral(R"((?:^|[^\w.])creat\s*\()"),
          QStringLiteral(R"(\.open\(\s*(?:QIODevice|QIODeviceBase|QFile|QFileDevice)::(?:WriteOnly|Append|NewOnly|ReadWrite|Truncate)\b(?![^;]*\bExistingOnly\b))"),
          QStringLiteral(R"(\bQPdfWriter\s+\w+\s*\(\s*[^&\s)])"), QStringLiteral(R"(\bsetOutputFileName\s*\()"),
          QStringLiteral(R"(\bworkbook_new\s*\()"),
          QStringLiteral(R"(\bZIP_CREATE\b)"), QStringLiteral(R"(\bQSettings\b)"), QStringLiteral(R"(\bSQLITE_OPEN_CREATE\b)"),
          QStringLiteral(R"((?i)\bvacuum\s+into\b)")},
         false,
         {QStringLiteral("platform/runtime/folderhandle.cpp"), QStringLiteral("platform/runtime/heldfile.cpp"),
          QStringLiteral("platform/runtime/madefiles.cpp")},
         "every file the program makes is a row of MadeFile, made for its readers by lh::MakeFile, or by the layer "
         "under it (HeldFile, FolderHandle, MakeFolder) with its row's readers, and written through the descriptor "
         "made; where a library or the engine insists on opening a name itself, it writes in a folder of the user's "
         "alone (lh::PrivateWork) and the finished file is put in its place by lh::PlaceFile: its file is a named "
         "exception with its reason (namedExceptions)",
         lines({R"p(const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);)p",
                R"p(FILE* f = fopen(path.constData(), "w");)p",
                R"p(std::ofstream out(path.toStdString());)p",
                R"p(QSaveFile out(path);)p",
                R"p(QTemporaryFile tmp(folder + QStringLiteral("/x.XXXXXX"));)p",
                R"p(QTemporaryDir work;)p",
                R"p(const int fd = ::mkstemp(name.data());)p",
                R"p(if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;)p",
                R"p(if (out.open(QIODevice::Append)) out.write(line);)p",
                R"p(if (!f.open(QFile::WriteOnly)) return;)p",
                R"p(if (!f.open(QIODeviceBase::ReadWrite)) return;)p",
                R"p(QPdfWriter writer(path);)p",
                R"p(printer.setOutputFileName(path);)p",
                R"p(lxw_workbook* wb = workbook_new(file.constData());)p",
                R"p(const int fd = creat(path, 0600);)p",
                R"p(QSettings store(path, QSettings::IniFormat);)p",
                R"p(sqlite3_open_v2(name.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);)p",
                R"p(db.execute(QStringLiteral("Vacuum Into ?"), {copyPath});)p"}),
         lines({R"p(const lh::MadeNew made = lh::MakeFile(lh::MadeFile::ReportPdf, path, std::nullopt, true);)p",
                R"p(if (!file.open(made.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) throw lh::Error(75, kSource, why);)p",
                R"p(QPdfWriter writer(&file);)p",
                R"p(if (f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) f.setFileTime(t, QFileDevice::FileModificationTime);)p",
                R"p(QBuffer buf(&png); // opened by the image's writer)p",
                R"p(const lh::FolderHandle::File made = folder.createNewFile(stem, readers, &temp);)p",
                R"p(src.vacuumInto(copyPath);)p",
                R"p(lh::MsgBox(QStringLiteral("The report could not be created."));)p",
                R"p(proc.start(QIODevice::ReadWrite);)p"})},
        {"OfficeFileDoor",
         "a connection to the office's file opened or a file made outside the door: Connection::open, Connection::create",
         Look::Code,
         {QStringLiteral(R"(\bConnection::(?:open|create)\s*\()")},
         false,
         {QStringLiteral("platform/db/"), QStringLiteral("levyhall/shell/rules/officefile.cpp"),
          QStringLiteral("levyhall/shell/rules/schema.cpp"), QStringLiteral("levyhall/shell/startup.cpp"),
          QStringLiteral("levyhall/shell/upkeep/"), QStringLiteral("controls/gridwell/combotable.cpp")},
         "a program of this release opens the office's file through one door, OpenOfficeFile, which refuses a file not "
         "yet in this release's stored forms, so nothing of this release reads or writes an earlier form; the program's "
         "start (startup.cpp and its upkeep: the check, compaction, the structure update, the backup) works on the file "
         "as it lies, brings it to its forms and then asks the door's question; a blank file is made in the forms "
         "(CreateBlankDatabase); the property sheet's list, which cannot reach the door, only reads, in a program that "
         "opened the file through it",
         lines({R"p(lh::db::Connection db = lh::db::Connection::open(paths.at(0), ImportConnectionOptions());)p",
                R"p(call.DB = lh::db::Connection::open(call.Parameters.DBLocation);)p",
                R"p(db = Connection::open(path, o);)p",
                R"p(auto made = lh::db::Connection::create(path);)p"}),
         lines({R"p(lh::db::Connection db = OpenOfficeFile(paths.at(0), ImportConnectionOptions());)p",
                R"p(lh::MsgBox(QStringLiteral("The Connection::open of the file failed."));)p",
                R"p(// never Connection::open(path): the door opens the office's file)p",
                R"p(if (!db.isOpen()) return;)p"})},
        {"Quoting",
         "text put between single quotes, or its quotes doubled, by a helper of its own, or a value spliced into "
         "SQL between quotes",
         Look::Code,
         {quoteChar + QStringLiteral(R"(\s*\+\s*[^;]*?\+\s*)") + quoteChar,
          QStringLiteral(R"(\breplace\s*\(\s*)") + quoteChar + QStringLiteral(R"(\s*,\s*(?:QLatin1String|QStringLiteral|QString)?\s*\(?\s*"''")"),
},
         false,
         {QStringLiteral("levyhall/shell/rules/datahelpers.cpp"), QStringLiteral("toolvane/kostring.cpp"), QStringLiteral("platform/db/")},
         "values reach SQL bound; QuoteSQL (datahelpers.h) is the one SQL literal, tv::ko::sq the one quoted text of a "
         "message, and the data layer writes its own SQL text",
         lines({R"p(QString quote(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); })p",
                R"p(const QString q = QStringLiteral("'") + name.replace(QStringLiteral("'"), QStringLiteral("''")) + QStringLiteral("'");)p",
                R"p(return QString(u"'") + text + u"'";)p"}),
         lines({R"p(const QString where = QStringLiteral("Parid=") + QuoteSQL(s);)p",
                R"p(lh::MsgBox(QStringLiteral("The file %1 could not be opened.").arg(tv::ko::sq(path)));)p",
                R"p(lh::MsgBox(QStringLiteral("Don't close the window (%1)").arg(n));)p",
                R"p(// a value never goes into SQL as 'text': it is bound)p"})},
        {"NameQuoting",
         "a name quoted for SQL by hand: between brackets or double quotes put around it, \"[%1]\" or \"\\\"%1\\\"\" "
         "filled by arg(), or its double quotes doubled",
         Look::Code,
         {QStringLiteral(R"((?:QLatin1Char\s*\(\s*'\['\s*\)|QStringLiteral\s*\(\s*"\["\s*\))\s*\+\s*[\w.():>-]+\s*\+\s*(?:QLatin1Char\s*\(\s*'\]'\s*\)|QStringLiteral\s*\(\s*"\](?!\s)))"),
          QStringLiteral(R"("[^"\n]*\[%[1-9]\])"),
          QStringLiteral(R"(\breplace\s*\(\s*(?:QLatin1Char\s*\(\s*'"'\s*\)|u?'"'|QStringLiteral\s*\(\s*"\\""\s*\))\s*,\s*(?:QLatin1String|QStringLiteral)?\s*\(?\s*"\\"\\"")"),
          // "\"%1\"" alone, or in a literal that begins a statement.
          QStringLiteral(R"("\\"%[1-9]\\"")"),
          QStringLiteral(R"("\s*(?i:select|insert|update|delete|replace|create|drop|alter|pragma|with)\b[^"\n]*\\"%[1-9]\\")"),
          QStringLiteral(R"((?:QLatin1Char\s*\(\s*'"'\s*\)|QStringLiteral\s*\(\s*"\\""\s*\))\s*\+\s*[\w.():>-]+\s*\+\s*(?:QLatin1Char\s*\(\s*'"'\s*\)|QStringLiteral\s*\(\s*"\\"))")},
         false,
         {QStringLiteral("platform/db/"), QStringLiteral("toolvane/kostring.cpp")},
         "a name reaches SQL quoted one way, lh::db::quoteName (sql.h), which doubles what needs doubling; "
         "a bracket cannot hold a name with \"]\" in it; tv::ko::dq is the one double-quoted text of a message",
         lines({R"p(r.findFirst(QLatin1Char('[') + field + QStringLiteral("]=?"), {v});)p",
                R"p(db.value(QStringLiteral("Select [%1] From Parcels Where ParID=?").arg(field), {p});)p",
                R"p(quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));)p",
                R"p(const QString n = QStringLiteral("[") + table + QStringLiteral("]");)p",
                R"p(db.value(QStringLiteral("\"%1\"").arg(table) + QStringLiteral(" Where ID=?"), {id});)p",
                R"p(db.rows(QStringLiteral("Select \"%1\" From Parcels").arg(field));)p",
                R"p(db.execute(QStringLiteral("Delete From \"%1\" Where ID=?").arg(table), {id});)p",
                R"p(const QString n = QLatin1Char('"') + column + QLatin1Char('"');)p"}),
         lines({R"p(r.findFirst(lh::db::quoteName(field) + "=?", {v});)p",
                R"p(throw lh::Error(75, kSource, QStringLiteral("Cannot create the workbook \"%1\".").arg(path));)p",
                R"p(lh::MsgBox(QStringLiteral("The district \"%1\" is not a district number.").arg(d));)p",
                R"p(db.value("Select [Owner 1] From qCurrentOwners Where PARID=?", {p});)p",
                R"p(const QString title = QStringLiteral("[") + appTitle + QStringLiteral("] Program Error");)p",
                R"p(return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']'); // a JSON array)p",
                R"p(// a name is never put between [ and ] by hand)p"})},
        {"ValueInSql",
         "a value spliced into SQL text between quotes ('%1' filled by arg(), or a literal ending in a quote the value "
         "follows)",
         Look::Literals,
         {QStringLiteral(R"(\b(?:where|and|or|set|values|on|having|when)\b[^;]*?(?:=|<>|<|>|\blike|\bin\s*\(|,|\()\s*')"
                         R"((?:%[1-9]|%[-+ #0]*\d*(?:\.\d+)?(?:hh?|ll?|[jztLq])?[sdiuxfegcq](?![a-z])|$))")},
         true,
         {},
         "every value from the clerk, a file, a setting or another table reaches SQL as a bound parameter "
         "(HACKING: SQL; lh::db::Sql keeps a value beside its placeholder)",
         lines({R"p(db.rows(QStringLiteral("Select * From Parcels Where Parid='%1'").arg(s));)p",
                R"p(db.rows(QStringLiteral("Select * From Owners Where Name Like '%1%'").arg(s));)p",
                R"p(db.rows(QStringLiteral("Select * From Parcels Where Parid='") + s + QStringLiteral("'"));)p",
                R"p(db.execute(QStringLiteral("Update Parcels Set Notes='%1' Where ParID=?").arg(notes), {p});)p",
                R"p(db.execute(QStringLiteral("Insert Into Notes (ParID, Text) Values ('%1', ?)").arg(p), {t});)p",
                R"p(if (asprintf(&sql, "Select * From Parcels Where ParID='%s'", parid.constData()) < 0) return;)p",
                R"p(std::snprintf(sql, sizeof sql, "Delete From Checks Where Number = '%lld'", n);)p",
                R"p(const QString q = QString::asprintf("Select ID From Owners Where [Owner 1] Like '%s%%'", name);)p"}),
         lines({R"p(db.rows("Select * From Parcels Where Parid=?", {s});)p",
                R"p(lh::MsgBox(QStringLiteral("Can't save preference, database not open!\rPreference='%1'").arg(first));)p",
                R"p(lh::MsgBox(QStringLiteral("The bill could not be saved in '%1': %2").arg(folder, why));)p",
                R"p(db.rows("Select * From Parcels Where Location Like 'MAIN%'");)p",
                R"p(db.value("Select count(*) From sqlite_schema Where sql Like '%INSTEAD OF UPDATE%'");)p",
                R"p(std::fprintf(stderr, "statement checks: %lld statements checked\n", n);)p",
                R"p(std::snprintf(line, sizeof line, "%s and '%s' where %d were", a, b, n);)p"})},
        {"SqlFromOutside",
         "SQL text made of a QString the program was handed (SqlText::fromOutside)",
         Look::Code,
         {QStringLiteral(R"(\bSqlText\s*::\s*fromOutside\s*\()")},
         false,
         {QStringLiteral("controls/gridwell/combotable.cpp"), QStringLiteral("levyhall/navigation/filterquery.cpp"),
          QStringLiteral("levyhall/navigation/frmdatalistrules.cpp")},
         "running it is the job only where the statement comes whole from outside the program's text: a grid "
         "definition's combo source (run only when it only reads), the finder's caller's query, filter and column "
         "expressions (FinderText; what the clerk types is bound), a data list's caller's whole query; anywhere else "
         "SQL text is literals, quoteName and pieces (HACKING: SQL)",
         lines({R"p(db.rows(lh::db::SqlText::fromOutside(QStringLiteral("Select * From Parcels Where ParID='%1'").arg(p)));)p",
                R"p(const lh::db::SqlText sql = lh::db::SqlText::fromOutside(text);)p"}),
         lines({R"p(db.rows("Select * From " + lh::db::quoteName(table) + " Where ParID=?", {p});)p",
                R"p(// SqlText::fromOutside(text) is not for a value)p"})},
        {"SqlTextOfTests",
         "the tests' and the data layer's own ways to SQL text from a QString (lh::test::rawSql, SqlTextOfTests, "
         "SqlTextOfTheDataLayer, sqltext::own)",
         Look::Code,
         {QStringLiteral(R"(\b(?:rawSql|SqlTextOfTests|SqlTextOfTheDataLayer)\b|\bsqltext\s*::\s*own\s*\()")},
         false,
         {QStringLiteral("platform/db/")},
         "a test's baseline and planted statements come through testsupport/sqltext.h, never program code; the "
         "data layer alone runs again the definitions it reads from the file (HACKING: SQL)",
         lines({R"p(db.execute(lh::test::rawSql(QStringLiteral("Delete From %1").arg(table)));)p",
                R"p(return lh::db::SqlTextOfTests::of(text);)p",
                R"p(db.execute(lh::db::sqltext::own(sql));)p"}),
         lines({R"p(db.execute("Delete From " + lh::db::quoteName(table));)p",
                R"p(const QString raw = QStringLiteral("rawSqlFile");)p"})},
        {"FloatingMoneySum",
         "Sum(), Total() or Avg() over a money column",
         Look::Literals,
         {QStringLiteral(R"(\b(?:sum|total|avg)\s*\([^);]*?(?:%1)\s*(?:[),+\-*/<>=]|\b(?:as|else|end|then|when|is|and|or)\b))")
              .arg(moneyColumns())},
         true,
         {},
         "a floating-point sum drifts over a county's rows: money is summed by SumMoney, exactly (HACKING: SQL)",
         lines({R"p(db.currencyValue(QStringLiteral("Select Sum(a.AmountPaid) From AssessedValues a"));)p",
                R"p(db.currencyValue(QStringLiteral("Select Sum(coalesce(AmountPaid,0)) From AssessedValues"));)p",
                R"p(db.value(QStringLiteral("Select Total([Tax Amount]) From AssessedValues Where FiscalYear=?"), {y});)p",
                R"p(db.value(QStringLiteral("Select Avg(Amount) From Checks"));)p",
                R"p(db.value(QStringLiteral("Select Sum(CashAmount + CheckAmount) From BankDeposits"));)p",
                R"p(db.value(QStringLiteral("Select Sum(CAST(AmountPaid AS REAL)) From AssessedValues Where RemittalID=?"), {id});)p",
                R"p(db.value(QStringLiteral("Select Sum(Case When Paid<>0 Then [Tax Amount] Else 0 End) From AssessedValues"));)p",
                R"p(db.value(QStringLiteral("Select Total(1.0 * a.Amount) From Checks a"));)p"}),
         lines({R"p(grid->setHeader(2, QStringLiteral("Total (Amount Paid)"));)p",
                R"p(db.currencyValue(QStringLiteral("Select SumMoney(AmountPaid) From AssessedValues"));)p",
                R"p(lbl->setText(QStringLiteral("Sum of the amounts"));)p",
                R"p(lbl->setText(QStringLiteral("Total Amount"));)p",
                R"p(db.value(QStringLiteral("Select Sum(Quantity) From Stamps"));)p",
                R"p(db.row(QStringLiteral("Select Sum(p > 0), SumMoney(AmountPaid) From AssessedValues"));)p",
                R"p(db.row(QStringLiteral("Select Count(*), Sum(Case When Paid<>0 Then 1 Else 0 End) From AssessedValues Where Amount>0"));)p"})},
        {"MoneyFormat",
         "a money format spelled out (a dollar sign before digit placeholders: \"$ ###,##0.00\")",
         Look::Literals,
         {QStringLiteral(R"(\$\s*[#0]*[#,][#0,]*)"), QStringLiteral(R"(\$\s*%L?[1-9])")},
         false,
         {QStringLiteral("platform/runtime/format.h"), QStringLiteral("platform/runtime/format.cpp")},
         "each money format has one name, declared once (lh::formats, format.h), so every screen shows an amount "
         "as its kind says; an amount put after a dollar sign by arg() is a double's digits, not money's",
         lines({R"p(txt->setText(lh::Format(c, QStringLiteral("$ ###,##0.00")));)p",
                R"p(box->setDisplayFormat(QStringLiteral("$ ###,###.##;($ ###,###.##);$ 0.00;$ 0.00"));)p",
                R"p(const Column cols[] = {{"", "Face Amount", "$##,###,##0.00"}};)p",
                R"p(txtChange->setDisplayFormat(QStringLiteral("Over $ ###,##0.00;(Short $ ###,##0.00)"));)p",
                R"p(const QString kEdit = QStringLiteral("$###,###,##0");)p",
                R"p(lbl->setText(QStringLiteral("$%1").arg(amount.toDouble(), 0, 'f', 2));)p",
                R"p(cell->setText(QStringLiteral("Total: $ %L1").arg(total));)p"}),
         lines({R"p(txt->setText(lh::Format(c, lh::formats::Money));)p",
                R"p(lbl->setText(lh::Format(n, QStringLiteral("#,##0")) + QStringLiteral(" Items"));)p",
                R"p(lbl->setText(QStringLiteral("Amount in $"));)p",
                R"p(lh::MsgBox(QStringLiteral("A fee of $0.50 or $1,000 is charged."));)p",
                R"p(lbl->setText(QStringLiteral("%1 $").arg(lh::Format(c, lh::formats::Money)));)p"})},
        {"DateFormat",
         "a date or time format spelled out (a literal of nothing but date parts and separators: \"ddd mm/dd/yyyy\", "
         "\"h:mm AP\"; a weekday's or month's name alone, \"dddd\"; a runtime's named date format, \"Short Date\")",
         Look::Literals,
         {QStringLiteral(R"(^\s*(?=.*[yhn]|.*\bm)(?:d{1,6}|m{1,4}|y{1,4}|h{1,2}|n{1,2}|s{1,2}|w{1,2}|q))"
                         R"((?:(?:[\s/:\-,.]|\{\.#*\})+(?:d{1,6}|m{1,4}|y{1,4}|h{1,2}|n{1,2}|s{1,2}|w{1,2}|q|am/pm|a/p|ampm|ap))"
                         R"(|am/pm|ampm)+\s*$)"),
          QStringLiteral(R"(^(?:d{3,4}|m{3,4})$)"),
          QStringLiteral(R"(^(?:general|long|medium|short) (?:date|time)$)")},
         true,
         {QStringLiteral("platform/runtime/format.h"), QStringLiteral("platform/runtime/format.cpp")},
         "each date format has one name beside the money formats (lh::formats, format.h), so every screen, report, "
         "sheet and file name shows a date as its kind says",
         lines({R"p(DatePosted_->SetFormats(QStringLiteral("ddd mm/dd/yyyy"), lh::formats::Date);)p",
                R"p(lbl->setText(lh::Format(d, QStringLiteral("MMM d, yyyy")));)p",
                R"p(const QString mailed = date.toString(QStringLiteral("MM/dd/yyyy"));)p",
                R"p(const QString t = QLocale::c().toString(d.time(), QStringLiteral("h:mm AP"));)p",
                R"p(const QString stamp = lh::Format(now, "mm-dd-yyyy hh:nnampm");)p",
                R"p(const Col bills[] = {{"EffectiveDate", "", "mm/dd/yy"}};)p",
                R"p(const QString weekday = lh::Format(d, QStringLiteral("dddd"));)p",
                R"p(col->setNumberFormat(QStringLiteral("Short Date"));)p"}),
         lines({R"p(DatePosted_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);)p",
                R"p(lh::RefuseAtBox(date_, QStringLiteral("Please enter the Effective Date (mm/dd/yyyy)."), windowTitle());)p",
                R"p(a = lh::DateAdd(QStringLiteral("yyyy"), double(years), a);)p",
                R"p(static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";)p",
                R"p(lbl->setText(QStringLiteral("N/A"));)p",
                R"p(const QString year = lh::Format(b.FiscalYear, QStringLiteral("0000"));)p",
                R"p(grd->addColumn(QStringLiteral("DateReceived"), QStringLiteral("Date Received"));)p"})},
        {"QtDateFormat",
         "a date or time shown or written in a format of Qt's or of the locale's own (Qt::ISODate, Qt::TextDate, "
         "Qt::RFC2822Date, QLocale's short, long and narrow formats and their dateFormat(), a locale's toString())",
         Look::Code,
         {QStringLiteral(R"(\bQt::(?:ISODate(?:WithMs)?|TextDate|RFC2822Date)\b)"),
          QStringLiteral(R"(\bQLocale::(?:ShortFormat|LongFormat|NarrowFormat)\b)"),
          QStringLiteral(R"((?:\.|->)\s*(?:dateFormat|timeFormat|dateTimeFormat)\s*\()"),
          QStringLiteral(R"(\bQLocale\s*(?:\(\s*\)|::system\s*\(\s*\)|::c\s*\(\s*\))\s*\.\s*toString\s*\()")},
         false,
         {QStringLiteral("platform/runtime/format.h"), QStringLiteral("platform/runtime/format.cpp")},
         "each date format has one name (lh::formats, format.h; a Qt date editor takes its Qt letters, lh::QtDateFormat): "
         "Qt's and the locale's own formats follow the machine's settings or Qt's, never the office's; a date written "
         "for SQL is bound as a date (values.h)",
         lines({R"p(const QString when = date.toString(Qt::ISODate);)p",
                R"p(cell->setText(d.toString(Qt::TextDate));)p",
                R"p(lbl->setText(QLocale().toString(d, QLocale::ShortFormat));)p",
                R"p(const QString f = QLocale::system().dateFormat(QLocale::LongFormat);)p",
                R"p(lbl->setText(QLocale::system().toString(posted));)p",
                R"p(return Sql(QStringLiteral("date(") + field + QStringLiteral(") = ?"), {when->date().toString(Qt::ISODate)});)p",
                R"p(edit->setDisplayFormat(locale.dateFormat(QLocale::NarrowFormat));)p"}),
         lines({R"p(const QLocale en(QLocale::English, QLocale::UnitedStates);)p",
                R"p(lbl->setText(en.toString(p.done));)p",
                R"p(DatePosted_->SetFormats(lh::formats::DateWithWeekday, lh::formats::Date);)p",
                R"p(edit->setDisplayFormat(lh::QtDateFormat(lh::formats::ShortDate));)p",
                R"p(return Sql(QStringLiteral("date(") + field + QStringLiteral(") = date(?)"), {*when});)p",
                R"p(// never Qt::ISODate: lh::formats names each date format)p"})},
        {"MethodByName",
         "a method called by its name (invokeMethod with a name, SIGNAL()/SLOT(), indexOfMethod)",
         Look::Code,
         {QStringLiteral(R"(\binvokeMethod\s*\(\s*[^,;()]*(?:\([^()]*\))?\s*,\s*(?:"|u8?"|QStringLiteral|QLatin1String|QByteArrayLiteral|qPrintable|[\w:.>-]+\s*\.\s*(?:toLatin1|toUtf8|constData|data)\s*\())"),
          QStringLiteral(R"(\b(?:SIGNAL|SLOT)\s*\(|\bindexOf(?:Method|Slot|Signal)\s*\()")},
         false,
         {},
         "screens reach each other through typed signals and interfaces, which the compiler checks; a name is found "
         "only when it runs, or never",
         lines({R"p(QMetaObject::invokeMethod(parcels, "UpdateParcel", Qt::QueuedConnection);)p",
                R"p(QMetaObject::invokeMethod(w, QStringLiteral("Update").toLatin1().constData());)p",
                R"p(connect(btn, SIGNAL(clicked()), this, SLOT(go()));)p",
                R"p(const int i = w->metaObject()->indexOfMethod("Update()");)p"}),
         lines({R"p(QMetaObject::invokeMethod(w, [w] { w->Update(); }, Qt::QueuedConnection);)p",
                R"p(connect(btn, &QPushButton::clicked, this, &frmPayments::go);)p",
                R"p(// SIGNAL(clicked()) is never written: typed signals only)p"})},
        {"CollectorSettings",
         "a key of the collector's settings (tcTitle, tcAddr1, tcAddr2, tcHours1, tcHours2, tcPhone, BankName, "
         "BankAccount)",
         Look::Literals,
         {QStringLiteral(R"(\b(?:tc(?:Title|Addr[12]|Hours[12]|Phone)|Bank(?:Name|Account))\b)")},
         false,
         {QStringLiteral("levyhall/shell/rules/storedsettings.h")},
         "the Preferences dialog writes and the printed bill and deposit report read the same settings: one "
         "declaration of each (section, key, default); the compiler keeps it (no call takes a key as text), this "
         "row is a second net",
         lines({R"p(constexpr lh::Setting kPhone{"Settings", "tcPhone"};)p",
                R"p(job.bankName = settings.value(QStringLiteral("BankName")).toString();)p",
                R"p(b.tcTitle = values.value(QStringLiteral("tcTitle"));)p"}),
         lines({R"p(b.tcPhone = lh::GetSetting(appTitle, lh::stored::CollectorPhone);)p",
                R"p(lbl->setText(QStringLiteral("Bank name"));)p"})},
        {"SettingDeclaration",
         "a setting or an application's settings name declared outside the declarations' files: a class of "
         "declarations of its own (SettingDeclarations) or a call of its makers, a Setting, WindowSetting or "
         "ControlSetting written out or held by value in a table",
         Look::Code,
         {QStringLiteral(R"(\b(?:Setting|WindowSetting|ControlSetting)\s*\{|\b(?:Setting|WindowSetting|ControlSetting)\s+\w+\s*(?:[{(]|=\s*\{))"),
          QStringLiteral(R"(\bSettingDeclarations\b)"),
          QStringLiteral(R"(\b(?:setting|windowSetting|controlSetting)\s*\(\s*(?:\w+\s*,\s*)?(?:u8?)?"|\bapp\s*\(\s*(?:u8?)?")"),
          QStringLiteral(R"(<\s*(?:lh::)?(?:Setting|WindowSetting|ControlSetting)\s*[,>\[])")},
         false,
         {QStringLiteral("levyhall/shell/rules/storedsettings.h"), QStringLiteral("platform/settings/")},
         "a setting's section, key and default, and the name it is kept under, are one object declared once, where "
         "every reader and writer takes it (HACKING: Prompts and settings); the compiler keeps it (only the "
         "declarations' classes make one, and none is copied), this row finds what the compiler lets through: a "
         "class of declarations of its own",
         lines({R"p(constexpr lh::Setting kSupport{"Settings", "SupportEmail", "support@levyhall.example"};)p",
                R"p(static const lh::WindowSetting kLast{"LastViewedID", "0"};)p",
                R"p(return lh::GetSetting(app, lh::Setting{"Settings", "DataBaseLocation"});)p",
                R"p(const lh::ControlSetting tab = {".Tab", "0"};)p",
                R"p(struct ImportSettings : lh::SettingDeclarations {)p",
                R"p(static constexpr lh::Setting Where = setting("Settings", "Where");)p",
                R"p(static constexpr lh::Setting Last = setting(SettingsSection, "LastFile", "");)p",
                R"p(static constexpr lh::WindowSetting Sort = windowSetting("SortOrder", "0");)p",
                R"p(static constexpr lh::SettingsApp Mine = app("Mine");)p",
                R"p(const std::array<lh::Setting, 2> kFont{{{"Settings", "FontName", ""}, {"Settings", "FontSize", ""}}};)p",
                R"p(std::vector<lh::WindowSetting> kept;)p"}),
         lines({R"p(return lh::GetSetting(app, lh::stored::DataBaseLocation);)p",
                R"p(const lh::Setting& s = lh::stored::DefaultDistrict;)p",
                R"p(auto setting = [&](const lh::Setting& s) { return lh::GetSetting(appTitle, s); };)p",
                R"p(QString setting(const lh::Setting& s) { return lh::GetSetting(lh::stored::Program, s); })p",
                R"p(return setting(lh::stored::ConfirmChanges) == QLatin1String("1");)p",
                R"p(for (const lh::Setting* asks : {&lh::stored::ConfirmChanges, &lh::stored::ConfirmDeletes}))p",
                R"p(const std::array<std::reference_wrapper<const lh::Setting>, 2> font{lh::kept::MemoFontName, lh::kept::MemoFontSize};)p",
                R"p(QList<QPair<lh::SettingAt, QString>> settings;)p",
                R"p(std::optional<lh::SettingsApp> settingsApp_;)p",
                R"p(QApplication app(argc, argv);)p",
                R"p(lh::SaveSetting(app, lh::kept::TabPage.of(section(form), t->objectName()), text);)p"})},
        {"SettingsName",
         "a per-user setting read or written under an application name spelled out",
         Look::Code,
         {QStringLiteral(R"(\b(?:GetSetting|SaveSetting|SaveSettings|DeleteSetting|HasSetting|SaveTabs|GetTabs)\s*\(\s*(?:QStringLiteral|QLatin1String|QString\s*\(|u?"))")},
         false,
         {},
         "the program and its plug-ins keep their settings under declared names (lh::stored::Program, each plug-in's, "
         "storedsettings.h), which the store takes as a type, never text; a plug-in reads the program's under the "
         "program the Parameters document names (lh::stored::named); the compiler keeps it, this row is a second net",
         lines({R"p(const QString v = lh::GetSetting(QStringLiteral("Levyhall"), lh::stored::SupportEmail);)p",
                R"p(lh::SaveSetting("Levyhall", lh::kept::WindowX.of(name), x);)p",
                R"p(tv::SaveTabs(QLatin1String("Levyhall"), this);)p"}),
         lines({R"p(const QString v = lh::GetSetting(LevyhallTitle(), lh::stored::SupportEmail);)p",
                R"p(lh::SaveSetting(lh::stored::Program, lh::stored::BankName, name);)p"})},
        {"SettingsStore",
         "a settings store of its own (QSettings)",
         Look::Code,
         {QStringLiteral(R"(\bQSettings\b)")},
         false,
         {QStringLiteral("platform/settings/")},
         "the program's settings are one store, written whole under its lock by every process (platform/settings); "
         "a second one under \"Levyhall\" reads what the first never wrote",
         lines({R"p(QSettings s(QStringLiteral("Levyhall"), QStringLiteral("Levyhall"));)p",
                R"p(const QString path = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Settings/DataBaseLocation")).toString();)p",
                R"p(#include <QSettings>)p"}),
         lines({R"p(const QString path = lh::GetSetting(LevyhallTitle(), lh::stored::DataBaseLocation);)p",
                R"p(// the settings (not QSettings of our own) are platform/settings')p"})},
        {"SchemaText",
         "a table, index, view or trigger written as SQL (CREATE TABLE, CREATE INDEX, ...)",
         Look::Literals,
         {QStringLiteral(R"(\bcreate\s+(?:temp(?:orary)?\s+)?(?:unique\s+)?(?:table|index|view|trigger)(?:\s+(?:if\s+not\s+exists\s+)?)"
                         R"(["\[]?(?:[\w.]+|%\d)["\]]?\s*(?:\(|\bon\b|\bas\b|$|\b(?:before|after|instead)\b)|\s*$))")},
         true,
         {QStringLiteral("levyhall/shell/rules/schema.cpp"), QStringLiteral("platform/db/")},
         "every table, column and index has one definition, the schema's (work tables included), which the data "
         "layer makes (HACKING: The schema)",
         lines({R"p(db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.TempRemittals_Bill ON TempRemittals (AssessedValuesID)"));)p",
                R"p(db.execute(QStringLiteral("Create Temp Table TempList (ID Integer)"));)p",
                R"p(db.execute(QStringLiteral("Create Unique Index ") + name + QStringLiteral(" On Parcels (ParID)"));)p",
                R"p(db.execute(QStringLiteral("CREATE VIEW qPaid AS SELECT ID FROM AssessedValues"));)p",
                R"p(db.execute(QStringLiteral("Create Trigger %1 After Update On Checks Begin Select 1; End").arg(name));)p"}),
         lines({R"p(btn->setText(QStringLiteral("Create table of contents"));)p",
                R"p(lh::MsgBox(QStringLiteral("Could not create index file %1").arg(path));)p",
                R"p(btn->setText(QStringLiteral("Create a view of the bills"));)p",
                R"p(lh::db::createTable(db, SchemaTable(QStringLiteral("Checks")).value());)p"})},
        {"SharedFileWrite",
         "a write of the shared file spelled as SQL (UPDATE, DELETE FROM, INSERT INTO)",
         Look::Literals,
         {QStringLiteral(R"(^\s*update\s+(?:or\s+\w+\s+)?[\w\[\]."]+(?:\s+not\s+indexed)?\s+set\b)"),
          QStringLiteral(R"(^\s*delete\s+from\s+[\w\[\]."]+\s*(?:\bwhere\b|$|;))"),
          QStringLiteral(R"(^\s*(?:insert|replace)\s+(?:or\s+\w+\s+)?into\s+[\w\[\]."]+\s*(?:\(|\bselect\b|\bvalues\b|\bdefault\b|$))")},
         true,
         {QStringLiteral("levyhall/engine/"), QStringLiteral("levyhall/shell/"), QStringLiteral("levyhall/navigation/frmdatalistrules.cpp"),
          QStringLiteral("platform/db/"), QStringLiteral("plugins/")},
         "a screen writes a row the clerk was shown through the engine, which compares what was shown with what is "
         "stored in the write's own transaction, or through its navigator (HACKING: Shown rows)",
         lines({R"p(db().execute(QStringLiteral("Update Parcels Set [Paddr 1]=? Where ParID=?"), {line, parId});)p",
                R"p(db.execute(QStringLiteral("Delete From Checks Where ID=?"), {id});)p",
                R"p(db.insert(QStringLiteral("INSERT INTO Notes (ParID, Text) VALUES (?, ?)"), {p, t});)p",
                R"p(db.execute(QStringLiteral("Delete From TempList"));)p"}),
         lines({R"p(btn->setText(QStringLiteral("Update the list"));)p",
                R"p(mnu->setText(QStringLiteral("Delete from the list"));)p",
                R"p(lh::MsgBox(QStringLiteral("Insert into the grid the parcels chosen?"));)p",
                R"p(lh::engine::SaveParcelAddress(db(), shown, {line});)p"})},
        {"RecordsetWrite",
         "a recordset's row written by hand (edit(), addNew(), deleteRecord())",
         Look::Code,
         {QStringLiteral(R"((?:\.|->)\s*(?:edit|addNew|deleteRecord)\s*\(\s*\))")},
         false,
         {QStringLiteral("levyhall/navigation/konactions.cpp"), QStringLiteral("levyhall/shell/rules/preferences.cpp"),
          QStringLiteral("platform/db/"), QStringLiteral("platform/grid/")},
         "a record screen's boxes are written by its navigator and a grid's lines by the grid, each carrying what the "
         "clerk was shown (HACKING: Shown rows)",
         lines({R"p(lh::db::Recordset c = rs.clone(); c.edit();)p",
                R"p(daoMain()->recordset().addNew();)p",
                R"p(rs->deleteRecord();)p"}),
         lines({R"p(txtNotes->edit(QStringLiteral("a note"));)p",
                R"p(actions_->EditRecord();)p",
                R"p(// rs.edit() is the navigator's alone)p"})},
        {"SharedWriteDeclaration",
         "a write of the shared file declared outside its table (a SharedWrite object made, a test's planted write, "
         "a table of declared writes of its own)",
         Look::Code,
         {QStringLiteral(R"(\bSharedWrite\s+\w+\s*[({=])"), QStringLiteral(R"(\bPlantedWrites\b)"),
          QStringLiteral(R"(\bstruct\s+(?:\w+::)*DeclaredWrites\s*\{)")},
         false,
         {QStringLiteral("platform/db/declaredwrites.h"), QStringLiteral("platform/db/sharedwrites.h")},
         "every write of the shared file is a row of one table, with its guard and the tables it may write, which a "
         "reviewer reads in one place and the engine's report holds each write to (HACKING: Shown rows); the "
         "compiler keeps it (only the table makes a SharedWrite), this row is a second net",
         lines({R"p(const lh::db::SharedWrite kPost("PaymentPosting::Post", lh::db::WriteGuard::Rechecked, {"Payments"}, "x", "why");)p",
                R"p(static const lh::db::SharedWrite kMine = lh::db::PlantedWrites::make("mine", lh::db::WriteGuard::Upkeep, {"Parcels"});)p",
                R"p(struct lh::db::DeclaredWrites { static void more(); };)p"}),
         lines({R"p(const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::Post);)p",
                R"p(for (const lh::db::SharedWrite* w : lh::db::SharedWrite::All()))p",
                R"p(lh::db::ComparedAgain(db, "CheckRemoveBill");)p",
                R"p(// a SharedWrite kX(...) beside the code does not compile)p"})},
        {"SqliteHeader",
         "the SQLite header included",
         Look::Code,
         {QStringLiteral(R"(#\s*include\s*[<"]sqlite3\.h[>"])")},
         false,
         {QStringLiteral("platform/db/enginecalls_p.h")},
         "only the data layer talks to SQLite, and its files take the engine's header through its one door to the "
         "engine's work, which readies the vector registers before each call (HACKING: Layers)",
         // (each spelling in two pieces, so this file holds no such include itself)
         lines({R"p(#include "sqlite3)p" R"p(.h")p", R"p(#include <sqlite3)p" R"p(.h>)p", R"p(#  include <sqlite3)p" R"p(.h>)p"}),
         lines({R"p(#include "platform/db/connection.h")p", R"p(// sqlite3)p" R"p(.h is the data layer's alone)p"})},
    };
    return rows;
}

// One hit: the file, the 1-based line of the match's first character, and the matched text with
// runs of whitespace made single spaces.
struct Spelling {
    QString path;
    int line = 0;
    QString text;
};

// Files where a row's spelling stands outside the rule's home, each named
// with its reason: a library or the engine that makes a file itself. Each
// must still hold a spelling of its row (one nothing needs any more goes).
struct NamedException {
    // Must equal a row's name; EachStillHoldsItsRowsSpelling fails on one that names no row.
    const char* row;
    // A path relative to the source root, matched exactly; there is no folder form here.
    const char* file;
    // Printed when the file no longer holds a spelling of the row.
    const char* why;
};

const std::vector<NamedException>& namedExceptions()
{
    // Every entry shown is for FileCreation. isHome treats each file as a home of that row only.
    static const std::vector<NamedException> exceptions = {
        {"FileCreation", "platform/db/connection.cpp",
         "the engine opens the files it makes by name: a new database (Connection::create) in a folder of the user's "
         "alone (lh::PrivateWork) before lh::PlaceFile puts it in its place; the online copy's file in a backup's "
         "working folder, and VACUUM INTO's in the update template's, both the user's alone; a copy that fails is "
         "removed by lh::RemoveMadeFile; a connection in memory names no file"},
        {"FileCreation", "platform/report/previewwindow.cpp",
         "the printer writes a report printed to a PDF file by its name: in a folder of the user's alone "
         "(lh::PrivateWork), and lh::PlaceFile puts the finished file at the name the clerk chose"},
        {"FileCreation", "platform/settings/settings.cpp",
         "Qt's settings store writes its file itself, a new one renamed over the one HeldFile made for its row, "
         "whose bits it keeps, in the settings' folder, which is the user's alone (0700, made and narrowed so by "
         "MakeFolder): no other account changes a name there"},
        {"FileCreation", "platform/sheet/sheet.cpp",
         "the workbook's writer opens its file by name: in a folder of the user's alone (lh::PrivateWork), and "
         "lh::PlaceFile puts the finished workbook at the name the clerk chose"},
        {"FileCreation", "platform/zip/zip.cpp",
         "libzip makes the archive itself, a temporary file beside it renamed into place at its close, in a folder "
         "of the user's alone (a backup's working folder, the e-mailed copy's); the backup puts it in the backup "
         "folder by lh::PlaceFile, with its row's readers"},
        {"FileCreation", "plugins/common/plugindriver.cpp",
         "the scripted driver's logs: files a test's script names, made or appended to only while a test drives the "
         "plug-in program (LH_PLUGIN_DRIVER names its script)"},
    };
    return exceptions;
}

bool isNamedException(const RuleHome& row, const QString& path)
{
    // Both the row's name and the path must match exactly, so a file excepted for one row is still
    // checked by every other.
    return std::any_of(namedExceptions().cbegin(), namedExceptions().cend(), [&](const NamedException& e) {
        return QLatin1String(e.row) == QLatin1String(row.name) && path == QLatin1String(e.file);
    });
}

bool isHome(const RuleHome& row, const QString& path)
{
    // Named exceptions first, then the homes. With the home platform/db/, both
    // platform/db/sessions.cpp and anything deeper are home, but platform/dbx/a.cpp is not. The
    // home platform/runtime/format.h is that file alone.
    return isNamedException(row, path) || std::any_of(row.homes.cbegin(), row.homes.cend(), [&](const QString& home) {
               return home.endsWith(QLatin1Char('/')) ? path.startsWith(home) : path == home;
           });
}

// The row's patterns, compiled (a pattern that does not compile fails the test).
QList<QRegularExpression> patternsOf(const RuleHome& row)
{
    QList<QRegularExpression> out;
    for (const QString& p : row.patterns) {
        // Each pattern is compiled with the row's case option. The patterns are compiled again on
        // each call, which the planted-line tests make once per line.
        out << QRegularExpression(p, row.anyCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
        // A pattern that does not compile is a non-fatal failure naming the row, the pattern and
        // Qt's error. It is still kept, so the row's other patterns run.
        EXPECT_TRUE(out.last().isValid()) << row.name << ": " << p.toStdString() << ": " << out.last().errorString().toStdString();
    }
    return out;
}

QList<Spelling> spellingsIn(const RuleHome& row, const QList<QRegularExpression>& patterns, const SourceFile& f)
{
    QList<Spelling> out;
    // Keeps at most one spelling per line, and the first found wins: patterns are taken in the
    // row's order, and each pattern's matches from the start. A line matched by two patterns is
    // reported once.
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
                // In the code view, an offset maps to its line through lineStarts.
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
    // After the dedup each line appears once, so sorting by line alone gives one order, however
    // the patterns found them.
    std::sort(out.begin(), out.end(), [](const Spelling& a, const Spelling& b) { return a.line < b.line; });
    return out;
}

// The spellings the row finds in one line, planted alone in a program
// source outside its homes.
QList<Spelling> spellingsInPlantedLine(const RuleHome& row, const QString& line)
{
    return spellingsIn(row, patternsOf(row), readSourceText(QStringLiteral("levyhall/planted.cpp"), line + QLatin1Char('\n')));
}

// Parameterized by row; the instances come from INSTANTIATE_TEST_SUITE_P below.
class RuleHomes : public ::testing::TestWithParam<RuleHome> {};

TEST_P(RuleHomes, NoSpellingOutsideItsHome)
{
    const RuleHome& row = GetParam();
    // Compiled once for the row and used for every file.
    const QList<QRegularExpression> patterns = patternsOf(row);
    QStringList outside;
    for (const SourceFile& f : programSources()) {
        // Homes and named exceptions are skipped whole.
        if (isHome(row, f.path))
            continue;
        for (const Spelling& s : spellingsIn(row, patterns, f))
            outside << QStringLiteral("%1:%2: %3").arg(s.path).arg(s.line).arg(s.text);
    }
    // One failure per row. It states what the row looks for, its homes (or that there are none)
    // and its reason, then lists every spelling outside its homes as path:line: text.
    EXPECT_TRUE(outside.isEmpty()) << row.spelling << ", outside "
                                   << (row.homes.isEmpty() ? std::string("(no file: never)")
                                                           : row.homes.join(QStringLiteral(", ")).toStdString())
                                   << " (" << row.why << "):\n  " << outside.join(QStringLiteral("\n  ")).toStdString();
}

// Each named exception belongs to a row and still holds its spelling.
TEST(RuleHomeExceptions, EachStillHoldsItsRowsSpelling)
{
    // For each named exception there must be a row by that name, a file by that path among the
    // program sources, and at least one spelling of the row in that file. An ASSERT ends the whole
    // test, so entries after a missing row or file go unchecked in that run.
    for (const NamedException& e : namedExceptions()) {
        SCOPED_TRACE(std::string(e.row) + " in " + e.file);
        const auto row = std::find_if(ruleHomes().cbegin(), ruleHomes().cend(),
                                      [&](const RuleHome& r) { return QLatin1String(r.name) == QLatin1String(e.row); });
        ASSERT_NE(row, ruleHomes().cend()) << "no such row";
        const auto source = std::find_if(programSources().cbegin(), programSources().cend(),
                                         [&](const SourceFile& f) { return f.path == QLatin1String(e.file); });
        ASSERT_NE(source, programSources().cend()) << "no such file";
        // Matched directly with spellingsIn, not through isHome, since the exception itself makes
        // the file a home of the row.
        EXPECT_FALSE(spellingsIn(*row, patternsOf(*row), *source).isEmpty()) << "it needs no exception any more (" << e.why << ")";
    }
}

// Each second spelling of the table is found, on its line; commented out it
// is none.
TEST_P(RuleHomes, FindsEachSecondSpelling)
{
    const RuleHome& row = GetParam();
    // A row with nothing to find would pass this test without proving that its patterns reach
    // anything.
    ASSERT_FALSE(row.mustFind.isEmpty());
    // So a spelling found in a planted line is one that NoSpellingOutsideItsHome would report for
    // a file at that path.
    EXPECT_FALSE(isHome(row, QStringLiteral("levyhall/planted.cpp")));
    QStringList missed, commented;
    for (const QString& line : row.mustFind) {
        const QList<Spelling> found = spellingsInPlantedLine(row, line);
        if (found.size() != 1 || found.first().line != 1)
            missed << line;
        // The same line behind // must yield nothing: the code view blanks it, and the literal
        // scan never enters a comment.
        if (!spellingsInPlantedLine(row, QStringLiteral("// ") + line).isEmpty())
            commented << line;
    }
    EXPECT_TRUE(missed.isEmpty()) << "not found:\n  " << missed.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(commented.isEmpty()) << "found in a comment:\n  " << commented.join(QStringLiteral("\n  ")).toStdString();
}

// Each line of the table that only reads like the rule (a caption, a
// message, a comment, the rule's own call) passes.
TEST_P(RuleHomes, LetsEachOtherLinePass)
{
    const RuleHome& row = GetParam();
    // A row with nothing to let pass would prove nothing about reaching too far.
    ASSERT_FALSE(row.mustPass.isEmpty());
    QStringList found;
    // Every spelling a passing line yields is listed with what matched, so the message shows which
    // part of a pattern reached too far.
    for (const QString& line : row.mustPass)
        for (const Spelling& s : spellingsInPlantedLine(row, line))
            found << line + QStringLiteral("  (") + s.text + QLatin1Char(')');
    EXPECT_TRUE(found.isEmpty()) << "taken for a spelling:\n  " << found.join(QStringLiteral("\n  ")).toStdString();
}

// Each row's name is its instance's name, so a failure reads as
// Rules/RuleHomes.NoSpellingOutsideItsHome/BillState. gtest needs these names to stay unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, RuleHomes, ::testing::ValuesIn(ruleHomes()),
                         [](const ::testing::TestParamInfo<RuleHome>& info) { return std::string(info.param.name); });

// ---- the layer table --------------------------------------------------------------------------
// HACKING's table "which folder may include which" is the one statement of
// the layers; its row here reads the table from HACKING.md itself, so the
// table and the check never answer apart.

struct LayerRow {
    // A folder relative to the source root, without a trailing slash.
    QString folder;       // "levyhall/engine"
    QStringList allowed;  // folders ("platform/db"), files ("levyhall/shell/rules/schema.h"), or "platform/*"
};

// The table's rows: the cells' names between backquotes, notes in
// parentheses left out; a name without a folder in the first cell is beside
// the first ("`platform/db`, `settings`" is platform/settings).
QList<LayerRow> layerTable(const QString& hacking)
{
    // Reads the table under the ## Layers heading, up to the next ## heading. With no such heading
    // the list is empty, which NoIncludePointsUpALayer's count check reports.
    QList<LayerRow> rows;
    const qsizetype start = hacking.indexOf(QStringLiteral("\n## Layers"));
    if (start < 0)
        return rows;
    static const QRegularExpression name(QStringLiteral("`([^`]+)`"));
    auto names = [&](QString cell) {
        // Notes in parentheses are removed first, so a backquoted name inside a note is not taken.
        cell.remove(QRegularExpression(QStringLiteral(R"(\([^)]*\))")));
        QStringList out;
        for (auto it = name.globalMatch(cell); it.hasNext();)
            out << it.next().captured(1).trimmed();
        return out;
    };
    // mid(start + 1) begins at the heading line, and mid(1) drops it.
    for (const QString& line : hacking.mid(start + 1).split(QLatin1Char('\n')).mid(1)) {
        if (line.startsWith(QStringLiteral("## ")))
            break;
        const QStringList cells = line.split(QLatin1Char('|'));
        // Only table lines with at least two cells and a backquoted name in the first cell are
        // rows; the header and the |---| line have no backquote and are passed over. "| a | b |"
        // splits into four pieces, the first and last empty, so cells 1 and 2 are the folders and
        // what they may include.
        if (!line.startsWith(QLatin1Char('|')) || cells.size() < 4 || !cells.at(1).contains(QLatin1Char('`')))
            continue;
        const QStringList folders = names(cells.at(1));
        const QStringList allowed = names(cells.at(2));
        // The folder part of the first name: levyhall/shell/rules gives levyhall/shell. A later
        // name without / is put beside the first, so `platform/db`, `settings` gives rows for
        // platform/db and platform/settings, both with the same allowed names.
        const QString parent = folders.value(0).section(QLatin1Char('/'), 0, -2);
        for (const QString& f : folders)
            rows.append({f == folders.first() || f.contains(QLatin1Char('/')) ? f : parent + QLatin1Char('/') + f, allowed});
    }
    return rows;
}

const QList<LayerRow>& layers()
{
    // Read once from HACKING.md at the source root. A file that will not open gives an empty
    // table.
    static const QList<LayerRow> rows = [] {
        QFile f(QDir(lh::test::sourceDir()).filePath(QStringLiteral("HACKING.md")));
        return f.open(QIODevice::ReadOnly) ? layerTable(QString::fromUtf8(f.readAll())) : QList<LayerRow>();
    }();
    return rows;
}

// The row a file belongs to: the longest folder of the table that holds it.
const LayerRow* layerOf(const QString& path)
{
    // The longest folder wins: with rows for levyhall/shell and levyhall/shell/rules,
    // levyhall/shell/rules/schema.h belongs to the second. The / after the folder keeps
    // levyhall/shellx out of levyhall/shell. The result is null when no row holds the path.
    const LayerRow* best = nullptr;
    for (const LayerRow& r : layers())
        if (path.startsWith(r.folder + QLatin1Char('/')) && (!best || r.folder.size() > best->folder.size()))
            best = &r;
    return best;
}

// The project's includes of a source that point outside its own layer and
// outside what its row allows, and includes written relative to the file
// ("../shell/program.h"), whose layer the table cannot read: "line:
// include (why)".
QStringList includesUpALayer(const SourceFile& f)
{
    static const QRegularExpression include(QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*["<]([^">]+)[">])"),
                                            QRegularExpression::MultilineOption);
    // Only includes under the project's top folders are judged. Qt headers, system headers and a
    // generated moc file pass.
    static const QRegularExpression project(QStringLiteral(R"(^(?:levyhall|platform|controls|plugins|toolvane|testsupport|tests|bench)/)"));
    // Catches ./ or ../ at the start or after a /. levyhall/shell/../parcels/frmparcels.h is
    // caught here, before the project test, even though it starts with a project folder.
    static const QRegularExpression relative(QStringLiteral(R"((?:^|/)\.\.?/)"));
    QStringList out;
    const LayerRow* own = layerOf(f.path);
    for (auto it = include.globalMatch(f.code); it.hasNext();) {
        const auto m = it.next();
        const QString target = m.captured(1).trimmed();
        // The line of the name, which is the line of its #include.
        const int line = f.lineAt(m.capturedStart(1));
        if (relative.match(target).hasMatch()) {
            out << QStringLiteral("%1:%2: %3 (written relative to its file: an include names its folder from the source root)")
                       .arg(f.path)
                       .arg(line)
                       .arg(target);
            continue;
        }
        if (!project.match(target).hasMatch())
            continue;
        const LayerRow* to = layerOf(target);
        // A file in no row may include nothing of the project, and each such include is reported.
        if (!own) {
            out << QStringLiteral("%1:%2: %3 (the layer table has no row for this folder)").arg(f.path).arg(line).arg(target);
            continue;
        }
        // An include within the source's own row is allowed.
        if (to == own)
            continue;
        const bool allowed = std::any_of(own->allowed.cbegin(), own->allowed.cend(), [&](const QString& a) {
            if (a.endsWith(QStringLiteral("/*")))
                return target.startsWith(a.chopped(1));
            if (a.endsWith(QStringLiteral(".h")))
                return target == a;
            return to && to->folder == a;
        });
        if (!allowed)
            out << QStringLiteral("%1:%2: %3 (%4 may include %5)")
                       .arg(f.path)
                       .arg(line)
                       .arg(target, own->folder, own->allowed.isEmpty() ? QStringLiteral("nothing of the project") : own->allowed.join(QStringLiteral(", ")));
    }
    return out;
}

struct PlantedInclude {
    const char* path;
    const char* line;
};

TEST(Layers, NoIncludePointsUpALayer)
{
    // More than twenty rows show that HACKING.md's table was found and read; without it, every
    // file would be in no row.
    ASSERT_GT(layers().size(), 20) << "the layer table of HACKING.md was not read";
    // The program's sources, and those of the rows for test code: the test
    // support and the month's play.
    QList<SourceFile> sources = programSources();
    // The test folders are read as their own roots, so the walk's leaving out of tests and
    // testsupport stops only folders below them. Their paths come back relative to that folder and
    // are prefixed with it to meet the table's folders.
    for (const char* folder : {"testsupport", "tests/month"})
        for (SourceFile f : readProgramSources(QDir(lh::test::sourceDir()).filePath(QString::fromLatin1(folder)))) {
            f.path = QString::fromLatin1(folder) + QLatin1Char('/') + f.path;
            sources << f;
        }
    QStringList up;
    for (const SourceFile& f : sources)
        up << includesUpALayer(f);
    EXPECT_TRUE(up.isEmpty()) << "an include pointing up a layer, or sideways (HACKING: Layers):\n  "
                              << up.join(QStringLiteral("\n  ")).toStdString();
}

// The table's reach both ways: includes it must refuse, with file and
// line, and includes it must let pass.
TEST(Layers, RefusesEachIncludeUpALayerAndLetsTheRestPass)
{
    const PlantedInclude refused[] = {
        {"platform/db/planted.cpp", "#include \"levyhall/engine/posting.h\""},
        {"platform/runtime/planted.cpp", "#include \"platform/db/db.h\""},
        {"levyhall/engine/planted.cpp", "#include \"levyhall/shell/program.h\""},
        {"levyhall/engine/planted.cpp", "#include \"levyhall/shell/rules/preferences.h\""},
        {"levyhall/shell/rules/planted.h", "#include \"levyhall/shell/program.h\""},
        {"levyhall/parcels/planted.cpp", "#include \"levyhall/funds/frmpayments.h\""},
        {"levyhall/records/planted.cpp", "#include \"levyhall/shell/upkeep/upgrade.h\""},
        {"plugins/midrun/planted.cpp", "#include \"levyhall/shell/program.h\""},
        {"toolvane/planted.cpp", "  #  include <controls/gridwell/fields.h>"},
        {"levyhall/unlisted/planted.cpp", "#include \"platform/runtime/clock.h\""},
        {"levyhall/navigation/planted.cpp", "#include \"../shell/program.h\""},
        {"levyhall/engine/planted.cpp", "#include \"../shell/rules/schema.h\""},
        {"levyhall/shell/rules/planted.cpp", "#include \"./preferences.h\""},
        {"levyhall/shell/planted.cpp", "#include <levyhall/shell/../parcels/frmparcels.h>"},
    };
    for (const PlantedInclude& p : refused) {
        const QStringList found =
            includesUpALayer(readSourceText(QString::fromLatin1(p.path), QStringLiteral("// planted\n%1\n").arg(QString::fromLatin1(p.line))));
        ASSERT_EQ(found.size(), 1) << p.path << ": " << p.line;
        // The number after the path is the include's line, which shows that lineAt counts the
        // comment line above it.
        EXPECT_TRUE(found.first().startsWith(QString::fromLatin1(p.path) + QStringLiteral(":2: "))) << found.first().toStdString();
    }
    // Each must yield nothing. The cases are an allowed folder or file, the source's own folder,
    // Qt headers, both kinds of commented include, a plug-in's allowed names and a moc file.
    const PlantedInclude passed[] = {
        {"levyhall/engine/planted.cpp", "#include \"platform/db/db.h\""},
        {"levyhall/engine/planted.cpp", "#include \"levyhall/shell/rules/schema.h\""},
        {"levyhall/engine/planted.cpp", "#include \"levyhall/engine/billstates_p.h\""},
        {"levyhall/engine/planted.cpp", "#include <QString>"},
        {"levyhall/engine/planted.cpp", "// #include \"levyhall/shell/program.h\""},
        {"levyhall/engine/planted.cpp", "/* #include \"levyhall/shell/program.h\" */"},
        {"plugins/quillpress/planted.cpp", "#include \"levyhall/shell/rules/storedsettings.h\""},
        {"plugins/shirefile/planted.cpp", "#include \"plugins/common/frmimport.h\""},
        {"platform/settings/planted.cpp", "#include \"platform/runtime/heldfile.h\""},
        {"levyhall/parcels/planted.cpp", "#include \"controls/gridwell/fields.h\""},
        {"levyhall/shell/upkeep/planted.cpp", "#include \"levyhall/shell/rules/preferences.h\""},
        {"levyhall/funds/planted.cpp", "#include \"frmdashboard.moc\""},
        {"levyhall/shell/planted.cpp", "#include <QtCore/qglobal.h>"},
    };
    for (const PlantedInclude& p : passed) {
        const QStringList found =
            includesUpALayer(readSourceText(QString::fromLatin1(p.path), QStringLiteral("// planted\n%1\n").arg(QString::fromLatin1(p.line))));
        EXPECT_TRUE(found.isEmpty()) << p.path << ": " << p.line << "\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }
}

// The views the rows read: a statement split over literals reads as one, a
// quote inside a character literal or an escaped one opens no string, and
// what the scan leaves out it leaves out.
TEST(RuleHomeSources, LiteralsCommentsAndTheFilesRead)
{
    // Four lines that exercise each branch of the scan. They hold two literals joined over a
    // newline with a quoted word in the trailing comment, a quote as a character literal, escaped
    // quotes, a block comment with a literal inside, a raw literal with quotes in its body, and a
    // digit separator before a prefixed literal.
    const SourceFile f = readSourceText(QStringLiteral("x.cpp"), QStringLiteral(
        "auto a = QStringLiteral(\"Select ID From Checks \"\n"
        "                        \"Where Sent<>0\"); // not \"a literal\"\n"
        "char q = '\"'; const char* s = \"say \\\"hi\\\"\"; /* \"no\" */ auto r = R\"x(raw \"x\" text)x\";\n"
        "int n = 1'000; auto b = u\"after\";\n"));
    QStringList texts;
    for (const LiteralRun& run : f.literals)
        texts << run.text;
    // Exactly four runs. The comment's "a literal" and the block comment's "no" are none, the
    // character literal opens none, and "after" survives the digit separator.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Select ID From Checks Where Sent<>0"), QStringLiteral("say \\\"hi\\\""),
                                  QStringLiteral("raw \"x\" text"), QStringLiteral("after")}));
    EXPECT_EQ(f.literals.first().lines.last(), 2);
    EXPECT_EQ(f.literals.last().lines.first(), 4);
    // Comment text is gone from the code view, while all four newlines are kept.
    EXPECT_FALSE(f.code.contains(QStringLiteral("not \"a literal\"")));
    EXPECT_EQ(f.code.count(QLatin1Char('\n')), 4);

    QStringList paths;
    for (const SourceFile& s : programSources())
        paths << s.path;
    // More than 300 files and three known paths show the walk reaches levyhall, platform and
    // plugins. No path may come from a test, benchmark, test-support or build folder.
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
