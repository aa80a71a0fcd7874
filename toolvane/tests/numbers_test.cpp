// Numbers, limits and checksums members.
#include "toolvane/brennafunctions.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"
#include "testsupport/errors.h"

#include <QDate>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(NumbersCounters, ReturnOldOrNewValue)
{
    BrennaFunctions bf;
    QVariant v = 5;
    // IncA and DecA return the value before the change, IncB and DecB the value after; all four
    // change the argument in place, so v = 5, DecB(v, 2) gives 3 and DecA(v) then returns 3 and
    // leaves 2.
    EXPECT_EQ(bf.IncA(v), QVariant(5));
    EXPECT_EQ(v, QVariant(6));
    v = 5;
    EXPECT_EQ(bf.IncB(v), QVariant(6));
    EXPECT_EQ(v, QVariant(6));
    v = 5;
    EXPECT_EQ(bf.DecB(v, 2), QVariant(3));
    EXPECT_EQ(bf.DecA(v), QVariant(3));
    EXPECT_EQ(v, QVariant(2));

    // The same members work on a plain int; INC and Dec change it without a result used here: 4 +
    // 10 - 1 = 13.
    int n = 5;
    EXPECT_EQ(bf.IncA(n), 5);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(bf.DecB(n, 2), 4);
    bf.INC(n, 10);
    bf.Dec(n);
    EXPECT_EQ(n, 13);
}

TEST(NumbersCounters, PlainVariablesKeepTheirTypeAndOverflow)
{
    BrennaFunctions bf;
    // The variable's own type sets the range: 254 + 1 fits a quint8, the next step raises error 6
    // and leaves 255, and Dec on 0 fails the same way.
    quint8 b = 254;
    bf.INC(b);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(lh::test::errorNumber([&] { bf.INC(b); }), 6);
    EXPECT_EQ(b, 255); // unchanged after the error
    quint8 zero = 0;
    EXPECT_EQ(lh::test::errorNumber([&] { bf.Dec(zero); }), 6);
    EXPECT_EQ(zero, 0);

    // An int at its maximum overflows with error 6 too, with no widening for a plain variable.
    qint32 big = std::numeric_limits<qint32>::max();
    EXPECT_EQ(lh::test::errorNumber([&] { bf.INC(big); }), 6);
    EXPECT_EQ(big, std::numeric_limits<qint32>::max());

    // A fractional step on a whole-number variable rounds back half to even.
    int n = 2;
    // A whole-number variable rounds the sum half to even: 2 + 0.5 = 2.5 stays 2, and 2 + 1.5 =
    // 3.5 becomes 4; a double keeps the fraction, 1.25 + 0.5 = 1.75.
    bf.INC(n, 0.5);
    EXPECT_EQ(n, 2);
    bf.INC(n, 1.5);
    EXPECT_EQ(n, 4);
    double d = 1.25;
    bf.INC(d, 0.5);
    EXPECT_DOUBLE_EQ(d, 1.75);
}

