#pragma once
// The host's property bag: where a control keeps its stored properties
// between sessions. A control writes each property under its own name with
// a default, and a value equal to its default is left out; reading a key
// that is missing gives the default back. The host decides where the bag
// lives (a QVariantMap, the settings store, a form file).
//
// Header-only so that every control library can take it without a link
// dependency on another.

#include <QFont>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace lh {

class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual QVariant ReadProperty(const QString& name, const QVariant& defaultValue = QVariant()) const = 0;
    // A value equal to defaultValue is not kept (an older entry is removed),
    // so it reads back as the default. An invalid defaultValue means "none":
    // the value is always kept.
    virtual void WriteProperty(const QString& name, const QVariant& value,
                               const QVariant& defaultValue = QVariant()) = 0;
};

// A bag over a QVariantMap; keys compare without regard to case, as the
// other stores of the system do. It remembers the order of the writes.
class MapPropertyBag : public PropertyBag {
public:
    MapPropertyBag() = default;
    explicit MapPropertyBag(QVariantMap values) : values_(std::move(values)) {}

    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        const QString k = findKey(name);
        return k.isNull() ? defaultValue : values_.value(k);
    }

    void WriteProperty(const QString& name, const QVariant& value,
                       const QVariant& defaultValue = QVariant()) override
    {
        const QString old = findKey(name);
        if (!old.isNull())
            values_.remove(old);
        writes_.append(name);
        if (defaultValue.isValid() && sameValue(value, defaultValue))
            return;
        values_.insert(name, value);
    }

    const QVariantMap& values() const { return values_; }
    bool contains(const QString& name) const { return !findKey(name).isNull(); }
    // Every key written, in order, including those left out as defaults.
    const QStringList& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }

    // Equality as the bag judges it: same type family and same value; a
    // Null never equals a value.
    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        const bool aNull = a.isValid() && a.typeId() == QMetaType::Nullptr;
        const bool bNull = b.isValid() && b.typeId() == QMetaType::Nullptr;
        if (aNull || bNull)
            return aNull == bNull;
        if (a.typeId() == QMetaType::QFont && b.typeId() == QMetaType::QFont)
            return a.value<QFont>() == b.value<QFont>();
        return a == b;
    }

private:
    QString findKey(const QString& name) const
    {
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.key();
        return QString();
    }

    QVariantMap values_;
    QStringList writes_;
};

} // namespace lh
