// Currency against Python's decimal module: rounding of typed amounts and
// of doubles, rate products, sums and the edges of the range.

#include "platform/runtime/currency.h"
#include "platform/runtime/moneyentry.h"
#include "testsupport/python.h"

#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

using lh::Currency;
using lh::test::python;

namespace {

// Python side: each input line is a decimal text; the answer is the count
// of ten-thousandths rounded half to even, or OVERFLOW.
const char* kQuantize = R"(
import sys
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
getcontext().prec = 60
for line in sys.stdin:
    t = line.strip()
    u = int((Decimal(t) * 10000).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))
    print('OVERFLOW' if u < -2**63 or u > 2**63 - 1 else u)
)";

// Runs f and writes its outcome in the words the Python scripts print: the count of
// ten-thousandths as decimal text, OVERFLOW when an lh::Error numbered 6 is thrown, and "ERROR n"
// for any other lh::Error. An unexpected error therefore shows up as a mismatch in the comparison
// instead of ending the test.
QString unitsOrOverflow(const std::function<Currency()>& f)
{
    try {
        return QString::number(f().units());
    } catch (const lh::Error& e) {
        return e.number() == 6 ? QStringLiteral("OVERFLOW") : QStringLiteral("ERROR %1").arg(e.number());
    }
}

} // namespace

TEST(Currency, TypedAmountsAndDoublesRoundHalfEvenLikeDecimal)
{
    // The fixed texts sit on ties at the fifth place: 1.00005 is 10000.5 units and goes to the
    // even 10000, while 1.00015 is 10001.5 and goes to 10002. Others sit at, and one past, each
    // end of the signed 64-bit count of ten-thousandths: …5807 and -…5808 fit, …5808 and -…5809 do
    // not. A few are in exponent form.
    QStringList texts = {
        "0", "1.00005", "1.00015", "-1.00005", "-1.00015", "2.50005", "0.00005", "0.00015", "0.000050001",
        "5.45485", "11333.57535", "98831414.32125", "123.456789", "-123.456751",
        "922337203685477.5807", "922337203685477.5808", "-922337203685477.5808", "-922337203685477.5809",
        "922337203685477.58074", "922337203685477.58075", "-922337203685477.58085", "1e-5", "1.5e-4", "1e15", "1e14",
    };
    QRandomGenerator gen(20261211); // fixed seed: a failure repeats
    auto* rng = &gen;
    for (int i = 0; i < 3000; ++i) {
        // A random value below 2^30 is cut below a random power of ten from 10^0 to 10^9. So whole
        // parts run from always 0 (with 10^0) up to nine digits; with 10^3, whole falls in 0 to
        // 999.
        const int whole = rng->bounded(0, 1 << 30) % int(std::pow(10, rng->bounded(0, 10)));
        const int frac = rng->bounded(0, 1000000);
        const int places = rng->bounded(1, 7);
        // The fraction is six zero-padded random digits cut to the first 1 to 6 places: frac 4217
        // with places 3 gives "004". Five and six places reach past the fourth, where the ties and
        // the rounding happen.
        QString t = QString::number(whole) + '.' + QString::number(frac).rightJustified(6, '0').left(places);
        // Every third text is negative, so ties of both signs occur.
        if (i % 3 == 0)
            t.prepend('-');
        texts << t;
    }
    // All texts go to the script in one run and its answers are matched by index, which is why the
    // counts must agree before any comparison.
    const QStringList expected = python(QString::fromLatin1(kQuantize), texts);
    ASSERT_EQ(expected.size(), texts.size()) << "python3 did not answer";
    for (int i = 0; i < texts.size(); ++i) {
        const QString& t = texts[i];
        EXPECT_EQ(unitsOrOverflow([&] { return Currency::parse(t); }), expected[i]) << "parse " << t.toStdString();
        // A double carrying the same digits (15 significant digits at most) rounds alike.
        const QString digits = QString(t).remove('-').remove('.').remove(QRegularExpression("e.*"));
        // Texts in exponent form or of more than 15 digits are left out of the double check, since
        // 15 significant decimal digits are what a double is sure to carry back to the same text.
        if (digits.size() <= 15 && !t.contains('e')) {
            // A double rarely equals its text's value exactly, yet it must round as the text does,
            // to the same count Python gave.
            EXPECT_EQ(unitsOrOverflow([&] { return Currency::fromDouble(t.toDouble()); }), expected[i]) << "double " << t.toStdString();
        }
    }
}

