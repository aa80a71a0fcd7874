#pragma once
// Reading the values of a row as the money rules need them, the one set of
// readers of the engine. An empty value (Empty or Null) is false, 0 or the
// empty text. Money and dates are read by the data layer's typed readers
// (Row::currency and Row::date, lh::db::asCurrency and lh::db::asDate), a
// flag as a Boolean column reads (lh::db::asFlag). Internal to the engine.

#include "platform/db/values.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variant.h"

#include <QString>
#include <QVariant>
#include <cmath>
#include <optional>

namespace lh::engine::detail {

inline bool isBlank(const QVariant& v) { return !v.isValid() || lh::IsNull(v); }

inline bool flag(const QVariant& v) { return lh::db::asFlag(v); }

// A whole number as a whole-number column takes it: a number rounded half
// to even (2.7 is 3), a flag 1 or 0, text that reads fully as a number
// (a large one exactly); 0 for anything else ("True", "12abc", a date).
// Overflow (6) for a number past the whole numbers.
inline qint64 whole(const QVariant& v)
{
    if (isBlank(v))
        return 0;
    auto rounded = [](double d) -> qint64 {
        const double r = lh::RoundHalfEven(d);
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
            throw lh::Error::overflow();
        return qint64(r);
    };
    if (v.userType() == qMetaTypeId<lh::Currency>())
        return rounded(v.value<lh::Currency>().toDouble());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return rounded(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const std::optional<double> d = lh::ParseNumber(v.toString());
        return d ? rounded(*d) : 0;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return 0;
    default: {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? n : 0;
    }
    }
}

inline QString text(const QVariant& v) { return isBlank(v) ? QString() : v.toString(); }

// A whole number as a clerk typed it into a number box: a whole-number
// value, a number without a fraction, or text that is a whole number;
// nothing for anything else (empty, 2.5, "12a", a number past qint64),
// which is never rounded into a whole number.
inline std::optional<qint64> typedWhole(const QVariant& v)
{
    if (isBlank(v))
        return std::nullopt;
    switch (lh::numberType(v)) {
    case lh::NumberType::Signed:
    case lh::NumberType::Unsigned:
        return lh::wholeNumber(v);
    case lh::NumberType::Floating: {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9.0e18)
            return qint64(d);
        return std::nullopt;
    }
    case lh::NumberType::None:
        break;
    }
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace lh::engine::detail
