// The comma-separated reader, judged against Python's csv module where the
// two agree, and on its own line rules where they differ on purpose.

#include "plugins/common/csv.h"
#include "plugins/common/csvscan.h"
#include "plugins/common/importfile.h"
#include "testsupport/errors.h"

#include "platform/runtime/error.h"
#include "testsupport/printers.h"
#include "testsupport/scratch.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string_view>

namespace {

using lh::test::ScratchDir;

// Python's csv reading of the file: the rows that are not blank, each padded
// to `columns` items (the reader gives an empty text for a missing item).
QList<QStringList> pythonRows(const QString& path, const QString& encoding = QStringLiteral("utf-8"))
{
    const char* script = R"PY(
import csv, json, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:
    rows = [r for r in csv.reader(f)]
rows = [r for r in rows if r and not (len(r) == 1 and r[0].strip(' ') == '')]
print(json.dumps(rows))
)PY";
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path, encoding});
    EXPECT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QList<QStringList> rows;
    for (const auto& row : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QStringList items;
        for (const auto& v : row.toArray())
            items << v.toString();
        rows << items;
    }
    return rows;
}

using lh::test::errorNumber;

TEST(CsvReader, AgreesWithPythonCsvOnQuotedValuesBlankLinesAndShortLines)
{
    ScratchDir dir;
    const QByteArray data =
        "ParID, Owner Name ,\"Addr, 1\",Amount\r\n"
        "01-001-004.0-012.00,\"SMITH, JOHN\",\"12 \"\"Oak\"\" St\",1234.50\r\n"
        "\r\n"
        "   \r\n"
        "02-002-000.0-001.00,JONES,,\r\n"
        "03,short\r\n"
        "04,a,b,c,extra,more\r\n"
        "05,\"Ren\xC3\xA9\",\"\",\"quoted, at end\"\r\n";
    const QString path = dir.write(QStringLiteral("county.csv"), data);

    csv::CSV reader;
    reader.OpenFile(path);
    const QList<QStringList> rows = pythonRows(path);
    ASSERT_EQ(rows.size(), 6);

    auto fields = reader.Fields();
    ASSERT_EQ(fields->Count(), rows[0].size());
    EXPECT_EQ(fields->Item(2)->Name, QStringLiteral(" Owner Name ")); // not trimmed
    EXPECT_EQ(reader.RecordCount(), rows.size() - 1);
    for (int k = 1; k <= fields->Count(); ++k) {
        auto field = fields->Item(k);
        EXPECT_EQ(field->Name, rows[0][k - 1]);
        ASSERT_EQ(field->Records().Count(), reader.RecordCount());
        for (int r = 1; r <= reader.RecordCount(); ++r) {
            const QString expected = k - 1 < rows[r].size() ? rows[r][k - 1] : QString();
            EXPECT_EQ(field->Records().Item(r).toString(), expected) << "record " << r << " field " << k;
        }
    }
    EXPECT_EQ(fields->Item(QStringLiteral("addr, 1"))->Records().Item(1).toString(),
              QStringLiteral("12 \"Oak\" St"));
    EXPECT_EQ(reader.FileName(), path);
}

// Reads the file with the reader and checks every value against Python's csv.
void expectAgreesWithPython(const QString& path, const QString& encoding, int records)
{
    csv::CSV reader;
    reader.OpenFile(path);
    const QList<QStringList> rows = pythonRows(path, encoding);
    ASSERT_EQ(rows.size(), records + 1);
    ASSERT_EQ(reader.RecordCount(), records);
    auto fields = reader.Fields();
    ASSERT_EQ(fields->Count(), rows[0].size());
    for (int k = 1; k <= fields->Count(); ++k) {
        EXPECT_EQ(fields->Item(k)->Name, rows[0][k - 1]);
        for (int r = 1; r <= records; ++r)
            EXPECT_EQ(fields->Item(k)->Records().Item(r).toString(), rows[r].value(k - 1))
                << "record " << r << " field " << k;
    }
}