// Doubles of more than four places, as a rate's product leaves them, read
// as their shortest text rounded half to even: python's repr is that text.
// Amounts a hair from a half (k ten-thousandths and a half, give or take a
// few units in the last place) are where rounding the double itself would
// differ from rounding its text.
TEST(Currency, DoublesOfManyPlacesRoundAsTheirShortestText)
{
    QRandomGenerator gen(20261213);
    QList<double> values;
    for (int i = 0; i < 20000; ++i) {
        // units is a product of two random integers (below 2^30 and 2^20) divided by a power of
        // two up to 2^19. It stays an exact double below 2^50 with a binary fraction, and dividing
        // by 10000 below turns it into an amount of many decimal places, negative on odd i.
        const double units = double(gen.bounded(1, 1 << 30)) * double(gen.bounded(1, 1 << 20)) / double(1 << gen.bounded(0, 20));
        const double v = units / 10000.0 * (i % 2 ? -1 : 1);
        // Three values per draw: the amount, the amount times a long rate as a rate's product
        // leaves it, and a whole count of units plus exactly half a unit written in decimal.
        values << v << v * 1.0123456789 << std::nearbyint(units) / 10000.0 + 0.00005;
        double nearHalf = (std::nearbyint(units) + 0.5) / 10000.0;
        // The nextafter steps alternate up and down, so the values pushed are the double nearest
        // k+0.5 units and the double just above it. These probe both sides of the tie, where the
        // double's exact value and its shortest text can round apart.
        for (int k = 0; k < 4; ++k) {
            values << nearHalf;
            nearHalf = std::nextafter(nearHalf, k % 2 ? -1e300 : 1e300);
        }
    }
    QStringList texts;
    for (const double v : values) {
        char buf[48];
        // With no format given, std::to_chars writes the shortest text that reads back as the same
        // double. Python's Decimal takes that text literally, so the expected answer rounds the
        // text and not the binary value.
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        texts << QString::fromLatin1(buf, int(res.ptr - buf));
    }
    const QStringList expected = python(QString::fromLatin1(kQuantize), texts);
    ASSERT_EQ(expected.size(), texts.size()) << "python3 did not answer";
    int mismatches = 0;
    // There are 140000 values, seven per draw. Checking stops after 20 mismatches, so a rule
    // broken everywhere prints about 20 failures rather than one per value.
    for (int i = 0; i < values.size() && mismatches < 20; ++i) {
        const QString got = unitsOrOverflow([&] { return Currency::fromDouble(values[i]); });
        EXPECT_EQ(got, expected[i]) << "double " << texts[i].toStdString();
        mismatches += got != expected[i];
    }
}

// Python side of the products: each line is "amount rate places mode"
// (mode E half to even, A half away from zero); the answer is the exact
// product rounded to `places` decimals, as a count of ten-thousandths, or
// OVERFLOW.
const char* kProduct = R"(
import sys
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP, getcontext
getcontext().prec = 80
for line in sys.stdin:
    a, r, places, mode = line.split()
    q = (Decimal(a) * Decimal(r)).quantize(Decimal(1).scaleb(-int(places)),
                                          rounding=ROUND_HALF_EVEN if mode == 'E' else ROUND_HALF_UP)
    u = int(q * 10000)
    print('OVERFLOW' if u < -2**63 or u > 2**63 - 1 else u)
)";

