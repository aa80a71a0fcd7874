#pragma once
// Variant values as the rest of the system uses them: a QVariant where an
// invalid QVariant is Empty (a variable never assigned) and a QVariant
// holding nullptr is Null (a database Null, "no value").

#include <QVariant>

#include <limits>
#include <optional>

namespace lh {

inline QVariant Null() { return QVariant::fromValue(nullptr); }
inline QVariant Empty() { return QVariant(); }
inline bool IsNull(const QVariant& v) { return v.isValid() && v.typeId() == QMetaType::Nullptr; }
inline bool IsEmpty(const QVariant& v) { return !v.isValid(); }

// The kind of number a variant holds by its type: a whole number of any
// width (char included), signed or unsigned, or a floating-point number.
// The one answer to "is this value a number" for every converter, reader
// and writer. Bool and lh::Currency are not numbers here: each caller gives
// them their meaning (True is -1 to the converters and 1 in a stored flag;
// money keeps its four places). Text is never looked at.
enum class NumberType { None, Signed, Unsigned, Floating };

inline NumberType numberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return NumberType::Signed;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return NumberType::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return NumberType::Floating;
    default:
        return NumberType::None;
    }
}

inline bool isNumberType(const QVariant& v) { return numberType(v) != NumberType::None; }

// The value of a whole-number variant; nothing for an unsigned value above
// the largest qint64 (the caller raises overflow or reads it as a double)
// and for any variant that holds no whole number.
inline std::optional<qint64> wholeNumber(const QVariant& v)
{
    switch (numberType(v)) {
    case NumberType::Signed:
        return v.toLongLong();
    case NumberType::Unsigned: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    default:
        return std::nullopt;
    }
}

} // namespace lh
