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
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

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
        env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("quarantine_size_mb=0"));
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
// file), one character more is refused naming its line.
TEST(CsvReader, TheLongestRecordHoldsAtItsExactEdge)
{
    constexpr qsizetype bound = csv::scan::RecordReader::kMaxRecordChars;
    struct Case {
        const char* what;
        qsizetype length;
        const char* end;
        bool read;
    } cases[] = {
        {"exactly the bound, a line feed", bound, "\n", true},
        {"exactly the bound, CR LF", bound, "\r\n", true},
        {"exactly the bound, the file's end", bound, "", true},
        {"one more, a line feed", bound + 1, "\n", false},
        {"one more, CR LF", bound + 1, "\r\n", false},
        {"one more, the file's end", bound + 1, "", false},
    };
    lh::test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray after = *c.end ? QByteArray(c.end) + "1,2\n" : QByteArray();
        const QString path = dir.write(QStringLiteral("long.csv"), "A,B\n" + QByteArray(c.length, 'x') + after);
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
            EXPECT_TRUE(e.text().contains(QStringLiteral("longer than 4194304 characters"))) << e.text().toStdString();
        }
        if (c.read) {
            EXPECT_EQ(lengths.value(1), bound);
        }
    }
}

// Whether the reader takes the file in one reading: it raises NotUtf8, for
// the file to be read again, only when text that reads otherwise in
// Windows-1252 went out before the first bytes that are not UTF-8.
bool readInOnePass(const QString& path)
{
    csv::scan::RecordReader reader(path);
    QByteArrayView record;
    try {
        while (reader.next(&record) == csv::scan::RecordReader::Record) {
        }
    } catch (const csv::scan::RecordReader::NotUtf8&) {
        return false;
    }
    return true;
}

// A file is read a piece at a time: what lies across the end of a piece
// reads as it does anywhere else (judged by Python's csv module), and a
// byte that is not UTF-8 found in a later piece has the whole file read as
// Windows-1252, the lines before it included: in one reading when they are
// ASCII alone, else in a second one.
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
        bool onePass = true;
    } cases[] = {
        {"a doubled quote", "ID,Note,Amount\r\n0,#,0\r\n1,\"say \"|\"hi\r\nthere\"\"\",5\r\n2,last,6\r\n"},
        {"a closing quote", "ID,Note,Amount\r\n0,#,0\r\n1,\"a, b\"|,5\r\n2,last,6\r\n"},
        {"a carriage return and its line feed", "ID,Note,Amount\r\n0,#,0\r\n1,plain,5\r|\n2,last,6\r\n"},
        {"a line break inside quotes", "ID,Note,Amount\r\n0,#,0\r\n1,\"one\r|\ntwo\",5\r\n2,last,6\r\n"},
        {"the header's line end", "ID,#,Amount\r|\n1,plain,5\r\n2,last,6\r\n"},
        {"a letter of two bytes", "ID,Note,Amount\r\n0,#,0\r\n1,Ren\xC3|\xA9,5\r\n2,last,6\r\n"},
        {"a letter of three bytes", "ID,Note,Amount\r\n0,#,0\r\n1,\xE2\x82|\xAC 5,5\r\n2,last,6\r\n"},
        {"a Windows-1252 letter in the second piece after UTF-8 letters",
         "ID,Ren\xC3\xA9,Amount\r\n0,#,0\r\n1,Ren|\xE9,5\r\n2,last,6\r\n", "cp1252", false},
        {"a Windows-1252 letter in the second piece after ASCII alone", "ID,Name,Amount\r\n0,#,0\r\n1,Ren|\xE9,5\r\n2,last,6\r\n",
         "cp1252"},
        {"a Windows-1252 letter ending the first piece", "ID,Name,Amount\r\n0,#,0\r\n1,\xC9\xE9|,5\r\n2,last,6\r\n", "cp1252"},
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
        EXPECT_EQ(readInOnePass(path), c.onePass);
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

    // A byte order mark before UTF-8 is no part of the text; before bytes
    // that are not UTF-8 it is three Windows-1252 letters, as Python reads them.
    const QString marked = dir.write(QStringLiteral("bom.csv"), "\xEF\xBB\xBFOwner,City\r\n\xC5\x81ukasz,Krak\xC3\xB3w\r\n");
    expectAgreesWithPython(marked, QStringLiteral("utf-8-sig"), 1);
    EXPECT_EQ(lh::imports::ReadImportFile(marked).Names, (QStringList{QStringLiteral("Owner"), QStringLiteral("City")}));
    const QString markedAnsi = dir.write(QStringLiteral("bom1252.csv"), "\xEF\xBB\xBFOwner,City\r\nRen\xE9,Caf\xE9\r\n");
    expectAgreesWithPython(markedAnsi, QStringLiteral("cp1252"), 1);
    EXPECT_EQ(lh::imports::ReadImportFile(markedAnsi).Names.value(0), QStringLiteral("\u00ef\u00bb\u00bfOwner"));

    // A byte that is not UTF-8 in the file's first piece, or a letter the
    // file's end cuts short, has the file read as Windows-1252, in one
    // reading unless text that is not ASCII went out before it.
    const struct {
        const char* name;
        QByteArray text;
        QStringList values;
        bool onePass;
    } files[] = {
        {"after UTF-8 letters in the same piece", "Owner,Note\r\nRen\xC3\xA9,Caf\xE9\r\n",
         {QStringLiteral("Ren\u00c3\u00a9"), QStringLiteral("Caf\u00e9")}, true},
        {"cut short by the end after ASCII alone", "Owner,Note\r\nRen,Caf\xE9", {QStringLiteral("Ren"), QStringLiteral("Caf\u00e9")}, true},
        {"cut short by the end after UTF-8 letters", "Owner,Note\r\nRen\xC3\xA9,Caf\xC3",
         {QStringLiteral("Ren\u00c3\u00a9"), QStringLiteral("Caf\u00c3")}, false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.write(QStringLiteral("w2.csv"), f.text);
        EXPECT_EQ(readInOnePass(path), f.onePass);
        expectAgreesWithPython(path, QStringLiteral("cp1252"), 1);
        const lh::imports::ImportTable table = lh::imports::ReadImportFile(path);
        ASSERT_EQ(table.RecordCount(), 1);
        EXPECT_EQ((QStringList{table.ValueText(0, 1), table.ValueText(1, 1)}), f.values);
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