TEST(CsvReader, ALineFeedAloneEndsALineAndACarriageReturnAloneIsRefused)
{
    ScratchDir dir;
    // As a Unix tool leaves a file: line feeds only, a blank line, a quoted
    // value across a line feed, a last line without its line end.
    const QString lf = dir.write(QStringLiteral("lf.csv"), "ParID,Note,Amount\n"
                                                           "01-001,\"one\ntwo, \"\"three\"\"\",10.00\n"
                                                           "\n"
                                                           "02-002,plain,20.00\n"
                                                           "03-003,last,30.00");
    expectAgreesWithPython(lf, QStringLiteral("utf-8"), 3);
    const lh::imports::ImportTable table = lh::imports::ReadImportFile(lf);
    EXPECT_EQ(table.Lines, (QList<int>{2, 5, 6})); // the quoted line feed and the blank line count as lines
    EXPECT_EQ(table.ValueText(1, 1), QStringLiteral("one\ntwo, \"three\""));

    // Lines that end in a carriage return alone are no lines: refused, saying
    // so, whether or not the last line has its line end.
    for (const QByteArray& data : {QByteArray("ParID,Note\r01-001,a\r02-002,b\r"), QByteArray("ParID,Note\r01-001,a\r02-002,b")}) {
        SCOPED_TRACE(data.toStdString());
        const QString cr = dir.write(QStringLiteral("cr.csv"), data);
        csv::CSV reader;
        try {
            reader.OpenFile(cr);
            ADD_FAILURE() << "read as one line";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 5);
            EXPECT_TRUE(e.description().contains(QStringLiteral("end in a carriage return alone"))) << qPrintable(e.description());
        }
        EXPECT_EQ(reader.Fields()->Count(), 0);
        try {
            lh::imports::ReadImportFile(cr);
            ADD_FAILURE() << "read as one line";
        } catch (const lh::imports::ImportRefusal& r) {
            EXPECT_TRUE(r.Text.startsWith(QStringLiteral("The file's lines end in a carriage return alone."))) << qPrintable(r.Text);
        }
    }

    // A file saved as Unicode (UTF-16, with its mark or without, either byte
    // order) is said to be no plain text, not taken for one of lone
    // carriage returns.
    const QString text = QStringLiteral("ParID,Note\r\n01-001,a\r\n");
    QByteArray le("\xff\xfe", 2), be;
    for (const QChar c : text) {
        le.append(char(c.unicode() & 0xff)).append('\0');
        be.append('\0').append(char(c.unicode() & 0xff));
    }
    for (const QByteArray& data : {le, be}) {
        const QString wide = dir.write(QStringLiteral("wide.csv"), data);
        csv::CSV reader;
        try {
            reader.OpenFile(wide);
            ADD_FAILURE() << "read";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.description(), csv::scan::NotPlainTextText());
        }
        try {
            lh::imports::ReadImportFile(wide);
            ADD_FAILURE() << "read";
        } catch (const lh::imports::ImportRefusal& r) {
            EXPECT_TRUE(r.Text.startsWith(QStringLiteral("The file is not plain text"))) << qPrintable(r.Text);
        }
    }
}

TEST(CsvReader, ACrLfInsideQuotesBelongsToTheValue)
{
    ScratchDir dir;
    // The note spans two lines and holds a comma and a doubled quote; the
    // record after it keeps its own number (no phantom record from the break).
    const QString path = dir.write(QStringLiteral("q.csv"), "ID,Note,Amount\r\n"
                                                             "1,\"one\r\ntwo, \"\"three\"\"\",10.00\r\n"
                                                             "2,\"\r\n\r\n\",20.00\r\n"
                                                             "3,plain,30.00\r\n");
    expectAgreesWithPython(path, QStringLiteral("utf-8"), 3);
    csv::CSV reader;
    reader.OpenFile(path);
    const auto& notes = reader.Fields()->Item(QStringLiteral("note"))->Records();
    EXPECT_EQ(notes.Item(1).toString(), QStringLiteral("one\r\ntwo, \"three\""));
    EXPECT_EQ(reader.Fields()->Item(QStringLiteral("ID"))->Records().Item(3).toString(), QStringLiteral("3"));
}

TEST(CsvReader, AQuoteNeverClosedEndsWithItsLine)
{
    ScratchDir dir;
    // Without the rule the stray quote would take every later record into one value.
    csv::CSV reader;
    reader.OpenFile(dir.write(QStringLiteral("stray.csv"), "ID,Name\r\n1,\"A, B\"\r\n2,\"ACME, INC\r\n3,C\r\n4,D\r\n"));
    ASSERT_EQ(reader.RecordCount(), 4);
    const auto& names = reader.Fields()->Item(QStringLiteral("Name"))->Records();
    EXPECT_EQ(names.Item(1).toString(), QStringLiteral("A, B"));
    EXPECT_EQ(names.Item(2).toString(), QStringLiteral("ACME, INC"));
    EXPECT_EQ(names.Item(3).toString(), QStringLiteral("C"));
    EXPECT_EQ(reader.Fields()->Item(QStringLiteral("ID"))->Records().Item(4).toString(), QStringLiteral("4"));
}

