#pragma once
// Numbers, limits and checksums members of BrennaFunctions.
//
// Each member comes in two forms: over variants (QVariant, with the
// runtime's variant rules) and over plain C++ variables (templates), so a
// caller's `int`, `double` or `quint8` counter changes in place with the
// arithmetic of its own type.
//
// Variant rules: numbers add and compare by value, the result taking the
// wider of the two types (an int result that no longer fits becomes a
// 64-bit one); Empty counts as 0 or ""; a text that holds a number takes part
// as that number when the other value is a number; two texts compare by
// character code, and a number is less than a text that holds no number;
// a date plus a number is that many days later. Null added to anything is
// Null, and a comparison with Null is false.

#include "toolvane/bf_core.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/error.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

namespace tv {

namespace detail {

template <class T>
concept Number = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Value + sign * step on the variable's own type: overflow (error 6) when
// the result does not fit; a fractional step on a whole-number variable is
// rounded back half to even, as the runtime stored it.
template <Number T, Number S>
T addChecked(T value, S step, int sign)
{
    if constexpr (std::is_integral_v<T> && std::is_integral_v<S>) {
        const __int128 r = static_cast<__int128>(value) + sign * static_cast<__int128>(step);
        if (r < static_cast<__int128>(std::numeric_limits<T>::min())
            || r > static_cast<__int128>(std::numeric_limits<T>::max()))
            throw lh::Error::overflow(QStringLiteral("Toolvane"));
        return static_cast<T>(r);
    } else if constexpr (std::is_integral_v<T>) {
        const long double r = std::nearbyint(static_cast<long double>(value) + sign * static_cast<long double>(step));
        if (!std::isfinite(r) || r < static_cast<long double>(std::numeric_limits<T>::min())
            || r > static_cast<long double>(std::numeric_limits<T>::max()))
            throw lh::Error::overflow(QStringLiteral("Toolvane"));
        return static_cast<T>(r);
    } else {
        const long double r = static_cast<long double>(value) + sign * static_cast<long double>(step);
        if (!std::isfinite(r) || std::fabs(r) > static_cast<long double>(std::numeric_limits<T>::max()))
            throw lh::Error::overflow(QStringLiteral("Toolvane"));
        return static_cast<T>(r);
    }
}

// The variant comparison: <0, 0 or >0; nullopt when either side is Null.
// Raises type mismatch for values that cannot be compared.
std::optional<int> compareVariants(const QVariant& a, const QVariant& b);

} // namespace detail

// The same arithmetic as INC and Dec with a required amount (for the keyed
// string array). Raise type mismatch or overflow; the value is then unchanged.
void AddToVariant(QVariant& value, const QVariant& amount);
void SubtractFromVariant(QVariant& value, const QVariant& amount);

// A new GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper case; "" when none can be made.
QString NewGuidText();

class BfNumbers : public virtual BfCore {
public:
    // ---- counters: Value becomes Value + Step (INC) or Value - Step (Dec) ----
    void INC(QVariant& Value, const QVariant& Step = 1) const;
    void Dec(QVariant& Value, const QVariant& Step = 1) const;
    // Return the value before the change.
    QVariant IncA(QVariant& Value, const QVariant& Step = 1) const;
    QVariant DecA(QVariant& Value, const QVariant& Step = 1) const;
    // Return the new value.
    QVariant IncB(QVariant& Value, const QVariant& Step = 1) const;
    QVariant DecB(QVariant& Value, const QVariant& Step = 1) const;