TEST(Currency, RateProductsAreExactBeforeTheyAreRounded)
{
    // The rates as they are written: a double or float rate means its
    // decimal text, so the product is the exact one, rounded once.
    const QStringList rates = {"0.98", "1.1", "0.9", "1.05", "0.5", "0.333333333333333", "0.015", "0.95",
                               "0.975", "1.0125", "0.97875", "-0.02", "1"};
    // Amounts are counts of ten-thousandths: 1000000 is 100.0000 and 2120753300 is 212075.33.
    // 45000500 is 4500.05, whose product with 0.5 is 2250.025, a tie at two places.
    QList<qint64> amounts = {1000000, 125000, 1234567, 99999, 1, -250050, 33333333, 1000050,
                             2120753300, 40002500, -40002500, 45000500};
    QRandomGenerator gen(20261212);
    for (int i = 0; i < 300; ++i)
        amounts << qint64(gen.bounded(1, 1 << 30)) * (i % 2 ? 1 : 7) - (i % 5 == 0 ? 3000000000LL : 0);
    QStringList lines, got;
    for (qint64 a : amounts) {
        const Currency c = Currency::fromUnits(a);
        for (const QString& r : rates) {
            // lines and got grow in step, one request line and one result per product, so index i
            // pairs each C++ answer with Python's. A double rate must act as its decimal text,
            // rounded half to even to four places.
            lines << QStringLiteral("%1 %2 4 E").arg(c.toString(), r);
            got << unitsOrOverflow([&] { return c * r.toDouble(); });
            // The float product is tried only for rates whose text has at most seven digits once
            // sign and point are gone: 0.97875 (six digits) is tried, 0.333333333333333 is not.
            if (QString(r).remove(QLatin1Char('-')).remove(QLatin1Char('.')).size() <= 7) {
                lines << QStringLiteral("%1 %2 4 E").arg(c.toString(), r);
                got << unitsOrOverflow([&] { return c * r.toFloat(); });
            }
            lines << QStringLiteral("%1 %2 2 A").arg(c.toString(), r);
            // Rate::parse products round to two places. Mode A maps to Python's ROUND_HALF_UP,
            // which for Decimal rounds half away from zero; mode E rounds half to even.
            got << unitsOrOverflow([&] { return c.times(lh::Rate::parse(r), 2, lh::RoundingMode::HalfAwayFromZero); });
            lines << QStringLiteral("%1 %2 2 E").arg(c.toString(), r);
            got << unitsOrOverflow([&] { return c.times(lh::Rate::parse(r), 2, lh::RoundingMode::HalfEven); });
        }
    }
    const QStringList expected = python(QString::fromLatin1(kProduct), lines);
    ASSERT_EQ(expected.size(), lines.size()) << "python3 did not answer";
    int wrong = 0;
    // Every mismatch is counted, but only the first 20 are reported with their request line.
    for (int i = 0; i < lines.size(); ++i)
        if (got[i] != expected[i] && ++wrong <= 20)
            ADD_FAILURE() << lines[i].toStdString() << ": " << got[i].toStdString() << " expected " << expected[i].toStdString();
    EXPECT_EQ(wrong, 0);

    // The product that went wrong through double: 3181.12995 exactly.
    EXPECT_EQ((Currency::parse("212075.33") * 0.015).toString(), "3181.13");
    // 0.95f is read as its text 0.95, so a million times it is exactly 950000, which is 9500000000
    // units.
    EXPECT_EQ((Currency::fromWhole(1000000) * 0.95f).units(), 9500000000);
    // max times 1.0001 lies past the range. The lambda yields true only for an lh::Error numbered
    // 6, and false if nothing is thrown.
    EXPECT_TRUE([&] { try { (void)(Currency::max() * lh::Rate::parse("1.0001")); } catch (const lh::Error& e) { return e.number() == 6; } return false; }());
}

