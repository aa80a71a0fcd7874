// "Is this value a number": every C++ number type, whatever its width and
// sign, is a number to every converter alike (lh::numberType); Bool, money
// and text keep the meanings each converter gives them.

#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "testsupport/errors.h"
#include "testsupport/printers.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace lh;
using lh::test::errorNumber;

namespace {

struct NumberCase {
    const char* name;
    QVariant value;
    NumberType type;
    double number;
};

const NumberCase kNumbers[] = {
    {"char", QVariant::fromValue(char(65)), NumberType::Signed, 65},
    {"signed char", QVariant::fromValue((signed char)-5), NumberType::Signed, -5},
    {"unsigned char", QVariant::fromValue((unsigned char)200), NumberType::Unsigned, 200},
    {"short", QVariant::fromValue(short(-7)), NumberType::Signed, -7},
    {"unsigned short", QVariant::fromValue((unsigned short)7), NumberType::Unsigned, 7},
    {"int", QVariant(-3), NumberType::Signed, -3},
    {"unsigned", QVariant(3u), NumberType::Unsigned, 3},
    {"long", QVariant::fromValue(-9L), NumberType::Signed, -9},
    {"unsigned long", QVariant::fromValue(9UL), NumberType::Unsigned, 9},
    {"qlonglong", QVariant(qlonglong(-12345678901LL)), NumberType::Signed, -12345678901.0},
    {"qulonglong", QVariant(qulonglong(12345678901ULL)), NumberType::Unsigned, 12345678901.0},
    {"float", QVariant(1.5f), NumberType::Floating, 1.5},
    {"double", QVariant(2.25), NumberType::Floating, 2.25},
};

} // namespace

TEST(NumberType, EveryConverterReadsEveryNumberTypeAlike)
{
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberType(c.value), c.type);
        // IsNumeric once said no to the three char types that every converter read.
        EXPECT_TRUE(IsNumeric(c.value));
        EXPECT_EQ(CDbl(c.value), c.number);
        EXPECT_EQ(CCur(c.value), Currency::fromDouble(c.number));
        EXPECT_EQ(Rate::fromVariant(c.value).toString(), Rate::fromDouble(c.number).toString());
        EXPECT_EQ(Format(c.value), Format(c.number));
        EXPECT_EQ(Format(c.value, QStringLiteral("#,##0.00")), Format(c.number, QStringLiteral("#,##0.00")));
        if (c.type != NumberType::Floating) {
            EXPECT_EQ(wholeNumber(c.value), qint64(c.number));
        }
    }
}

TEST(NumberType, BoolMoneyTextAndDatesAreNotNumbersByType)
{
    const QVariant others[] = {QVariant(), Null(), QVariant(true), QVariant(QStringLiteral("12")),
                               QVariant::fromValue(Currency::parse("1.5")), QVariant(QDate(2026, 1, 2)),
                               QVariant(QByteArray("7"))};
    for (const QVariant& v : others) {
        EXPECT_EQ(numberType(v), NumberType::None) << v.typeName();
        EXPECT_EQ(wholeNumber(v), std::nullopt) << v.typeName();
    }
    // Each converter keeps its own meaning for them.
    EXPECT_EQ(CDbl(QVariant(true)), -1);
    EXPECT_EQ(CCur(QVariant(QStringLiteral("12"))), Currency::fromWhole(12));
    EXPECT_TRUE(IsNumeric(QVariant(QStringLiteral("12"))));
}

TEST(NumberType, AnUnsignedValueAboveTheLargestWholeNumberOverflowsOrReadsAsADouble)
{
    const QVariant big(qulonglong(18000000000000000000ULL));
    EXPECT_EQ(numberType(big), NumberType::Unsigned);
    EXPECT_EQ(wholeNumber(big), std::nullopt);
    EXPECT_EQ(errorNumber([&] { CCur(big); }), 6);
    EXPECT_EQ(errorNumber([&] { Rate::fromVariant(big); }), 6);
    EXPECT_EQ(CDbl(big), 1.8e19);
    EXPECT_EQ(Format(big), Format(1.8e19));
    // One that fits keeps every digit, as the signed type does (it was formatted as a double).
    EXPECT_EQ(Format(QVariant(qulonglong(9007199254740993ULL))), QStringLiteral("9007199254740993"));
    EXPECT_EQ(Format(QVariant(qlonglong(9007199254740993LL))), QStringLiteral("9007199254740993"));
}