// The import keeps a file's values as places in its text; what it reads
// must be what the reader reads, value for value, with each record's line.
TEST(CsvReader, TheImportsTableHoldsTheReadersValuesAndLines)
{
    ScratchDir dir;
    const QString path = dir.write(QStringLiteral("t.csv"), "ID,\"Note, long\",Amount,Tail\r\n"
                                                             "1,\"one\r\ntwo, \"\"three\"\"\",10.00,x\r\n"
                                                             "   \r\n"
                                                             "2,\"a\"after,,\r\n"
                                                             "3,short\r\n"
                                                             "4,\"\",\"\"\"\",z,extra,\r\n"
                                                             "5,\"never closed, here\r\n"
                                                             "6,Ren\xC3\xA9,7\r\n");
    csv::CSV reader;
    reader.OpenFile(path);
    const lh::imports::ImportTable table = lh::imports::ReadImportFile(path);
    ASSERT_EQ(table.RecordCount(), reader.RecordCount());
    ASSERT_EQ(table.RecordCount(), 6);
    auto fields = reader.Fields();
    ASSERT_EQ(table.Names.size(), fields->Count());
    for (int c = 0; c < fields->Count(); ++c) {
        EXPECT_EQ(table.Names.at(c), fields->Item(c + 1)->Name);
        for (int r = 1; r <= reader.RecordCount(); ++r)
            EXPECT_EQ(table.ValueText(c, r), fields->Item(c + 1)->Records().Item(r).toString()) << "record " << r << " column " << c;
    }
    EXPECT_EQ(table.ValueCounts, reader.ValueCounts());
    EXPECT_EQ(table.Lines, (QList<int>{2, 5, 6, 7, 8, 9})); // the first record spans two lines; a blank line is none
    EXPECT_EQ(table.ValueText(1, 1), QStringLiteral("one\r\ntwo, \"three\""));
    EXPECT_EQ(table.ValueText(1, 2), QStringLiteral("aafter"));
}