TEST(NumbersCounters, VariantRules)
{
    BrennaFunctions bf;
    QVariant empty;
    // An empty variant counts as zero, so INC makes it 1, while Null stays Null.
    bf.INC(empty);
    EXPECT_EQ(empty, QVariant(1));

    QVariant null = lh::Null();
    bf.INC(null);
    EXPECT_TRUE(lh::IsNull(null));

    // A text holding a number is converted and stepped; a text that is not one raises error 13 and
    // is left as it was.
    QVariant text = QString("5");
    bf.INC(text);
    EXPECT_EQ(text.toDouble(), 6.0);

    QVariant word = QString("five");
    EXPECT_EQ(lh::test::errorNumber([&] { bf.INC(word); }), 13);
    EXPECT_EQ(word, QVariant(QString("five")));

    // An int result that no longer fits widens to 64 bits.
    QVariant wide = std::numeric_limits<int>::max();
    // Unlike a plain variable, an int variant that overflows becomes a 64-bit value; only at the
    // 64-bit maximum does error 6 come, leaving the value unchanged.
    bf.INC(wide);
    EXPECT_EQ(wide.toLongLong(), qint64(std::numeric_limits<int>::max()) + 1);
    QVariant top = std::numeric_limits<qint64>::max();
    EXPECT_EQ(lh::test::errorNumber([&] { bf.INC(top); }), 6);
    EXPECT_EQ(top.toLongLong(), std::numeric_limits<qint64>::max());

    QVariant half = 1;
    // An int variant stepped by 0.5 turns into the double 1.5 rather than rounding as a plain int
    // does.
    bf.INC(half, 0.5);
    EXPECT_DOUBLE_EQ(half.toDouble(), 1.5);

    QVariant day = QDate(2026, 12, 31);
    // A date steps by whole days, here across the year end.
    bf.INC(day);
    EXPECT_EQ(day.toDate(), QDate(2027, 1, 1));

    QVariant money = QVariant::fromValue(lh::Currency::fromUnits(12345));
    // A step of 2 on a currency means two whole units, 20000 units: 12345 + 20000 = 32345.
    bf.INC(money, 2);
    EXPECT_EQ(money.value<lh::Currency>().units(), 32345);

    lh::Currency total = lh::Currency::fromUnits(25000);
    // The default step of one whole unit adds 10000 units and the explicit step adds 1: 25000 +
    // 10000 + 1 = 35001; at Currency::max() the step raises error 6 and keeps the value.
    bf.INC(total);
    bf.INC(total, lh::Currency::fromUnits(1));
    EXPECT_EQ(total.units(), 35001);
    lh::Currency top2 = lh::Currency::max();
    EXPECT_EQ(lh::test::errorNumber([&] { bf.INC(top2, lh::Currency::fromUnits(1)); }), 6);
    EXPECT_EQ(top2, lh::Currency::max());

    QVariant sum = 10;
    // The free functions change the variant in place: 10 + 5 - 3 = 12.
    tv::AddToVariant(sum, 5);
    tv::SubtractFromVariant(sum, 3);
    EXPECT_EQ(sum, QVariant(12));
}

TEST(NumbersCompare, TiesNullsAndMixedValues)
{
    BrennaFunctions bf;
    const QVariant two1 = 2;
    const QVariant two2 = 2.0;
    // On a tie MinVal, MaxVal and GetMin keep the first argument, which shows in the type that
    // comes back.
    EXPECT_EQ(bf.MinVal(two1, two2).typeId(), QMetaType::Int);
    EXPECT_EQ(bf.MaxVal(two2, two1).typeId(), QMetaType::Double);
    EXPECT_EQ(bf.GetMin(two1, two2).typeId(), QMetaType::Int);
    EXPECT_EQ(bf.GetMax(QVariant(1), QVariant(2)), QVariant(2));
    EXPECT_EQ(bf.GetMin(QVariant(1), QVariant(2)), QVariant(1));
    EXPECT_EQ(bf.MinVal(QVariant(10), QVariant(9)), QVariant(9));
    // Numbers by value, also a text that holds one; two texts by character code.
    EXPECT_EQ(bf.MinVal(QVariant(QString("10")), QVariant(9)), QVariant(9));
    EXPECT_EQ(bf.MinVal(QVariant(QString("10")), QVariant(QString("9"))), QVariant(QString("10")));
    // A comparison with Null is false.
    EXPECT_EQ(bf.MinVal(lh::Null(), QVariant(3)), QVariant(3));
    EXPECT_TRUE(lh::IsNull(bf.MaxVal(QVariant(3), lh::Null())));
    EXPECT_EQ(bf.MinVal(2, 3), 2);
    EXPECT_EQ(bf.GetMax(QString("a"), QString("b")), "b");
    // Values too far apart for their difference to fit in 64 bits.
    const QVariant most = QVariant::fromValue(lh::Currency::max());
    const QVariant least = QVariant::fromValue(lh::Currency::min());
    // Currency min and max, and INT64_MAX against -2, are ordered correctly even though their
    // difference does not fit in 64 bits.
    EXPECT_EQ(bf.MinVal(most, least), least);
    EXPECT_EQ(bf.MaxVal(least, most), most);
    const QVariant big = QVariant(qint64(INT64_MAX));
    const QVariant small = QVariant(qint64(-2));
    EXPECT_EQ(bf.MinVal(big, small), small);
    EXPECT_EQ(bf.GetMax(small, big), big);
}

