// The SQL functions of money every connection has (values.h): MoneyUnits,
// one amount as a whole count of ten-thousandths, and SumMoney, the exact
// sum of amounts. Both take each amount as reading it from a money column
// gives it, so SQL and the program never round one amount two ways.

#include "platform/db/connection_p.h"
#include "platform/db/errors.h"
#include "platform/runtime/currency.h"

#include <cmath>
#include <cstring>

namespace lh::db {

namespace {

// One amount as reading it from a money column gives it (toProgramValue,
// asCurrency), in ten-thousandths: a whole number as whole dollars, a REAL
// rounded to four places, text that is an amount. Raises type mismatch
// (3464) for anything else and overflow (6) beyond the money range.
qint64 unitsOf(const StoredValue& v)
{
    switch (v.storage) {
    case Storage::Integer:
        return lh::Currency::fromWhole(v.integer).units();
    case Storage::Real:
        return lh::Currency::fromStored(v.real).units();
    case Storage::Text:
        return asCurrency(QString::fromUtf8(v.bytes)).units();
    default:
        raise(ErrTypeMismatch, QStringLiteral("Data.Field"));
    }
}

// The statement fails as reading that amount would: the engine's error
// text is what translateSqlite turns back into the number.
void fail(sqlite3_context* ctx, const lh::Error& e)
{
    if (e.number() == ErrTypeMismatch) {
        sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1);
        sqlite3_result_error_code(ctx, SQLITE_MISMATCH);
    } else {
        sqlite3_result_error(ctx, "Overflow", -1);
    }
}

void moneyUnits(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const StoredValue amount = storedValueOf(argv[0]);
    if (amount.storage == Storage::Null)
        return; // Null stays Null
    try {
        sqlite3_result_int64(ctx, unitsOf(amount));
    } catch (const lh::Error& e) {
        fail(ctx, e);
    }
}

// The running total in ten-thousandths: 128 bits, so no count of rows of
// the money range can overflow it before the result is made. The engine's
// memory for an aggregate is aligned for 8 bytes, not the 16 a 128-bit
// number asks, so the total is copied in and out of it, never addressed
// there.
__int128 runningTotal(const void* memory)
{
    __int128 units = 0;
    if (memory)
        std::memcpy(&units, memory, sizeof units);
    return units;
}

// The amounts a money column holds nearly always: a REAL that is a whole
// count of ten-thousandths as stored (toStored), or whole dollars. Their
// units are found here as unitsOf finds them, without its call; every other
// value (more places, text, out of range, no number) is left to unitsOf.
// SumMoney runs this once per row a total reads.
bool plainUnits(const StoredValue& v, qint64& units)
{
    constexpr double kScale = double(lh::Currency::Scale);
    if (v.storage == Storage::Real) {
        const double scaled = v.real * kScale;
        if (!(std::fabs(scaled) < 1e15)) // also NaN and the infinities
            return false;
        const double whole = std::nearbyint(scaled);
        if (whole != scaled && whole / kScale != v.real)
            return false;
        units = qint64(whole);
        return true;
    }
    if (v.storage == Storage::Integer)
        return !__builtin_mul_overflow(v.integer, lh::Currency::Scale, &units);
    return false;
}

void sumMoneyStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const StoredValue value = storedValueOf(argv[0]);
    if (value.storage == Storage::Null)
        return;
    void* memory = sqlite3_aggregate_context(ctx, int(sizeof(__int128)));
    if (!memory) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    qint64 amount = 0;
    if (!plainUnits(value, amount)) {
        try {
            amount = unitsOf(value);
        } catch (const lh::Error& e) {
            fail(ctx, e);
            return;
        }
    }
    const __int128 units = runningTotal(memory) + amount;
    std::memcpy(memory, &units, sizeof units);
}

// The exact amount as decimal text: "-1234.5678".
QByteArray decimalText(__int128 units)
{
    const bool negative = units < 0;
    auto u = negative ? static_cast<unsigned __int128>(-(units + 1)) + 1 : static_cast<unsigned __int128>(units);
    QByteArray digits;
    do {
        digits.prepend(char('0' + int(u % 10)));
        u /= 10;
    } while (u > 0);
    while (digits.size() < 5)
        digits.prepend('0');
    digits.insert(digits.size() - 4, '.');
    if (negative)
        digits.prepend('-');
    return digits;
}

void sumMoneyFinal(sqlite3_context* ctx)
{
    const __int128 units = runningTotal(sqlite3_aggregate_context(ctx, 0));
    // Below 10^15 ten-thousandths (99,999,999,999.9999) the stored form
    // holds the amount exactly: a REAL, which SQL compares as a number and
    // reading gives back to the last place.
    constexpr __int128 kExact = 1000000000000000;
    if (units > -kExact && units < kExact) {
        sqlite3_result_double(ctx, lh::Currency::fromUnits(qint64(units)).toStored());
        return;
    }
    // Beyond it, the exact amount as text: reading takes it exactly, or
    // raises overflow for this figure alone when it leaves the money range.
    const QByteArray text = decimalText(units);
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void addMoneyFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "MoneyUnits", 1, flags, nullptr, moneyUnits, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "SumMoney", 1, flags, nullptr, nullptr, sumMoneyStep, sumMoneyFinal, nullptr);
    if (rc != SQLITE_OK)
        throw translateSqlite(db, rc, QStringLiteral("Data.Database"));
}

} // namespace lh::db
