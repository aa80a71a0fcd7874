// The keyed string array.

#include "toolvane/stringarray.h"

#include "platform/runtime/error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The pairs of slots 1..Count as "key=value" texts.
QStringList pairs(const StringArray& a)
{
    // Slots are counted from 1; the value is fetched by passing the slot number as text, which the
    // array reads as an index, so each pair is taken by position even when keys repeat or are
    // empty.
    QStringList out;
    for (long i = 1; i <= a.Count(); ++i)
        out << a.Keys(i) + u'=' + a.Value(QString::number(i));
    return out;
}

// Runs f and returns the description of the error 9 it raised ("" if none).
QString error9(const std::function<void()>& f)
{
    // Each failure must be error 9 from the array's own source; the description is returned so
    // callers can compare the range message exactly.
    try {
        f();
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 9);
        EXPECT_EQ(e.source(), "Brenna Software StringArray Class");
        return e.description();
    }
    return {};
}

} // namespace

TEST(StringArray, NewArrayIsEmpty)
{
    StringArray a;
    EXPECT_EQ(a.Count(), 0);
    // A new array already has 100 slots, none in use; Keys(1) on it raises error 9 with the range
    // 1 to 0.
    EXPECT_EQ(a.UBound(), 100);
    EXPECT_EQ(a.GetArrayAsString(), "");
    EXPECT_EQ(error9([&] { a.Keys(1); }),
              "Array out of range. Requested Index of 1 was not in the range of 1 to 0");
}

TEST(StringArray, AddRemoveAndSortKeepEveryRealPair)
{
    struct Case {
        const char* name;
        std::function<void(StringArray&)> act;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"same key twice replaces", [](StringArray& a) { a.ADD("a", "1"); a.ADD("a", "2"); }, {"a=2"}},
        {"same key twice without the check adds",
         [](StringArray& a) { a.CheckForExistanceOnAdd = false; a.ADD("a", "1"); a.ADD("a", "2"); },
         {"a=1", "a=2"}},
        {"an empty key is a pair", [](StringArray& a) { a.ADD("x", "1"); a.ADD("", "e"); }, {"x=1", "=e"}},
        {"Remove of an absent empty key loses nothing",
         [](StringArray& a) { a.ADD("x", "1"); a.ADD("y", "2"); a.Remove(""); }, {"x=1", "y=2"}},
        {"Remove of an empty key removes that pair only",
         [](StringArray& a) { a.ADD("x", "1"); a.ADD("", "e"); a.ADD("y", "2"); a.Remove(""); },
         {"x=1", "y=2"}},
        {"Remove takes the pair out and keeps the order",
         [](StringArray& a) { a.ADD("x", "1"); a.ADD("y", "2"); a.ADD("z", "3"); a.Remove("y"); a.Remove("q"); },
         {"x=1", "z=3"}},
        {"sorting with empty keys loses nothing",
         [](StringArray& a) { a.ADD("b", "1"); a.ADD("", "e1"); a.ADD("a", "2"); a.CheckForExistanceOnAdd = false;
                              // Empty keys sort before the others, and both empty-key pairs
                              // survive in the order they were added.
                              a.ADD("", "e2"); a.Sort(); },
         {"=e1", "=e2", "a=2", "b=1"}},
        {"sort by keys is stable",
         [](StringArray& a) { a.CheckForExistanceOnAdd = false; a.ADD("b", "1"); a.ADD("a", "2"); a.ADD("b", "0");
                              // Equal keys keep their insertion order after Sort, so b=1 stays
                              // ahead of b=0.
                              a.Sort(); },
         {"a=2", "b=1", "b=0"}},
        {"sort by values, then AutoSort keeps that order",
         [](StringArray& a) { a.ADD("k1", "c"); a.ADD("k2", "a"); a.SortByValues(true); a.AutoSort = true;
                              // With AutoSort on, ADD places the new pair in the current order,
                              // here by values, so k3=b lands between a and c.
                              a.ADD("k3", "b"); },
         {"k2=a", "k3=b", "k1=c"}},
        {"a value set for an absent key adds the pair",
         [](StringArray& a) { a.ADD("x", "1"); a.setValue("new", "v"); }, {"x=1", "new=v"}},
        {"a value set by slot index", [](StringArray& a) { a.ADD("x", "1"); a.setValue("1", "9"); }, {"x=9"}},
    };
    // Each case gets a new array, so a flag such as CheckForExistanceOnAdd set in one case never
    // reaches the next.
    for (const Case& c : cases) {
        StringArray a;
        c.act(a);
        EXPECT_EQ(pairs(a), c.expected) << c.name;
    }
}

TEST(StringArray, IndexKeysAndErrors)
{
    StringArray a;
    a.ADD("2", "named two");
    a.ADD("b", "second slot");
    // A key of digits is read as a slot index, so "2" reaches slot 2 and not the pair named "2"; "
    // 1.4 " is trimmed and taken as slot 1.
    EXPECT_EQ(a.Value("2"), "second slot"); // digits are an index, not a name
    EXPECT_EQ(a.Value(" 1.4 "), "named two");
    EXPECT_EQ(a.Value("missing", "dflt"), "dflt");
    // GetKeyIndex matches case exactly and gives -1 when no key matches.
    EXPECT_EQ(a.GetKeyIndex("b"), 2);
    EXPECT_EQ(a.GetKeyIndex("B"), -1);
    // An empty key is read as index 0, outside 1..Count, so it raises error 9 instead of giving
    // the default.
    EXPECT_EQ(error9([&] { a.Value(""); }),
              "Array out of range. Requested Index of 0 was not in the range of 1 to 2");
    EXPECT_EQ(error9([&] { a.Value("3"); }),
              "Array out of range. Requested Index of 3 was not in the range of 1 to 2");
    EXPECT_EQ(error9([&] { a.setValue("-1", "x"); }),
              "Array out of range. Requested Index of -1 was not in the range of 1 to 2");
    // A count above the 100 slots raises error 9.
    EXPECT_FALSE(error9([&] { a.setCount(101); }).isEmpty());
}