    template <detail::Number T, detail::Number S = int>
    void INC(T& Value, S Step = 1) const { Value = detail::addChecked(Value, Step, 1); }
    template <detail::Number T, detail::Number S = int>
    void Dec(T& Value, S Step = 1) const { Value = detail::addChecked(Value, Step, -1); }
    template <detail::Number T, detail::Number S = int>
    T IncA(T& Value, S Step = 1) const { const T old = Value; INC(Value, Step); return old; }
    template <detail::Number T, detail::Number S = int>
    T DecA(T& Value, S Step = 1) const { const T old = Value; Dec(Value, Step); return old; }
    template <detail::Number T, detail::Number S = int>
    T IncB(T& Value, S Step = 1) const { INC(Value, Step); return Value; }
    template <detail::Number T, detail::Number S = int>
    T DecB(T& Value, S Step = 1) const { Dec(Value, Step); return Value; }

    // Money counters: overflow (error 6) when the total leaves the range.
    void INC(lh::Currency& Value, lh::Currency Step = lh::Currency::fromUnits(lh::Currency::Scale)) const { Value = Value + Step; }
    void Dec(lh::Currency& Value, lh::Currency Step = lh::Currency::fromUnits(lh::Currency::Scale)) const { Value = Value - Step; }

    // ---- smaller and larger: ties give the first argument ----
    QVariant MinVal(const QVariant& Val1, const QVariant& Val2) const;
    QVariant MaxVal(const QVariant& Val1, const QVariant& Val2) const;
    QVariant GetMin(const QVariant& V1, const QVariant& V2) const;
    QVariant GetMax(const QVariant& V1, const QVariant& V2) const;

    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    T MinVal(const T& Val1, const T& Val2) const { return Val1 <= Val2 ? Val1 : Val2; }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    T MaxVal(const T& Val1, const T& Val2) const { return Val1 >= Val2 ? Val1 : Val2; }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    T GetMin(const T& V1, const T& V2) const { return V1 > V2 ? V2 : V1; }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    T GetMax(const T& V1, const T& V2) const { return V1 < V2 ? V2 : V1; }

    // ---- clamps ----
    // An upper cap: when Val1 > Limit, Val1 becomes Limit.
    void Max(QVariant& Val1, const QVariant& Limit) const;
    // A lower floor: when Val1 < Limit, Val1 becomes Limit.
    void Min(QVariant& Val1, const QVariant& Limit) const;
    // Min with MinV, then Max with MaxV; a bound equal to the empty text (or
    // Empty) is absent, 0 is a real bound.
    void Limit(QVariant& Val1, const QVariant& MinV = QString(""), const QVariant& MaxV = QString("")) const;
    // Orders the caller's Min and Max first; then Min <= V1 <= Max. A Null
    // that decides the answer raises "Invalid use of Null" (94).
    bool Between(const QVariant& V1, QVariant& Min, QVariant& Max) const;

    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    void Max(T& Val1, const T& Limit) const { if (Val1 > Limit) Val1 = Limit; }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    void Min(T& Val1, const T& Limit) const { if (Val1 < Limit) Val1 = Limit; }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    void Limit(T& Val1, std::optional<T> MinV, std::optional<T> MaxV = std::nullopt) const
    {
        if (MinV)
            Min(Val1, *MinV);
        if (MaxV)
            Max(Val1, *MaxV);
    }
    template <std::totally_ordered T> requires(!std::same_as<T, QVariant>)
    bool Between(const T& V1, T& Min, T& Max) const
    {
        if (Min > Max)
            std::swap(Min, Max);
        return Min <= V1 && V1 <= Max;
    }

    // ---- flags and exchanges ----
    // Trig becomes True when Value is True; it is never set back to False.
    void Trigger(bool& Trig, bool Value) const { if (Value) Trig = true; }
    template <class T>
    void Swap(T& V1, T& V2) const { std::swap(V1, V2); }

    // ---- evenness, checksums, GUIDs ----
    // Rounded half to even first (2.5 and 3.5 are both even); False for
    // anything that is not a number.
    bool IsEven(const QVariant& Num) const;
    qint32 GetCRC32(const QString& Str) const;
    QString GetCRC32Hex(const QString& Str) const;
    QString CreateGUID() const { return NewGuidText(); }
};

} // namespace tv
