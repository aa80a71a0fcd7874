// Delimited lists, quoting and text members.
#include "toolvane/brennafunctions.h"
#include "toolvane/kostring.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ItemCase {
    const char* text;
    const char* delimiter;
    int itm;
    const char* expected;
};

TEST(TextItems, ItemsAreNumberedFromOneAndEmptyBeyond)
{
    BrennaFunctions bf;
    // Items are numbered from 1; item 0, a negative item or one past the end give empty text, text
    // without the delimiter is item 1, and a delimiter at either end makes an empty item there.
    const ItemCase cases[] = {
        {"a=b", "=", 1, "a"},
        {"a=b", "=", 2, "b"},
        {"a=b", "=", 3, ""},
        {"a=b", "=", 0, ""},
        {"a=b", "=", -1, ""},
        {"", ",", 1, ""},
        {"no delimiter", ",", 1, "no delimiter"},
        {",x,", ",", 1, ""},
        {",x,", ",", 3, ""},
        {"/srv/tax/Tax.db", "/", 4, "Tax.db"},
        // Several characters, matched without regard to case.
        {"SELECT * FROM Parcels where ParID = 1", "WHERE ", 2, "ParID = 1"},
        {"a<FILTER>b<filter>c", "<FILTER>", 3, "c"},
        {"line 1\r\nline 2\r\n", "\r\n", 2, "line 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bf.Item(c.text, c.delimiter, c.itm), QString::fromUtf8(c.expected))
            << c.text << " item " << c.itm;
}

TEST(TextItems, CountsMatchTheItemsTheLoopReads)
{
    BrennaFunctions bf;
    // ItemCount is delimiters plus one, so empty text gives 1, and an empty delimiter also gives
    // 1.
    EXPECT_EQ(bf.ItemCount("a", ","), 1);
    EXPECT_EQ(bf.ItemCount("", ","), 1);
    EXPECT_EQ(bf.ItemCount("a,b,,c", ","), 4);
    EXPECT_EQ(bf.ItemCount("x~~y", "~~"), 2);
    EXPECT_EQ(bf.ItemCount("anything", ""), 1);
    // Count above 0 takes several items from the given one.
    EXPECT_EQ(bf.Item("a|b|c|d", "|", 2, 2), "b|c");
}

// Item and ItemCount walk the text rather than split all of it; they must
// give exactly the items of a split of the text as it comes back from the
// code page: delimiters in any letter case, characters the code page lacks
// (which come back as "?"), overlapping and adjacent delimiters.
TEST(TextItems, ItemsMatchASplitOfTheWholeText)
{
    BrennaFunctions bf;
    // The characters mix letter-case pairs, "?", CR and LF, characters Windows-1252 holds (euro, e
    // with accent) and one it lacks (omega), so delimiters overlap, repeat and lose characters to
    // "?".
    const QString alphabet = QStringLiteral("aAbB?,\r\n\u20AC\u03A9\u00E9\u00C9x");
    const QStringList delimiters = {",", "ab", "AB", "?", "\r\n", "\u00E9", "\u20AC", "aa", "\u03A9x", "x?", "a\u03A9"};
    // A fixed-seed linear congruential generator keeps every run the same, and the upper bits are
    // used because the low bits of this recurrence cycle quickly.
    quint32 seed = 12345;
    auto next = [&seed](int bound) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(bound));
    };
    for (int round = 0; round < 400; ++round) {
        QString text;
        for (int k = next(30); k > 0; --k)
            text += alphabet[next(alphabet.size())];
        const QString d = delimiters[next(delimiters.size())];
        // The reference is a split of the text after both it and the delimiter pass through the
        // code page, ignoring case and keeping empty items.
        const QStringList items =
            tv::ko::ansi(text).split(tv::ko::ansi(d), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        ASSERT_EQ(bf.ItemCount(text, d), items.size()) << text.toStdString() << " at " << d.toStdString();
        // The loop also asks for item 0 and the item past the last, both of which must be empty.
        for (int i = 0; i <= items.size() + 1; ++i) {
            const QString expected = i >= 1 && i <= items.size() ? items[i - 1] : QString();
            ASSERT_EQ(bf.Item(text, d, i), expected) << text.toStdString() << " item " << i;
        }
        // from lies in 1..items, and asking for two items joins them with the converted delimiter;
        // at the last item only one is left.
        const int from = 1 + next(std::max<int>(1, int(items.size())));
        ASSERT_EQ(bf.Item(text, d, from, 2), items.mid(from - 1, 2).join(tv::ko::ansi(d)));
    }
}

// ItemX and ItemCountX honour double quotes; the reference is Python's csv module, so python3 must
// be runnable.
TEST(TextItems, QuotedItemsSplitAsPythonsCsvModule)
{
    BrennaFunctions bf;
    const QStringList lines = {
        R"(01-001-000.0-001.00,"Smith, John",100.00)",
        R"("He said ""hi""",x)",
        R"(,,)",
        R"("ab"cd,e)",
        R"(a"b,c)",
        R"("",after)",
    };
    QProcess py;
    // Python reads all of stdin, splits it into lines, parses each as one CSV row and prints the
    // rows as a JSON array of arrays.
    py.start("python3", {"-c", "import csv,sys,json\n"
                               "print(json.dumps([next(csv.reader([l])) for l in sys.stdin.read().split('\\n')]))"});
    ASSERT_TRUE(py.waitForStarted());
    py.write(lines.join('\n').toUtf8());
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished());
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonArray fields = rows[i].toArray();
        ASSERT_EQ(bf.ItemCountX(lines[i], ","), fields.size()) << lines[i].toStdString();
        for (int k = 0; k < fields.size(); ++k)
            EXPECT_EQ(bf.ItemX(lines[i], ",", k + 1), fields[k].toString()) << lines[i].toStdString();
        EXPECT_EQ(bf.ItemX(lines[i], ",", int(fields.size()) + 1), "");
    }
}

TEST(TextCompare, IsSameWhichItemAndRanges)
{
    BrennaFunctions bf;
    // IsSame ignores letter case and trailing spaces, but "319" and "318" still differ.
    EXPECT_TRUE(bf.IsSame("u", "U"));
    EXPECT_TRUE(bf.IsSame("All", "ALL"));
    EXPECT_TRUE(bf.IsSame("ParID ", "parid"));
    EXPECT_FALSE(bf.IsSame("319", "318"));

    const QString types = "TEXT,NUMERIC,CHECKBOX,COMBO,DATE,SLIDER,FILESELECTOR,FOLDERSELECTOR,MEMO";
    // WhichItem gives the 1-based position of a match ignoring case, or 0 when none matches.
    EXPECT_EQ(bf.WhichItem(types, ",", "TEXT"), 1);
    EXPECT_EQ(bf.WhichItem(types, ",", "memo"), 9);
    EXPECT_EQ(bf.WhichItem(types, ",", "BLOB"), 0);

    // IsInRange compares numbers by value, so "5" matches "05"; "1-3" is a span, an empty range
    // matches nothing, and words match ignoring case.
    EXPECT_TRUE(bf.IsInRange("01,05", "05"));
    EXPECT_TRUE(bf.IsInRange("01,05", "5"));
    EXPECT_FALSE(bf.IsInRange("01,05", "02"));
    EXPECT_FALSE(bf.IsInRange("", "02"));
    EXPECT_TRUE(bf.IsInRange("1-3,9", "02"));
    EXPECT_FALSE(bf.IsInRange("1-3,9", "4"));
    EXPECT_TRUE(bf.IsInRange("ALL,X", "all"));

    // Two ranges intersect when they share a value, 05 here; 02 and 03 both fall outside 01,05.
    EXPECT_TRUE(bf.DoRangesIntersect("02,05", "01,05"));
    EXPECT_FALSE(bf.DoRangesIntersect("02,03", "01,05"));
}

TEST(TextReplace, OnePassLeftToRight)
{
    BrennaFunctions bf;
    // The replacement holds the sought text: each original "#" once, in both modes.
    EXPECT_EQ(bf.RepStr("a#b##", "#", "[#]", true), "a[#]b[#][#]");
    EXPECT_EQ(bf.RepStr("a#b##", "#", "[#]", false), "a[#]b[#][#]");
    EXPECT_EQ(bf.RepStr("reportsdef.txt", "ReportsDEF", "ReportsDEFOld"), "ReportsDEFOld.txt");
    // With the fifth argument false only the lower-case "a" matches.
    EXPECT_EQ(bf.RepStr("aAa", "a", "b", false, false), "bAb");
    EXPECT_EQ(bf.RepStr("say \"hi\"", "\"", "'"), "say 'hi'");
    EXPECT_EQ(bf.RepStr("abc", "", "x"), "abc");
    EXPECT_EQ(bf.RepStr("aaaa", "aa", "a"), "aa");
}

TEST(TextQuote, QuotesWrapWithoutChangingInside)
{
    BrennaFunctions bf;
    // SQ only wraps the text; quotes inside must be doubled first, as the RepStr call does.
    EXPECT_EQ(bf.SQ("O'Brien"), "'O'Brien'");
    EXPECT_EQ(bf.SQ(bf.RepStr("O'Brien", "'", "''")), "'O''Brien'");
    EXPECT_EQ(bf.DQ("1.0"), "\"1.0\"");
    // Encase closes "[" with "]" and "(" with ")", repeats any other opener, and without one
    // returns the text unchanged.
    EXPECT_EQ(bf.Encase("Tax Amount", "["), "[Tax Amount]");
    EXPECT_EQ(bf.Encase("3", "("), "(3)");
    EXPECT_EQ(bf.Encase("x", "'"), "'x'");
    EXPECT_EQ(bf.Encase("x"), "x");
}

TEST(TextCodePage, KoStringTextsPassThroughWindows1252)
{
    BrennaFunctions bf;
    // Windows-1252 holds the euro sign and accented Latin letters, not Polish ł.
    EXPECT_EQ(bf.Item(QString::fromUtf8("€5,café,łódź"), ",", 1), QString::fromUtf8("€5"));
    EXPECT_EQ(bf.Item(QString::fromUtf8("€5,café,łódź"), ",", 2), QString::fromUtf8("café"));
    EXPECT_EQ(bf.Item(QString::fromUtf8("€5,café,łódź"), ",", 3), QString::fromUtf8("?ód?"));
    // The euro and the curly single quotes map to bytes 0x80, 0x91 and 0x92, and fromAnsi maps
    // those bytes back.
    EXPECT_EQ(tv::ko::toAnsi(QString::fromUtf8("€‘’")), QByteArray("\x80\x91\x92"));
    EXPECT_EQ(tv::ko::fromAnsi(QByteArray("\x80\xe9\x9f")), QString::fromUtf8("€éŸ"));
    EXPECT_TRUE(bf.IsSame(QString::fromUtf8("CAFÉ"), QString::fromUtf8("café")));
}

TEST(TextFill, FillsCutsAndRefuses)
{
    BrennaFunctions bf;
    // LeftFill pads on the left with the fill's first character and cuts a long text to its
    // rightmost characters; RightFill pads on the right with a space by default and keeps the
    // leftmost; JustifyRight pads but never cuts.
    EXPECT_EQ(bf.LeftFill("123", 5, "0"), "00123");
    EXPECT_EQ(bf.LeftFill("123", 2, "0"), "23");
    EXPECT_EQ(bf.LeftFill("123", 3, ""), "123");
    EXPECT_EQ(bf.LeftFill("7", 3, "0x"), "007");
    EXPECT_EQ(bf.RightFill("1", 3, "0"), "100");
    EXPECT_EQ(bf.RightFill("12345", 2), "12");
    EXPECT_EQ(bf.RightFill("ab", 4), "ab  ");
    EXPECT_EQ(bf.JustifyRight("ab", 4), "  ab");
    EXPECT_EQ(bf.JustifyRight("abcdef", 4), "abcdef");

    // Padding that needs an empty fill, or a negative length, raises error 5; the unary + turns
    // each capture-less lambda into a function pointer so the list has one element type.
    for (auto call : {+[](BrennaFunctions& b) { b.LeftFill("1", 3, ""); },
                      +[](BrennaFunctions& b) { b.RightFill("1", 3, ""); },
                      +[](BrennaFunctions& b) { b.LeftFill("1", -1); },
                      +[](BrennaFunctions& b) { b.RightFill("1", -1); }}) {
        try {
            call(bf);
            ADD_FAILURE() << "no error";
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

TEST(TextLists, DistinctItemsRemoveRetainRepeat)
{
    BrennaFunctions bf;
    // With several items, duplicates are dropped ignoring case and the result is upper-case; a
    // single item comes back as given.
    EXPECT_EQ(bf.DistinctItemList("a,B,A,b", ","), "A,B");
    EXPECT_EQ(bf.DistinctItemList("a", ","), "a");
    EXPECT_EQ(bf.DistinctItemList("x|y|x|z|Y", "|"), "X|Y|Z");

    // Remove deletes every character of the set by default; with false the set is one text, and
    // each "bc" is removed whole.
    EXPECT_EQ(bf.Remove("a\tb\tc", "\t"), "abc");
    EXPECT_EQ(bf.Remove("a-b_c", "-_"), "abc");
    EXPECT_EQ(bf.Remove("abcabc", "bc", false), "aa");
    // Retain keeps only the characters of the set.
    EXPECT_EQ(bf.Retain("2D 4H 5M", "1234567890DHMS"), "2D4H5M");
    EXPECT_EQ(bf.RemoveUnderline("First_Name_"), "FirstName");

    // The count may be a numeric text; a word raises error 13, and 0 gives empty text.
    EXPECT_EQ(bf.Repeat(QString("3"), "ab"), "ababab");
    EXPECT_EQ(bf.Repeat(2, "-"), "--");
    EXPECT_EQ(bf.Repeat(0, "-"), "");
    try {
        bf.Repeat(QString("three"), "ab");
        ADD_FAILURE() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }

    QString src = "Dear %NAME%, you owe %AMT%.";
    // DInsert changes src in place, the first placeholder and then each further pair.
    bf.DInsert(src, "%NAME%", "Ann", {{"%AMT%", "$5"}});
    EXPECT_EQ(src, "Dear Ann, you owe $5.");
}

TEST(TextOrdinals, ThAddsTheSuffix)
{
    BrennaFunctions bf;
    // 11 to 13 take "th" whatever their last digit, as 111 does, and the default format groups
    // thousands with a comma.
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                 {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                 {22, "22nd"}, {111, "111th"}, {1021, "1,021st"}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(bf.th(n), expected);
    // A format of "##" prints no grouping; a text that is not a number comes back unchanged.
    EXPECT_EQ(bf.th(31, "##"), "31st");
    EXPECT_EQ(bf.th(QString("abc")), "abc");
}

TEST(TextNulls, NotNullAndIsNotNull)
{
    BrennaFunctions bf;
    // NotNull and its short form NN turn Null into empty text and pass every other value through.
    EXPECT_EQ(bf.NotNull(lh::Null()), QVariant(QString()));
    EXPECT_EQ(bf.NN(5), QVariant(5));
    EXPECT_EQ(bf.NN(QString("x")), QVariant(QString("x")));
    // IsNotNull is false for empty text and an empty variant but true for Null itself, a space and
    // 0.
    EXPECT_FALSE(bf.IsNotNull(QString()));
    EXPECT_FALSE(bf.IsNotNull(QVariant()));
    EXPECT_TRUE(bf.IsNotNull(lh::Null()));
    EXPECT_TRUE(bf.IsNotNull(QString(" ")));
    EXPECT_TRUE(bf.IsNotNull(0));
}

TEST(TextNumbers, NumericValueDollarValueIsNumeric)
{
    BrennaFunctions bf;
    // NumericValue reads the number in the text, skipping "$", commas and brackets, which do not
    // make it negative; with no number the result is 0.
    EXPECT_DOUBLE_EQ(bf.NumericValue("($1,234.50)"), 1234.5);
    EXPECT_DOUBLE_EQ(bf.NumericValue("12 Days"), 12);
    EXPECT_DOUBLE_EQ(bf.NumericValue("-3.5kg"), -3.5);
    EXPECT_DOUBLE_EQ(bf.NumericValue(""), 0);
    EXPECT_DOUBLE_EQ(bf.NumericValue("abc"), 0);
    // DollarValue returns a currency of ten-thousandths, rounded to four places (12.34567 gives
    // 123457), and accepts spaces and a sign before "$".
    EXPECT_EQ(bf.DollarValue("$1,234.50").units(), 12345000);
    EXPECT_EQ(bf.DollarValue("  -$5 ").units(), -50000);
    EXPECT_EQ(bf.DollarValue("12.34567").units(), 123457);
    EXPECT_EQ(bf.DollarValue("none").units(), 0);

    // By this table IsNumeric accepts blank text, a lone sign or point, a leading sign,
    // surrounding spaces and "1.2.3", and rejects a trailing sign, an exponent and "$".
    const std::pair<const char*, bool> numeric[] = {
        {"   ", true}, {"", true},    {"+5", true},  {"5+", false}, {"-", true},
        {".", true},   {"1.2.3", true}, {"12", true}, {"1e5", false}, {" 7 ", true}, {"$5", false}};
    for (const auto& [text, expected] : numeric)
        EXPECT_EQ(bf.IsNumeric(text), expected) << text;
}

TEST(TextProperCase, NamesAndNumerals)
{
    BrennaFunctions bf;
    // Mc names take a capital after the prefix, Roman numerals go upper-case, a letter after an
    // apostrophe or hyphen is capitalised, and so is a letter after a digit, as in "3Rd".
    const std::pair<const char*, const char*> cases[] = {
        {"JOHN MCDONALD III", "John McDonald III"},
        {"mcclure", "McClure"},
        {"henry ii", "Henry II"},
        {"louis iv", "Louis IV"},
        {"mary o'neil", "Mary O'Neil"},
        {"smith-jones, ann", "Smith-Jones, Ann"},
        {"3rd street (rear)", "3Rd Street (Rear)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(bf.ProperCase(in), out) << in;
}

TEST(TextArrays, UboundXNeverFails)
{
    BrennaFunctions bf;
    // UboundX gives 0 for an empty or non-list value and for a dimension that does not exist;
    // otherwise the last zero-based index, so three items give 2 and the inner four-item lists
    // give 3 for dimension 2.
    EXPECT_EQ(bf.UboundX(QVariant()), 0);
    EXPECT_EQ(bf.UboundX(QVariantList()), 0);
    EXPECT_EQ(bf.UboundX(QString("abc")), 0);
    EXPECT_EQ(bf.UboundX(QStringList{"a", "b", "c"}), 2);
    const QVariantList grid{QVariantList{1, 2, 3, 4}, QVariantList{5, 6, 7, 8}};
    EXPECT_EQ(bf.UboundX(grid, 1), 1);
    EXPECT_EQ(bf.UboundX(grid, 2), 3);
    EXPECT_EQ(bf.UboundX(grid, 3), 0);
    EXPECT_EQ(bf.UboundX(grid, 0), 0);
}

} // namespace