TEST(NumbersClamps, LimitMaxMinBetween)
{
    BrennaFunctions bf;
    QVariant v = 0;
    // Limit raises the value to the lower bound and lowers it to the upper one; either bound may
    // be left out.
    bf.Limit(v, 1);
    EXPECT_EQ(v, QVariant(1));
    v = 7;
    bf.Limit(v, 1);
    EXPECT_EQ(v, QVariant(7));
    bf.Limit(v, 1, 5);
    EXPECT_EQ(v, QVariant(5));
    v = -3;
    bf.Limit(v, 0); // 0 is a real bound
    EXPECT_EQ(v, QVariant(0));
    v = -3;
    // An empty text as the lower bound means no bound, so -3 stays.
    bf.Limit(v, QString(), 5);
    EXPECT_EQ(v, QVariant(-3));
    v = 4;
    // A Null bound given to Max leaves the value alone.
    bf.Max(v, lh::Null());
    EXPECT_EQ(v, QVariant(4));

    int n = 9;
    bf.Limit(n, std::optional<int>(1), std::optional<int>(5));
    EXPECT_EQ(n, 5);
    // Min sets a floor here: 5 rises to 7.
    bf.Min(n, 7);
    EXPECT_EQ(n, 7);

    QVariant lo = 5;
    QVariant hi = 1;
    // Between first swaps reversed bounds in place, so lo and hi become 1 and 5, then tests
    // inclusively: 5 is inside and 6 is not.
    EXPECT_TRUE(bf.Between(3, lo, hi));
    EXPECT_EQ(lo, QVariant(1));
    EXPECT_EQ(hi, QVariant(5));
    EXPECT_TRUE(bf.Between(5, lo, hi));
    EXPECT_FALSE(bf.Between(6, lo, hi));
    QVariant nullMin = lh::Null();
    // A Null bound or a Null value raises error 94.
    EXPECT_EQ(lh::test::errorNumber([&] { bf.Between(3, nullMin, hi); }), 94);
    QVariant one = 1;
    EXPECT_EQ(lh::test::errorNumber([&] { bf.Between(lh::Null(), one, hi); }), 94);

    int a = 5, b = 1;
    // The int overload swaps its bounds in place just as the variant one does.
    EXPECT_TRUE(bf.Between(1, a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 5);

    bool trig = false;
    // Trigger sets the flag when given true and never clears it; once set, a later false leaves it
    // true.
    bf.Trigger(trig, false);
    EXPECT_FALSE(trig);
    bf.Trigger(trig, true);
    bf.Trigger(trig, false);
    EXPECT_TRUE(trig);

    QString s1 = "x", s2 = "y";
    bf.Swap(s1, s2);
    EXPECT_EQ(s1, "y");
    EXPECT_EQ(s2, "x");
}

TEST(NumbersEven, RoundsHalfToEvenAndNeverFails)
{
    BrennaFunctions bf;
    // IsEven rounds half to even before testing, 2.5 to 2 and 3.5 to 4; a numeric text converts,
    // an empty variant counts as 0, and a word, Null or an object pointer give false instead of an
    // error.
    const std::pair<QVariant, bool> cases[] = {
        {4, true},    {7, false},   {2.5, true},  {3.5, true}, {-2, true},
        {QString("8"), true}, {QString("word"), false}, {lh::Null(), false}, {QVariant(), true},
        {QVariant::fromValue(static_cast<QObject*>(nullptr)), false},
    };
    for (const auto& [num, even] : cases)
        EXPECT_EQ(bf.IsEven(num), even) << num.toString().toStdString();
}

TEST(NumbersChecksums, Crc32AndGuid)
{
    BrennaFunctions bf;
    // The check value of the common CRC-32.
    EXPECT_EQ(quint32(bf.GetCRC32("123456789")), 0xCBF43926u);
    EXPECT_EQ(bf.GetCRC32Hex("123456789"), "CBF43926");
    // The result is upper-case hex padded to eight digits, so empty input gives eight zeros.
    EXPECT_EQ(bf.GetCRC32Hex(""), "00000000");
    // Python's zlib agrees on a text outside ASCII (its Windows-1252 bytes).
    QProcess py;
    py.start("python3", {"-c", "import zlib; print('%08X' % zlib.crc32('café €'.encode('cp1252')))"});
    ASSERT_TRUE(py.waitForFinished());
    EXPECT_EQ(bf.GetCRC32Hex(QString::fromUtf8("café €")), QString::fromUtf8(py.readAllStandardOutput()).trimmed());

    const QString g1 = bf.CreateGUID();
    const QString g2 = bf.CreateGUID();
    // A braced, upper-case 8-4-4-4-12 form of 38 characters; two calls in a row must differ.
    static const QRegularExpression form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    EXPECT_EQ(g1.size(), 38);
    EXPECT_TRUE(form.match(g1).hasMatch()) << g1.toStdString();
    EXPECT_NE(g1, g2);
}

} // namespace