// The import's reading keeps each record's values, not the file: a file of
// a few lines among a great many blank ones is read in about the memory of
// the few lines alone, and a file whose lines end in a carriage return
// alone is refused at its first line, not once it has all been taken in as
// one. The reading's own process gives its peak memory.
TEST(CsvReader, TheImportReadsAFileRecordByRecordKeepingOnlyItsValues)
{
    ScratchDir dir;
    struct Read {
        int records; // -1: refused
        qint64 peak; // bytes
        QString why;
    };
    auto read = [&](const QString& path) {
        QProcess probe;
        // Under the address sanitizer, memory freed is held back a while
        // (its quarantine) and would count as the reading's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("quarantine_size_mb=0"));
        probe.setProcessEnvironment(env);
        probe.start(lh::test::binDir() + QStringLiteral("/importread_probe"), {path});
        EXPECT_TRUE(probe.waitForFinished(120000));
        EXPECT_EQ(probe.exitCode(), 0);
        const QStringList out = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        const QStringList figures = out.value(0).split(QLatin1Char(' '));
        return Read{figures.value(0).toInt(), figures.value(1).toLongLong() * 1024, out.value(1)};
    };
    const QByteArray header = "Parid,Owner,Amount\r\n";
    const QByteArray first = "01-001,\"ABLE, ANN\",10.00\r\n";
    const QByteArray last = "02-002,BAKER,20.00";
    const Read few = read(dir.write(QStringLiteral("few.csv"), header + first + last));
    EXPECT_EQ(few.records, 2);

    // 48 MB: the two lines with 750,000 blank lines between them, their
    // lines ended as a county's file ends them, or by carriage returns alone.
    for (const char* end : {"\r\n", "\r"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        const QString path = dir.path(QStringLiteral("blank.csv"));
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        big.write(QByteArray(header).replace("\r\n", end) + QByteArray(first).replace("\r\n", end));
        const QByteArray blanks = (QByteArray(62, ' ') + end).repeated(1000);
        for (int i = 0; i < 750; ++i)
            big.write(blanks);
        big.write(last);
        big.close();
        const qint64 size = QFileInfo(path).size();
        const Read blank = read(path);
        if (end[1]) {
            EXPECT_EQ(blank.records, 2);
        } else {
            EXPECT_EQ(blank.records, -1);
            EXPECT_TRUE(blank.why.startsWith(QStringLiteral("The file's lines end in a carriage return alone."))) << qPrintable(blank.why);
        }
        // The whole file as read, decoded and taken apart would be several times its size.
        EXPECT_LT(blank.peak - few.peak, size / 3)
            << "peak " << blank.peak << " bytes for a file of " << size << ", " << few.peak << " for the two lines";
    }

    // A file of one endless line (a gigabyte of NUL bytes, which takes no
    // room on the disk) or a data line without end is refused once the line
    // outgrows any line of a tax file, having read little of it.
    struct Endless {
        const char* what;
        QByteArray start;
        QString why;
    };
    const Endless endless[] = {
        {"NUL bytes alone", QByteArray(), csv::scan::NotPlainTextText()},
        {"a header, a line, then a line without end", header + first + "03-003,", QStringLiteral("Line 3 is longer than 4194304 characters")},
    };
    for (const Endless& e : endless) {
        SCOPED_TRACE(e.what);
        const QString path = dir.path(QStringLiteral("endless.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(e.start);
        ASSERT_TRUE(f.resize(qint64(1) << 30));
        f.close();
        const Read refused = read(path);
        EXPECT_EQ(refused.records, -1);
        EXPECT_TRUE(refused.why.startsWith(e.why)) << qPrintable(refused.why);
        EXPECT_LT(refused.peak - few.peak, qint64(64) << 20) << "peak " << refused.peak << " bytes";
    }
}

// The longest record at its exact edge: a line of exactly the bound is read
// (ended by a line feed, a carriage return and line feed, or the end of the
// file), one character more is refused naming its line. A letter beyond
// U+FFFF (four bytes in UTF-8, an emoji) counts two, as a QString and a
// column's width count it.
TEST(CsvReader, TheLongestRecordHoldsAtItsExactEdge)
{
    constexpr qsizetype bound = csv::scan::RecordReader::kMaxRecordChars;
    const QByteArray emoji = "\xF0\x9F\x98\x80";
    struct Case {
        const char* what;
        QByteArray letter;
        qsizetype letters;
        const char* end;
        bool read;
    } cases[] = {
        {"exactly the bound, a line feed", "x", bound, "\n", true},
        {"exactly the bound, CR LF", "x", bound, "\r\n", true},
        {"exactly the bound, the file's end", "x", bound, "", true},
        {"one more, a line feed", "x", bound + 1, "\n", false},
        {"one more, CR LF", "x", bound + 1, "\r\n", false},
        {"one more, the file's end", "x", bound + 1, "", false},
        {"letters of four bytes, exactly the bound", emoji, bound / 2, "\n", true},
        {"letters of four bytes, one more", emoji, bound / 2 + 1, "\n", false},
    };
    lh::test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray after = *c.end ? QByteArray(c.end) + "1,2\n" : QByteArray();
        const QString path = dir.write(QStringLiteral("long.csv"), "A,B\n" + c.letter.repeated(c.letters) + after);
        csv::scan::RecordReader reader(path);
        QByteArrayView record;
        QList<qsizetype> lengths;
        try {
            while (reader.next(&record) == csv::scan::RecordReader::Record)
                lengths << record.size();
            EXPECT_TRUE(c.read);
        } catch (const csv::scan::RecordReader::LineTooLong& e) {
            EXPECT_FALSE(c.read);
            EXPECT_EQ(e.line, 2);
            EXPECT_TRUE(e.text().contains(QStringLiteral("longer than 4194304 characters (a character such as an emoji counting two)")))
                << e.text().toStdString();
        }
        if (c.read) {
            EXPECT_EQ(lengths.value(1), c.letter.size() * c.letters);
        }
    }
}

// A file is read a piece at a time: what lies across the end of a piece
// reads as it does anywhere else (judged by Python's csv module), and a
// Windows-1252 file reads as Windows-1252 in every piece. A line whose
// first bytes read as UTF-8 and whose later ones do not is Windows-1252
// throughout, also when the end of a piece comes between them.
TEST(CsvReader, WhatLiesAcrossTheEndOfAPieceReadsAsAnywhereElse)
{
    ScratchDir dir;
    const qsizetype piece = csv::scan::RecordReader::kPieceBytes;
    // Each file: '#' is a filler of x's as long as puts '|', the split,
    // at the end of the first piece.
    const struct {
        const char* name;
        QByteArray text;
        const char* encoding = "utf-8";
    } cases[] = {
        {"a doubled quote", "ID,Note,Amount\r\n0,#,0\r\n1,\"say \"|\"hi\r\nthere\"\"\",5\r\n2,last,6\r\n"},
        {"a closing quote", "ID,Note,Amount\r\n0,#,0\r\n1,\"a, b\"|,5\r\n2,last,6\r\n"},
        {"a carriage return and its line feed", "ID,Note,Amount\r\n0,#,0\r\n1,plain,5\r|\n2,last,6\r\n"},
        {"a line break inside quotes", "ID,Note,Amount\r\n0,#,0\r\n1,\"one\r|\ntwo\",5\r\n2,last,6\r\n"},
        {"the header's line end", "ID,#,Amount\r|\n1,plain,5\r\n2,last,6\r\n"},
        {"a letter of two bytes", "ID,Note,Amount\r\n0,#,0\r\n1,Ren\xC3|\xA9,5\r\n2,last,6\r\n"},
        {"a letter of three bytes", "ID,Note,Amount\r\n0,#,0\r\n1,\xE2\x82|\xAC 5,5\r\n2,last,6\r\n"},
        {"a Windows-1252 letter in the second piece after ASCII alone", "ID,Name,Amount\r\n0,#,0\r\n1,Ren|\xE9,5\r\n2,last,6\r\n",
         "cp1252"},
        {"a Windows-1252 letter ending the first piece", "ID,Name,Amount\r\n0,#,0\r\n1,\xC9\xE9|,5\r\n2,last,6\r\n", "cp1252"},
        // The letters Windows-1252 has where Latin-1 has control codes.
        {"Windows-1252's own letters in a later piece", "ID,Name,Amount\r\n0,\xC9#,0\r\n1,plain|,5\r\n2,\x80 \x92 \x8A \x9C,6\r\n",
         "cp1252"},
        {"Windows-1252's own letters opening the second piece", "ID,Name,Amount\r\n0,#,0\r\n1,Ren|\x80\x92\x8A,5\r\n2,last,6\r\n",
         "cp1252"},
        {"a Windows-1252 letter after letters of its line that read as UTF-8",
         "ID,Name,Amount\r\n0,#,0\r\n1,Ren\xC3\xA9|\xE9,5\r\n2,last,6\r\n", "cp1252"},
        {"the same inside quotes", "ID,Name,Amount\r\n0,#,0\r\n1,\"a, Ren\xC3\xA9|\xE9, \"\"b\"\"\",5\r\n2,last,6\r\n", "cp1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = c.text;
        const qsizetype split = data.indexOf('|');
        data.remove(split, 1);
        data.replace(data.indexOf('#'), 1, QByteArray(piece - split + 1, 'x'));
        ASSERT_EQ(data.indexOf(c.text.mid(split + 1)), piece);
        const QString path = dir.write(QStringLiteral("piece.csv"), data);

        const QList<QStringList> rows = pythonRows(path, QString::fromLatin1(c.encoding));
        ASSERT_GE(rows.size(), 3);
        const lh::imports::ImportTable table = lh::imports::ReadImportFile(path);
        csv::CSV reader;
        reader.OpenFile(path);
        EXPECT_EQ(table.Names, rows[0]);
        ASSERT_EQ(table.RecordCount(), rows.size() - 1);
        ASSERT_EQ(reader.RecordCount(), rows.size() - 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(reader.Fields()->Item(k + 1)->Name, rows[0].value(k));
            for (int r = 1; r < rows.size(); ++r) {
                EXPECT_EQ(table.ValueText(k, r), rows[r].value(k)) << "record " << r << " value " << k;
                EXPECT_EQ(reader.Fields()->Item(k + 1)->Records().Item(r).toString(), rows[r].value(k)) << "record " << r;
            }
        }
    }
}

TEST(CsvReader, Utf8IsReadAsUtf8AndAnythingElseAsWindows1252)
{
    ScratchDir dir;
    // Polish and Greek letters are outside Windows-1252: they must come through whole.
    expectAgreesWithPython(dir.write(QStringLiteral("u.csv"), "Owner,City\r\n\xC5\x81ukasz,\"\xCE\x91\xCE\xB8, \xE2\x82\xAC\"\r\n"),
                           QStringLiteral("utf-8"), 1);
    // Bytes that are not UTF-8 (0xE9, 0x80) are Windows-1252 letters.
    const QString ansi = dir.write(QStringLiteral("w.csv"), "Owner,Note\r\nRen\xE9,\x80 5\r\n");
    expectAgreesWithPython(ansi, QStringLiteral("cp1252"), 1);
    csv::CSV reader;
    reader.OpenFile(ansi);
    EXPECT_EQ(reader.Fields()->Item(1)->Records().Item(1).toString(), QStringLiteral("Ren\u00e9"));
    EXPECT_EQ(reader.Fields()->Item(2)->Records().Item(1).toString(), QStringLiteral("\u20ac 5"));

    // A byte order mark before UTF-8 is no part of the text.
    const QString marked = dir.write(QStringLiteral("bom.csv"), "\xEF\xBB\xBFOwner,City\r\n\xC5\x81ukasz,Krak\xC3\xB3w\r\n");
    expectAgreesWithPython(marked, QStringLiteral("utf-8-sig"), 1);
    EXPECT_EQ(lh::imports::ReadImportFile(marked).Names, (QStringList{QStringLiteral("Owner"), QStringLiteral("City")}));

    // A line whose letters read as UTF-8 up to a byte that is not, or a
    // letter the file's end cuts short, is Windows-1252 throughout.
    const struct {
        const char* name;
        QByteArray text;
        QStringList values;
    } files[] = {
        {"after UTF-8 letters of its line", "Owner,Note\r\nRen\xC3\xA9,Caf\xE9\r\n", {QStringLiteral("Ren\u00c3\u00a9"), QStringLiteral("Caf\u00e9")}},
        {"cut short by the end after ASCII alone", "Owner,Note\r\nRen,Caf\xE9", {QStringLiteral("Ren"), QStringLiteral("Caf\u00e9")}},
        {"cut short by the end after UTF-8 letters of its line", "Owner,Note\r\nRen\xC3\xA9,Caf\xC3",
         {QStringLiteral("Ren\u00c3\u00a9"), QStringLiteral("Caf\u00c3")}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.write(QStringLiteral("w2.csv"), f.text);
        expectAgreesWithPython(path, QStringLiteral("cp1252"), 1);
        const lh::imports::ImportTable table = lh::imports::ReadImportFile(path);
        ASSERT_EQ(table.RecordCount(), 1);
        EXPECT_EQ((QStringList{table.ValueText(0, 1), table.ValueText(1, 1)}), f.values);
    }
}

// Python's judgement of each line of a file (split at its line feeds, a
// byte order mark at its start taken off): "ascii", "utf-8" (read strictly
// as UTF-8, holding a letter that is not ASCII) or "cp1252" (not UTF-8,
// read strictly as Windows-1252), and whether the file began with the mark.
struct PythonLines {
    bool byteOrderMark = false;
    QStringList kinds;
};
PythonLines pythonLineKinds(const QString& path)
{
    const char* script = R"PY(
import codecs, json, sys
data = open(sys.argv[1], 'rb').read()
mark = data.startswith(codecs.BOM_UTF8)
kinds = []
for line in (data[3:] if mark else data).split(b'\n'):
    try:
        line.decode('ascii')
        kinds.append('ascii')
        continue
    except UnicodeDecodeError:
        pass
    try:
        codecs.decode(line, 'utf-8', 'strict')
        kinds.append('utf-8')
    except UnicodeDecodeError:
        codecs.decode(line, 'cp1252', 'strict')
        kinds.append('cp1252')
print(json.dumps({'mark': mark, 'kinds': kinds}))
)PY";
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    EXPECT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    PythonLines lines;
    lines.byteOrderMark = o.value(QStringLiteral("mark")).toBool();
    for (const auto& k : o.value(QStringLiteral("kinds")).toArray())
        lines.kinds << k.toString();
    return lines;
}

// A file whose lines are not in one encoding is refused naming the line
// where it changes from the encoding its first line with letters that are
// not ASCII (or a byte order mark) gave it, and that line: Python judges
// each line. The reading and the import both refuse it; nothing of it is
// taken.
TEST(CsvReader, AFileNotInOneEncodingIsRefusedNamingTheLineWhereItChanges)
{
    ScratchDir dir;
    const qsizetype piece = csv::scan::RecordReader::kPieceBytes;
    const QByteArray filler = QByteArray("9,PLAIN ASCII LINE\r\n").repeated(piece / 20 + 1);
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"a UTF-8 county file with a Windows-1252 byte on line 5",
         "Code,Owner\r\n1,CAF\xC3\x89\r\n2,ABLE\r\n3,BAKER\r\n4,CAF\xC9\r\n5,DOE\r\n"},
        {"a Windows-1252 file with a UTF-8 line", "Code,Owner\r\n1,CAF\xC9\r\n2,ABLE\r\n3,CAF\xC3\x89\r\n"},
        {"a byte order mark before Windows-1252 letters", "\xEF\xBB\xBF" "Code,Owner\r\n1,ABLE\r\n2,CAF\xC9\r\n"},
        {"a byte order mark before a Windows-1252 header", "\xEF\xBB\xBF" "Code,Own\xE9r\r\n1,ABLE\r\n"},
        {"UTF-8 in the first piece, a Windows-1252 byte in a later one", "Code,Owner\r\n1,CAF\xC3\x89\r\n" + filler + "2,CAF\xC9\r\n"},
        // The piece ends between the two bytes of the line's first letter.
        {"Windows-1252 in the first piece, a UTF-8 line across its end",
         "Code,Owner\r\n1,CAF\xC9\r\n" + filler.left(piece - 26) + "2,CAF\xC3\x89 CAF\xC3\x89\r\n3,DOE\r\n"},
        {"UTF-8 cut short by the file's end", "Code,Owner\r\n1,CAF\xC3\x89\r\n2,CAF\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text.size() > piece) {
            ASSERT_TRUE(c.text.at(piece - 1) == '\xC3' || c.text.indexOf('\xC9', 30) > piece) << "the case's letter is in the first piece";
        }
        const QString path = dir.write(QStringLiteral("mixed.csv"), c.text);
        const PythonLines python = pythonLineKinds(path);
        // What Python's judgement refuses: the first line of the other kind.
        QString decided = python.byteOrderMark ? QStringLiteral("utf-8") : QString();
        int since = python.byteOrderMark ? 1 : 0, changed = 0;
        for (int l = 1; l <= python.kinds.size() && !changed; ++l) {
            const QString& kind = python.kinds.at(l - 1);
            if (kind == QStringLiteral("ascii"))
                continue;
            if (decided.isEmpty()) {
                decided = kind;
                since = l;
            } else if (kind != decided) {
                changed = l;
            }
        }
        ASSERT_GT(changed, 0) << "Python reads the file in one encoding";

        try {
            csv::scan::RecordReader reader(path);
            QByteArrayView record;
            while (reader.next(&record) == csv::scan::RecordReader::Record) {
            }
            ADD_FAILURE() << "read";
        } catch (const csv::scan::RecordReader::NotOneEncoding& e) {
            EXPECT_EQ(e.line, changed);
            EXPECT_EQ(e.since, since);
            EXPECT_EQ(e.byteOrderMark, python.byteOrderMark);
            EXPECT_EQ(e.toUtf8, decided == QStringLiteral("cp1252"));
            const QString named = python.byteOrderMark
                                      ? QStringLiteral("The file begins with a byte order mark, which marks UTF-8 text, but line %1 is not UTF-8")
                                            .arg(changed)
                                      : QStringLiteral("Line %1 is ").arg(changed);
            EXPECT_TRUE(e.text().startsWith(named)) << qPrintable(e.text());
            if (!python.byteOrderMark) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("but line %1 before it").arg(since))) << qPrintable(e.text());
            }
        }
        csv::CSV csvReader;
        EXPECT_EQ(errorNumber([&] { csvReader.OpenFile(path); }), 5);
        EXPECT_EQ(csvReader.Fields()->Count(), 0);
        try {
            lh::imports::ReadImportFile(path);
            ADD_FAILURE() << "read";
        } catch (const lh::imports::ImportRefusal& r) {
            EXPECT_TRUE(r.Text.contains(QStringLiteral("line %1 ").arg(changed), Qt::CaseInsensitive)) << qPrintable(r.Text);
            EXPECT_TRUE(r.Text.endsWith(lh::imports::NothingImportedText())) << qPrintable(r.Text);
        }
    }
}