TEST(Currency, RoundingModesAndDivision)
{
    struct Case { const char* value; int places; const char* even; const char* away; };
    const Case cases[] = {
        {"2.125", 2, "2.12", "2.13"}, {"2.135", 2, "2.14", "2.14"}, {"-2.125", 2, "-2.12", "-2.13"},
        {"2.1251", 2, "2.13", "2.13"}, {"2.5", 0, "2", "3"}, {"-3.5", 0, "-4", "-4"}, {"0.005", 2, "0", "0.01"},
        {"-0.0050", 2, "0", "-0.01"}, {"7.12345", 4, "7.1234", "7.1234"}, {"922337203685477.5807", 0, "OVERFLOW", "OVERFLOW"},
    };
    // Each value is rounded both ways and compared with parsing the expected text. In the last
    // case 922337203685477.5807 rounds to 922337203685478, which is past the range, so rounding
    // gives OVERFLOW. The text "OVERFLOW" fails to parse with error 13, and the replace turns that
    // into OVERFLOW so both sides match.
    for (const Case& c : cases) {
        const Currency v = Currency::parse(c.value);
        EXPECT_EQ(unitsOrOverflow([&] { return v.rounded(c.places, lh::RoundingMode::HalfEven); }),
                  unitsOrOverflow([&] { return Currency::parse(c.even); }).replace("ERROR 13", "OVERFLOW")) << c.value;
        EXPECT_EQ(unitsOrOverflow([&] { return v.rounded(c.places, lh::RoundingMode::HalfAwayFromZero); }),
                  unitsOrOverflow([&] { return Currency::parse(c.away); }).replace("ERROR 13", "OVERFLOW")) << c.value;
    }
    // Division by a double rounds the quotient to four places: 10/3 is 3.33333… giving 3.3333, and
    // -20/3 is -6.66666… giving -6.6667.
    EXPECT_EQ(Currency::parse("10") / 4.0, Currency::parse("2.5"));
    EXPECT_EQ(Currency::parse("10") / 3.0, Currency::parse("3.3333"));
    EXPECT_EQ(Currency::parse("-20") / 3.0, Currency::parse("-6.6667"));
    // dividedBy rounds to the places it is given: 1 / -0.03 is -33.333…, which gives -33.33.
    EXPECT_EQ(Currency::parse("1").dividedBy(lh::Rate::parse("-0.03"), 2, lh::RoundingMode::HalfAwayFromZero), Currency::parse("-33.33"));
    EXPECT_THROW((void)(Currency::parse("10") / 0.0), lh::Error);

    // Rates keep their decimal text and compare by value.
    EXPECT_EQ(lh::Rate::fromFloat(0.98f).toString(), "0.98");
    EXPECT_EQ(lh::Rate::fromDouble(0.1 + 0.2).toString(), "0.30000000000000004");
    // Rate::percent divides by 100, so 1 - 0.025 gives 0.975.
    EXPECT_EQ((lh::Rate::one() - lh::Rate::percent(lh::Rate::parse("2.5"))).toString(), "0.975");
    EXPECT_EQ(lh::Rate::parse("1.10"), lh::Rate::parse("1.1"));
    EXPECT_LT(lh::Rate::parse("0.98"), lh::Rate::one());
    EXPECT_EQ(lh::Rate::fromVariant(QVariant(2)).toString(), "2");
    EXPECT_EQ(lh::Rate::fromVariant(QVariant()).toString(), "0");
    // Rates hold at most 18 decimal places. 1e-25 reads as 0, and the 19-place
    // 0.1234567890123456789 rounds at the 18th place to …679.
    EXPECT_EQ(lh::Rate::parse("1e-25").toString(), "0");
    EXPECT_EQ(lh::Rate::parse("0.1234567890123456789").toString(), "0.123456789012345679");
    EXPECT_EQ(lh::Rate::fromFloat(0.98f).toFloat(), 0.98f);
}

