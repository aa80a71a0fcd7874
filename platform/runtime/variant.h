#pragma once
// Variant values as the rest of the system uses them: a QVariant where an
// invalid QVariant is Empty (a variable never assigned) and a QVariant
// holding nullptr is Null (a database Null, "no value").

#include <QVariant>

namespace lh {

inline QVariant Null() { return QVariant::fromValue(nullptr); }
inline QVariant Empty() { return QVariant(); }
inline bool IsNull(const QVariant& v) { return v.isValid() && v.typeId() == QMetaType::Nullptr; }
inline bool IsEmpty(const QVariant& v) { return !v.isValid(); }

} // namespace lh