// The reading refuses a file that changed while it was read: at its end the
// open file's size and times are those it had when it was opened, and its
// name still leads to it. The file is changed after its first piece is
// read; its time of change is set back first, so that any write moves it.
TEST(CsvReader, AFileChangedWhileItIsReadIsRefusedNamingIt)
{
    ScratchDir dir;
    const QByteArray text = "ID,Name\r\n" + QByteArray("1,ABLE ANN\r\n").repeated(3 * csv::scan::RecordReader::kPieceBytes / 11);
    const QString path = dir.path(QStringLiteral("county file.csv"));
    const QString other = dir.path(QStringLiteral("other.csv"));
    auto overwrite = [&](const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | mode));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"rewritten in place, to the same size", [&] { overwrite(QByteArray(text).replace("ABLE ANN", "BAKE CAL"), {}); }},
        {"appended to", [&] { overwrite("2,BAKER CAL\r\n", QIODevice::Append); }},
        {"cut short", [&] { ASSERT_TRUE(QFile::resize(path, text.size() / 2)); }},
        {"another file put in its place", [&] {
             dir.write(QStringLiteral("other.csv"), text);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(QStringLiteral("county file.csv"), text);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC), QFileDevice::FileModificationTime));
        }
        int pieces = 0;
        const bool changes = std::string_view(c.name) != "nothing";
        auto afterPiece = [&] {
            if (++pieces == 1)
                c.change();
        };
        try {
            const lh::imports::ImportTable table = lh::imports::ReadImportFile(path, afterPiece);
            EXPECT_FALSE(changes) << "read";
            EXPECT_EQ(table.RecordCount(), text.count('\n') - 1);
        } catch (const lh::imports::ImportRefusal& r) {
            EXPECT_TRUE(changes) << qPrintable(r.Text);
            EXPECT_TRUE(r.Text.startsWith(QStringLiteral("The file '%1' changed while it was being read").arg(QDir::toNativeSeparators(path))))
                << qPrintable(r.Text);
            EXPECT_TRUE(r.Text.endsWith(lh::imports::NothingImportedText()));
        }
        EXPECT_GE(pieces, 2);
    }

    // The comma-separated reader, at its end as well.
    dir.write(QStringLiteral("county file.csv"), text);
    try {
        csv::scan::RecordReader reader(path, [&] { ASSERT_TRUE(QFile::resize(path, text.size() / 2)); });
        QByteArrayView record;
        while (reader.next(&record) == csv::scan::RecordReader::Record) {
        }
        ADD_FAILURE() << "read";
    } catch (const csv::scan::RecordReader::ChangedWhileRead& e) {
        EXPECT_EQ(e.fileName, path);
    }
}