TEST(Currency, OverflowRaisesErrorSixAndNeverWraps)
{
    const Currency max = Currency::max(), min = Currency::min();
    const Currency tiny = Currency::fromUnits(1);
    auto overflows = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const lh::Error& e) {
            return e.number() == 6;
        }
        return false;
    };
    EXPECT_TRUE(overflows([&] { (void)(max + tiny); }));
    EXPECT_TRUE(overflows([&] { (void)(min - tiny); }));
    // min is -2^63 units, and its negation has no 64-bit counterpart.
    EXPECT_TRUE(overflows([&] { (void)-min; }));
    EXPECT_TRUE(overflows([&] { (void)(max * qint64(2)); }));
    EXPECT_TRUE(overflows([&] { (void)(max * 1.5); }));
    // 1e15 is above the largest amount, which is about 9.22e14.
    EXPECT_TRUE(overflows([&] { (void)Currency::fromDouble(1e15); }));
    // A NaN double is refused with the same error 6.
    EXPECT_TRUE(overflows([&] { (void)Currency::fromDouble(std::nan("")); }));
    // 922337203685478 whole units times 10000 passes 2^63 - 1.
    EXPECT_TRUE(overflows([&] { (void)Currency::fromWhole(922337203685478); }));
    // The list's total would be max, yet the sum throws because max plus tiny already leaves the
    // range. A partial total outside the range fails even when the full total would fit.
    EXPECT_TRUE(overflows([&] { (void)Currency::sum(QList<Currency>{max, tiny, -tiny}); }));
    // max - tiny stays in range, so adding tiny back reaches max exactly.
    EXPECT_EQ(max - tiny + tiny, max);
    Currency held = max;
    EXPECT_TRUE(overflows([&] { held += tiny; }));
    EXPECT_EQ(held, max); // a failed += leaves the variable as it was
    held = min;
    EXPECT_TRUE(overflows([&] { held -= tiny; }));
    EXPECT_EQ(held, min);
    // -922337203685477 × 10000 = -9223372036854770000, which is inside the range.
    EXPECT_EQ(Currency::fromWhole(-922337203685477).units(), -9223372036854770000);
    // 1.10 + 2.20 - 0.30 comes to exactly 3, with none of the drift that 0.1 + 0.2 shows as
    // doubles.
    EXPECT_EQ(Currency::sum(QList<Currency>{Currency::parse("1.10"), Currency::parse("2.20"), Currency::parse("-0.30")}), Currency::fromWhole(3));
}

