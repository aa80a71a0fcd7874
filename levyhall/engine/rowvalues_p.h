#pragma once
// Reading the values of a row as the parcel rules need them: an empty
// value (Empty or Null) counts as 0, false or the empty text. Internal to
// the engine.

#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/variant.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace lh::engine::detail {

inline bool isBlank(const QVariant& v) { return !v.isValid() || lh::IsNull(v); }

inline bool flag(const QVariant& v)
{
    if (isBlank(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return lh::Val(v.toString()) != 0;
}

// The leading whole number of the value (0 for none).
inline qint64 whole(const QVariant& v) { return isBlank(v) ? 0 : qint64(lh::Val(v.toString())); }

inline QString text(const QVariant& v) { return isBlank(v) ? QString() : v.toString(); }

inline lh::Currency money(const QVariant& v) { return isBlank(v) ? lh::Currency() : lh::CCur(v); }

// A date value, or stored date text; nullopt for none.
inline std::optional<QDateTime> dateOf(const QVariant& v)
{
    if (isBlank(v))
        return std::nullopt;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QString)
        return lh::ParseStoredDate(v.toString());
    return std::nullopt;
}

} // namespace lh::engine::detail