TEST(CsvReader, HeaderOnlyAndEmptyFilesHaveNoRecords)
{
    ScratchDir dir;
    for (const QByteArray& data : {QByteArray("A,B"), QByteArray("A,B\r\n"), QByteArray("A,B\r\n  \r\n\r\n")}) {
        csv::CSV reader;
        reader.OpenFile(dir.write(QStringLiteral("h.csv"), data));
        EXPECT_EQ(reader.RecordCount(), 0) << data.toStdString();
        ASSERT_EQ(reader.Fields()->Count(), 2);
        EXPECT_EQ(reader.Fields()->Item(1)->Records().Count(), 0);
    }
    csv::CSV empty;
    empty.OpenFile(dir.write(QStringLiteral("e.csv"), ""));
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(empty.Fields()->Count(), 0);
}

TEST(CsvReader, MissingFileIsRefusedAndKeepsWhatWasRead)
{
    ScratchDir dir;
    csv::CSV reader;
    EXPECT_EQ(errorNumber([&] { reader.OpenFile(dir.path(QStringLiteral("none.csv"))); }), 53);

    const QString first = dir.write(QStringLiteral("a.csv"), "A\r\n1\r\n2\r\n");
    reader.OpenFile(first);
    EXPECT_EQ(errorNumber([&] { reader.OpenFile(dir.path(QStringLiteral("none.csv"))); }), 53);
    EXPECT_EQ(reader.FileName(), first);
    EXPECT_EQ(reader.RecordCount(), 2);
    EXPECT_EQ(reader.Fields()->Item(1)->Records().Item(2).toString(), QStringLiteral("2"));
}