TEST(StringArray, ArraysGrowByHalf)
{
    StringArray a;
    for (int i = 1; i <= 100; ++i)
        a.ADD(QStringLiteral("k%1").arg(i), "v");
    EXPECT_EQ(a.UBound(), 100);
    a.ADD("k101", "v");
    EXPECT_EQ(a.UBound(), 150);
    // The 226 items outgrow 150 and then 225, so the array grows twice more.
    for (int i = 102; i <= 226; ++i)
        a.ADD(QStringLiteral("k%1").arg(i), "v");
    EXPECT_EQ(a.UBound(), 338); // 150 -> 225 -> 337.5, halves to even
    EXPECT_EQ(a.Count(), 226);
    EXPECT_EQ(a.Value("k226"), "v");
}

TEST(StringArray, Fields)
{
    StringArray a;
    // Field names split at commas; a value holds its fields joined by "|", so setting only Phone
    // gives "|555", a field is found by name ignoring case, and the text "1" picks a field by
    // position.
    a.setFieldNames("Name,Phone");
    EXPECT_EQ(a.FieldCount(), 2);
    a.setValue("joe", "555", "Phone");
    EXPECT_EQ(a.Value("joe"), "|555");
    EXPECT_EQ(a.Value("joe", "", "phone"), "555");
    EXPECT_EQ(a.Value("joe", "", "Name"), "");
    a.setValue("joe", "Joe", "1");
    EXPECT_EQ(a.Value("joe"), "Joe|555");

    a.ADD("ann", "Ann|1|extra");
    // Setting one field rebuilds the value from the named fields only, so "extra" in a third
    // position is dropped.
    a.setValue("ann", "2", "Phone");
    EXPECT_EQ(a.Value("ann"), "Ann|2"); // fields beyond the names dropped
    EXPECT_EQ(a.Value("ann", "", "Fax"), ""); // not a field name: item 0

    // An unknown field name counts as field 0 and raises error 9; a failed set on a new key adds
    // nothing, so Count stays 2.
    EXPECT_EQ(error9([&] { a.setValue("joe", "x", "Fax"); }),
              "Field Index out of range. Requested Index of 0 was not in the range of 1 to 2");
    EXPECT_EQ(error9([&] { a.setValue("new", "x", "5"); }),
              "Field Index out of range. Requested Index of 5 was not in the range of 1 to 2");
    EXPECT_EQ(a.Count(), 2);
}

TEST(StringArray, InstalledArraysKeepMatchingBounds)
{
    StringArray a;
    // Slot 0 is not a pair and the count stops at the first empty key from slot 1, giving 2; the
    // values array is resized to the same five slots.
    a.setKeysArray({"", "a", "b", "", "d"});
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.ValuesArray().size(), 5);
    a.setValue("b", "vb");
    EXPECT_EQ(a.Value("b"), "vb");

    // A shorter values array trims the keys array to the same bounds, and a later ADD grows from
    // those three slots.
    a.setValuesArray({"", "1", "2"});
    EXPECT_EQ(a.KeysArray(), QStringList({"", "a", "b"}));
    EXPECT_EQ(a.Count(), 2); // no empty key from slot 1 on: the upper bound
    a.ADD("c", "3");         // grows from the small bounds
    EXPECT_EQ(pairs(a), QStringList({"a=1", "b=2", "c=3"}));

    StringArray s;
    // SetArrays counts up to the highest non-empty key, slot 3 here despite the gap, and cuts the
    // values to the keys' four slots.
    s.SetArrays({"", "a", "", "c"}, {"", "1", "2", "3", "4", "5"});
    EXPECT_EQ(s.Count(), 3); // the highest non-empty key
    EXPECT_EQ(s.ValuesArray(), QStringList({"", "1", "2", "3"}));
    QStringList k, v;
    s.GetArrays(k, v);
    EXPECT_EQ(k, s.KeysArray());
    EXPECT_EQ(v, s.ValuesArray());
}

TEST(StringArray, OneTextFormRoundTrips)
{
    StringArray a;
    a.ADD("plain", "value");
    a.ADD("with \"quote\"", "a=b");
    a.ADD("lines", "one\r\ntwo");
    a.ADD("", "empty key");
    a.ADD("unicode \u0141\u00f3d\u017a", "\u20ac 5");
    // Each pair is written as quoted key = quoted value on its own line, with quotes and equal
    // signs inside replaced by markers; no line break follows the last pair.
    const QString text = a.GetArrayAsString();
    EXPECT_TRUE(text.startsWith("\"plain\"=\"value\"\r\n\"with <QUOTE>quote<QUOTE>\"=\"a<EQUAL>b\"\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.endsWith("\r\n"));

    StringArray b;
    b.ADD("old", "gone");
    // Loading from text replaces what the array held, so the old pair is gone.
    b.CreateArrayFromSingleString(text);
    EXPECT_EQ(pairs(b), pairs(a));

    StringArray c;
    // Markers of one's own choice round-trip when the same ones are given on both sides.
    c.CreateArrayFromSingleString(a.GetArrayAsString("[NL]", "[Q]", "[EQ]"), "[NL]", "[Q]", "[EQ]");
    EXPECT_EQ(pairs(c), pairs(a));

    StringArray empty;
    // The empty text of an empty array loads back as no pairs.
    empty.CreateArrayFromSingleString(StringArray().GetArrayAsString());
    EXPECT_EQ(empty.Count(), 0);
}
