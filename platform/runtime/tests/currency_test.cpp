// Currency against Python's decimal module: rounding of typed amounts and
// of doubles, rate products, sums and the edges of the range.

#include "platform/runtime/currency.h"

#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStringList>
#include <charconv>
#include <gtest/gtest.h>

using lh::Currency;

namespace {

// Runs a Python program over lines of input and gives its output lines.
QStringList python(const QString& program, const QStringList& input)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
    if (!p.waitForStarted(10000))
        return {};
    p.write(input.join(QLatin1Char('\n')).toUtf8() + '\n');
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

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

QString unitsOrOverflow(const std::function<Currency()>& f)
{
    try {
        return QString::number(f().units());
    } catch (const lh::Error& e) {
        return e.number() == 6 ? QStringLiteral("OVERFLOW") : QStringLiteral("ERROR %1").arg(e.number());
    }
}

QString shortest(double v)
{
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

} // namespace

TEST(Currency, TypedAmountsAndDoublesRoundHalfEvenLikeDecimal)
{
    QStringList texts = {
        "0", "1.00005", "1.00015", "-1.00005", "-1.00015", "2.50005", "0.00005", "0.00015", "0.000050001",
        "5.45485", "11333.57535", "98831414.32125", "123.456789", "-123.456751",
        "922337203685477.5807", "922337203685477.5808", "-922337203685477.5808", "-922337203685477.5809",
        "922337203685477.58074", "922337203685477.58075", "-922337203685477.58085", "1e-5", "1.5e-4", "1e15", "1e14",
    };
    QRandomGenerator gen(20261211); // fixed seed: a failure repeats
    auto* rng = &gen;
    for (int i = 0; i < 3000; ++i) {
        const int whole = rng->bounded(0, 1 << 30) % int(std::pow(10, rng->bounded(0, 10)));
        const int frac = rng->bounded(0, 1000000);
        const int places = rng->bounded(1, 7);
        QString t = QString::number(whole) + '.' + QString::number(frac).rightJustified(6, '0').left(places);
        if (i % 3 == 0)
            t.prepend('-');
        texts << t;
    }
    const QStringList expected = python(QString::fromLatin1(kQuantize), texts);
    ASSERT_EQ(expected.size(), texts.size()) << "python3 did not answer";
    for (int i = 0; i < texts.size(); ++i) {
        const QString& t = texts[i];
        EXPECT_EQ(unitsOrOverflow([&] { return Currency::parse(t); }), expected[i]) << "parse " << t.toStdString();
        // A double carrying the same digits (15 significant digits at most) rounds alike.
        const QString digits = QString(t).remove('-').remove('.').remove(QRegularExpression("e.*"));
        if (digits.size() <= 15 && !t.contains('e')) {
            EXPECT_EQ(unitsOrOverflow([&] { return Currency::fromDouble(t.toDouble()); }), expected[i]) << "double " << t.toStdString();
        }
    }
}

TEST(Currency, RateProductsRoundBackLikeDecimal)
{
    // Amount times a double rate or a single-precision rate: the product
    // (as a double) rounded to four places, halves to even.
    const QList<qint64> amounts = {1000000, 125000, 1234567, 99999, 1, -250050, 33333333, 1000050};
    const QList<double> rates = {0.98, 1.1, 0.9, 1.05, 0.5, 1.0 / 3.0, 0.015, 0.95};
    QStringList texts;
    QList<QString> got;
    for (qint64 a : amounts) {
        for (double r : rates) {
            const Currency c = Currency::fromUnits(a);
            texts << shortest(c.toDouble() * r);
            got << QString::number((c * r).units());
            const float f = float(r);
            texts << shortest(c.toDouble() * double(f));
            got << QString::number((c * f).units());
        }
    }
    const QStringList expected = python(QString::fromLatin1(kQuantize), texts);
    ASSERT_EQ(expected.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << texts[i].toStdString();
    // The float rate is widened exactly, as the original did: 100 x 0.95f
    // is 94.9999988..., 95.0000 at four places; a million is 949,999.9881.
    EXPECT_EQ((Currency::fromWhole(100) * 0.95f).units(), 950000);
    EXPECT_EQ((Currency::fromWhole(1000000) * 0.95f).units(), 9499999881);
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
    EXPECT_TRUE(overflows([&] { (void)-min; }));
    EXPECT_TRUE(overflows([&] { (void)(max * qint64(2)); }));
    EXPECT_TRUE(overflows([&] { (void)(max * 1.5); }));
    EXPECT_TRUE(overflows([&] { (void)Currency::fromDouble(1e15); }));
    EXPECT_TRUE(overflows([&] { (void)Currency::fromDouble(std::nan("")); }));
    EXPECT_TRUE(overflows([&] { (void)Currency::fromWhole(922337203685478); }));
    EXPECT_TRUE(overflows([&] { (void)Currency::sum(QList<Currency>{max, tiny, -tiny}); }));
    EXPECT_EQ(max - tiny + tiny, max);
    Currency held = max;
    EXPECT_TRUE(overflows([&] { held += tiny; }));
    EXPECT_EQ(held, max); // a failed += leaves the variable as it was
    held = min;
    EXPECT_TRUE(overflows([&] { held -= tiny; }));
    EXPECT_EQ(held, min);
    EXPECT_EQ(Currency::fromWhole(-922337203685477).units(), -9223372036854770000);
    EXPECT_EQ(Currency::sum(QList<Currency>{Currency::parse("1.10"), Currency::parse("2.20"), Currency::parse("-0.30")}), Currency::fromWhole(3));
}

TEST(Currency, ParsesClerkTextAndRefusesOtherText)
{
    struct Case { const char* text; qint64 units; };
    const Case cases[] = {
        {"1,234.5", 12345000}, {"$ 1,234.50", 12345000}, {"(12.50)", -125000}, {"-$3", -30000},
        {"$-3", -30000}, {"3.25-", -32500}, {" 7 ", 70000}, {".5", 5000}, {"5.", 50000}, {"+2", 20000},
        {"($1,000.00)", -10000000}, {"0.00", 0}, {"1e3", 10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Currency::parse(QString::fromUtf8(c.text)).units(), c.units) << c.text;
    for (const char* bad : {"", " ", "abc", "12abc", "1.2.3", "$", "(12.50", "--5", ",5", "5,", "(-5)", "1 2x"}) {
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
    EXPECT_EQ(Currency::parse("-1234.5000").toString(), "-1234.5");
    EXPECT_EQ(Currency::parse("0.0001").toString(), "0.0001");
    EXPECT_EQ(Currency::min().toString(), "-922337203685477.5808");
    EXPECT_EQ(Currency().toString(), "0");
    // Stored as REAL rounded to four places and read back unchanged.
    for (const char* t : {"1234.56", "0.0001", "-99999999.9999", "12345678901.2345"}) {
        const Currency c = Currency::parse(t);
        EXPECT_EQ(Currency::fromStored(c.toStored()), c) << t;
    }
    EXPECT_EQ(Currency::parse("2.125").rounded(2), Currency::parse("2.12"));
    EXPECT_EQ(Currency::parse("2.135").rounded(2), Currency::parse("2.14"));
    EXPECT_EQ(Currency::parse("-2.135").rounded(2), Currency::parse("-2.14"));
    EXPECT_EQ(Currency::parse("2.5").rounded(0), Currency::fromWhole(2));

    const QVariant v = QVariant::fromValue(Currency::parse("12.34"));
    EXPECT_EQ(v.value<Currency>(), Currency::parse("12.34"));
    EXPECT_EQ(lh::CCur(v), Currency::parse("12.34"));
    EXPECT_EQ(lh::CCur(QVariant(QStringLiteral("$1,000"))), Currency::fromWhole(1000));
    EXPECT_EQ(lh::CCur(QVariant(2.00005)), Currency::parse("2.0000"));
    EXPECT_EQ(lh::CCur(QVariant(true)), Currency::fromWhole(-1));
    EXPECT_EQ(lh::CCur(QVariant()), Currency());
    EXPECT_THROW(lh::CCur(QVariant::fromValue(nullptr)), lh::Error);
    // The variant converts both ways.
    EXPECT_DOUBLE_EQ(v.toDouble(), 12.34);
    EXPECT_EQ(v.toString(), "12.34");
    EXPECT_EQ(QVariant(2.00005).value<Currency>(), Currency::parse("2"));
    EXPECT_EQ(QVariant(QStringLiteral("(1.5)")).value<Currency>(), Currency::parse("-1.5"));
    EXPECT_TRUE(QVariant::fromValue(Currency::parse("1")) == QVariant::fromValue(Currency::fromWhole(1)));
    EXPECT_LT(Currency::parse("-0.0001"), Currency());
    EXPECT_EQ(Currency::parse("10") / 4.0, Currency::parse("2.5"));
    EXPECT_THROW((void)(Currency::parse("10") / 0.0), lh::Error);
}