TEST(CsvReader, ReopeningReplacesFieldsAndDuplicateHeaderIsAnError)
{
    ScratchDir dir;
    csv::CSV reader;
    reader.OpenFile(dir.write(QStringLiteral("a.csv"), "A,B\r\n1,2\r\n"));
    reader.OpenFile(dir.write(QStringLiteral("b.csv"), "C\r\n3\r\n4\r\n"));
    EXPECT_EQ(reader.Fields()->Count(), 1);
    EXPECT_EQ(reader.Fields()->Item(QStringLiteral("A")), nullptr);
    EXPECT_EQ(reader.Fields()->Item(QStringLiteral("c"))->Records().Count(), 2);

    csv::CSV dup;
    EXPECT_EQ(errorNumber([&] { dup.OpenFile(dir.write(QStringLiteral("d.csv"), "ParID,PARID\r\n1,2\r\n")); }), 457);
}

TEST(CsvCollections, LookupsPositionsAndErrors)
{
    csv::Fields fields;
    auto parid = fields.Add(QStringLiteral("Parid"));
    fields.Add(QStringLiteral("Owner"));
    EXPECT_EQ(fields.Item(QStringLiteral("PARID")), parid);
    EXPECT_EQ(fields.Item(QVariant(QStringLiteral("parid"))), parid);
    EXPECT_EQ(fields.Item(QVariant(1)), parid);
    EXPECT_EQ(fields.Item(QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(fields.Item(0), nullptr);
    EXPECT_EQ(fields.Item(3), nullptr);
    EXPECT_EQ(errorNumber([&] { fields.Add(QStringLiteral("OWNER")); }), 457);
    EXPECT_EQ(errorNumber([&] { fields.Remove(QStringLiteral("Missing")); }), 5);
    EXPECT_EQ(errorNumber([&] { fields.Remove(3); }), 9);
    fields.Remove(QStringLiteral("parid"));
    EXPECT_EQ(fields.Item(1)->Name, QStringLiteral("Owner"));
    fields.Clear();
    EXPECT_EQ(fields.Count(), 0);

    csv::Records records;
    records.Add(QStringLiteral("x"));
    records.Add(QStringLiteral("y"));
    EXPECT_FALSE(records.Item(0).isValid());
    EXPECT_EQ(records.Item(2).toString(), QStringLiteral("y"));
    EXPECT_EQ(errorNumber([&] { records.Item(3); }), 9);
    EXPECT_EQ(errorNumber([&] { records.Item(-1); }), 9);
    QStringList seen;
    for (const QString& v : records)
        seen << v;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    records.Clear();
    EXPECT_EQ(records.Count(), 0);
    EXPECT_FALSE(records.Item(0).isValid());

    // A field taken from a replaced collection stays usable.
    csv::CSV reader;
    auto old = reader.Fields()->Add(QStringLiteral("Kept"));
    reader.setFields(std::make_shared<csv::Fields>());
    EXPECT_EQ(reader.Fields()->Count(), 0);
    EXPECT_EQ(old->Name, QStringLiteral("Kept"));
}

} // namespace