TEST(Currency, ParsesClerkTextAndRefusesOtherText)
{
    struct Case { const char* text; qint64 units; };
    // Accepted clerk forms include parentheses and a leading or trailing minus for negatives, and
    // a dollar sign before or after the minus. Surrounding spaces, a missing whole or fraction
    // part, a leading plus and exponent form are also read; 1,234,567 gives 12345670000 units.
    const Case cases[] = {
        {"1,234.5", 12345000}, {"$ 1,234.50", 12345000}, {"(12.50)", -125000}, {"-$3", -30000},
        {"$-3", -30000}, {"3.25-", -32500}, {" 7 ", 70000}, {".5", 5000}, {"5.", 50000}, {"+2", 20000},
        {"($1,000.00)", -10000000}, {"0.00", 0}, {"1e3", 10000000}, {"1,234,567", 12345670000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::parse(QString::fromUtf8(c.text)).units(), c.units) << c.text;
    // A comma stands before a group of three digits: "12,50" (cents after a
    // decimal comma) is no amount, never 1250.
    for (const char* bad : {"", " ", "abc", "12abc", "1.2.3", "$", "(12.50", "--5", ",5", "5,", "(-5)", "1 2x", "12,50", "1,2345",
                            "1,23.5", "1,234,56"}) {
        // Each refused text gives an empty tryParse and makes parse throw error 13, which
        // unitsOrOverflow would report as "ERROR 13".
        EXPECT_FALSE(Currency::tryParse(QString::fromUtf8(bad)).has_value()) << bad;
        try {
            Currency::parse(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const lh::Error& e) {
            EXPECT_EQ(e.number(), 13) << bad;
        }
    }
}

TEST(Currency, TextStorageRoundingAndVariants)
{
    // toString drops trailing zeros of the fraction and keeps all four places where they are
    // needed, as with min.
    EXPECT_EQ(Currency::parse("-1234.5000").toString(), "-1234.5");
    EXPECT_EQ(Currency::parse("0.0001").toString(), "0.0001");
    EXPECT_EQ(Currency::min().toString(), "-922337203685477.5808");
    EXPECT_EQ(Currency().toString(), "0");
    // Stored as REAL rounded to four places and read back unchanged.
    for (const char* t : {"1234.56", "0.0001", "-99999999.9999", "12345678901.2345"}) {
        const Currency c = Currency::parse(t);
        // For these four amounts, toStored followed by fromStored gives back an equal Currency.
        EXPECT_EQ(Currency::fromStored(c.toStored()), c) << t;
    }
    // rounded without a mode rounds half to even: 2.125 goes to 2.12, 2.135 to 2.14 and 2.5 to 2.
    EXPECT_EQ(Currency::parse("2.125").rounded(2), Currency::parse("2.12"));
    EXPECT_EQ(Currency::parse("2.135").rounded(2), Currency::parse("2.14"));
    EXPECT_EQ(Currency::parse("-2.135").rounded(2), Currency::parse("-2.14"));
    EXPECT_EQ(Currency::parse("2.5").rounded(0), Currency::fromWhole(2));

    const QVariant v = QVariant::fromValue(Currency::parse("12.34"));
    EXPECT_EQ(v.value<Currency>(), Currency::parse("12.34"));
    // CCur reads Currency variants, clerk text and doubles half to even (2.00005 is 20000.5 units,
    // kept at 20000). It reads true as -1 and an empty variant as zero, and a variant holding a
    // null pointer throws.
    EXPECT_EQ(lh::CCur(v), Currency::parse("12.34"));
    EXPECT_EQ(lh::CCur(QVariant(QStringLiteral("$1,000"))), Currency::fromWhole(1000));
    EXPECT_EQ(lh::CCur(QVariant(2.00005)), Currency::parse("2.0000"));
    EXPECT_EQ(lh::CCur(QVariant(true)), Currency::fromWhole(-1));
    EXPECT_EQ(lh::CCur(QVariant()), Currency());
    EXPECT_THROW(lh::CCur(QVariant::fromValue(nullptr)), lh::Error);
    // The variant converts both ways.
    EXPECT_DOUBLE_EQ(v.toDouble(), 12.34);
    EXPECT_EQ(v.toString(), "12.34");
    // value<Currency> converts a double and parenthesised text the same way CCur does.
    EXPECT_EQ(QVariant(2.00005).value<Currency>(), Currency::parse("2"));
    EXPECT_EQ(QVariant(QStringLiteral("(1.5)")).value<Currency>(), Currency::parse("-1.5"));
    // Two variants holding equal amounts compare equal, though the amounts were built by different
    // factories.
    EXPECT_TRUE(QVariant::fromValue(Currency::parse("1")) == QVariant::fromValue(Currency::fromWhole(1)));
    EXPECT_LT(Currency::parse("-0.0001"), Currency());
}

TEST(MoneyEntry, RefusesWhatTheStoredFormCannotHoldAndWhatIsNotDollarsAndCents)
{
    struct Case { const char* amount; lh::MoneyEntryRules rules; bool refused; const char* says; };
    const Case cases[] = {
        {"99999999999.99", {}, false, ""},
        {"100000000000.00", {}, true, "more than $ 99,999,999,999.99"},
        {"922337203685477.58", {}, true, "more than"},
        {"-0.01", {}, true, "cannot be negative"},
        {"-99999999999.99", {.allowNegative = true}, false, ""},
        {"-100000000000", {.allowNegative = true}, true, "more than"},
        {"600.005", {}, true, "dollars and cents"},
        {"600.005", {.centsOnly = false}, false, ""},
        {"0", {}, false, ""},
    };
    for (const Case& c : cases) {
        // MoneyEntryProblem gives no message for an acceptable amount, and otherwise a message
        // that starts with the box name and says why. Default rules refuse negatives and more than
        // two places, and the 99,999,999,999.99 limit applies on both sides of zero.
        const auto why = lh::MoneyEntryProblem(lh::Currency::parse(QString::fromLatin1(c.amount)), QStringLiteral("Cash Amount"), c.rules);
        EXPECT_EQ(why.has_value(), c.refused) << c.amount;
        if (why) {
            EXPECT_TRUE(why->startsWith(QStringLiteral("Cash Amount"))) << why->toStdString();
            EXPECT_TRUE(why->contains(QString::fromLatin1(c.says))) << why->toStdString();
        }
    }
}

// Thousands separators read as grouping only where grouping puts them; text
// with one out of place is no amount (type mismatch), as the money boxes
// then keep it as typed and name the box.
TEST(MoneyEntry, AThousandsSeparatorOutOfPlaceIsNoAmount)
{
    struct Case { const char* typed; bool inPlace; };
    const Case cases[] = {
        {"1,003,485.99", true}, {"$ 1,234.50", true}, {"1003485.99", true}, {"(1,234)", true}, {"999,999", true},
        {"1003,485.99", false}, {"1,00.50", false}, {"1,2345", false}, {",123", false}, {"12.3,4", false}, {"$ 10,00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // ThousandsInPlace and EnteredMoney agree. A text with its commas in place reads as an
        // amount; one with a comma out of place throws error 13.
        EXPECT_EQ(lh::ThousandsInPlace(QString::fromLatin1(c.typed)), c.inPlace);
        if (c.inPlace) {
            EXPECT_NO_THROW(lh::EnteredMoney(QString::fromLatin1(c.typed)));
        } else {
            try {
                lh::EnteredMoney(QString::fromLatin1(c.typed));
                ADD_FAILURE() << "read as an amount";
            } catch (const lh::Error& e) {
                EXPECT_EQ(e.number(), 13);
            }
        }
    }
}

TEST(MoneyEntry, AnAmountTypedBeyondTheRangeOfMoneyReadsAsTooLargeNotAsAnOverflow)
{
    struct Case { QVariant typed; Currency read; };
    const Case cases[] = {
        {QVariant(1e30), Currency::parse("100000000000")},
        {QVariant(-1e30), Currency::parse("-100000000000")},
        {QVariant(QStringLiteral("$ 99,999,999,999,999,999,999.00")), Currency::parse("100000000000")},
        {QVariant(QStringLiteral("(99999999999999999999)")), Currency::parse("-100000000000")},
        {QVariant(QStringLiteral("$ 1,234.50")), Currency::parse("1234.5")},
        {QVariant(84228.285), Currency::parse("84228.285")},
    };
    // Typed amounts beyond the range come back as ±100000000000, one cent past the largest amount
    // MoneyEntryProblem accepts, so the box reports "more than" rather than overflowing. 84228.285
    // keeps its third place here, leaving the cents check to MoneyEntryProblem.
    for (const Case& c : cases)
        EXPECT_EQ(lh::EnteredMoney(c.typed), c.read) << c.typed.toString().toStdString();
    EXPECT_TRUE(lh::MoneyEntryProblem(lh::EnteredMoney(QVariant(1e30)), QStringLiteral("Tax Amount"))->contains("more than"));
    try {
        // Text that is no amount at all still throws error 13.
        lh::EnteredMoney(QVariant(QStringLiteral("twelve")));
        ADD_FAILURE() << "no error";
    } catch (const lh::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}
