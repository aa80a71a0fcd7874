/*
 * Shared helpers for the property-sheet library. They provide a per-thread BrennaFunctions object
 * and row counter, the text of error locations and the reporting of the active exception,
 * twip-based widget geometry, turning variants into text, numbers or dates, the colours of an edit
 * box, and a posted Tab key.
 */
#include "controls/gridwell/gridwelllib.h"

#include "platform/runtime/error.h"
#include "platform/ui/prompter.h"
#include "toolvane/brennafunctions.h"

#include <QApplication>
#include <QKeyEvent>

#include <exception>
#include <memory>

namespace gw {

BrennaFunctions& bf()
{
    // The object is created on first use and lives until the thread ends. Each thread gets its own
    // object.
    thread_local std::unique_ptr<BrennaFunctions> obj;
    if (!obj)
        obj = std::make_unique<BrennaFunctions>();
    return *obj;
}

namespace {
// Each thread counts separately, starting from 0.
thread_local int rowCounter = 0;
}

// Pre-increment makes the first number 1; currentRowNumber gives 0 before any row is numbered.
int nextRowNumber() { return ++rowCounter; }
int currentRowNumber() { return rowCounter; }

QString location(const char* kind, const char* procedure, const char* objectKind, const char* object)
{
    // For example, ("Sub", "Foo", "Form", "frmMemo") gives "Sub 'Foo' of Form 'frmMemo'".
    return QStringLiteral("%1 '%2' of %3 '%4'")
        .arg(QLatin1String(kind), QLatin1String(procedure), QLatin1String(objectKind), QLatin1String(object));
}

void reportError(const QString& where)
{
    long number = 0;
    QString source;
    QString description;
    try {
        // Rethrowing the active exception classifies it, so this function must be called from
        // inside a catch handler.
        throw;
    } catch (const lh::Error& e) {
        number = e.number();
        source = e.source();
        description = e.description();
    } catch (const std::exception& e) {
        // Exceptions other than lh::Error are all given number 5 and an empty source.
        number = 5;
        description = QString::fromLocal8Bit(e.what());
    } catch (...) {
        number = 5;
        description = QStringLiteral("Unexpected error");
    }
    try {
        // A failure while displaying the error is swallowed, so reporting never throws back into
        // the caller's handler.
        bf().DisplayError(lh::Error(number, source, description), where, false);
    } catch (...) {
    }
}

} // namespace gw

#include "platform/ui/twips.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"

#include <QTimeZone>

#include <QWidget>
#include <cmath>

namespace gw {

void setTwipGeometry(QWidget* w, const QRectF& t)
{
    // The exact twip rectangle is kept on the widget, so twipGeometry returns it without pixel
    // rounding loss.
    w->setProperty("gwTwips", t);
    // Each edge is rounded to whole twips before conversion; a negative width or height becomes 0
    // pixels.
    w->setGeometry(lh::twipsToPixels(int(std::lround(t.left()))), lh::twipsToPixels(int(std::lround(t.top()))),
                   std::max(0, lh::twipsToPixels(int(std::lround(t.width())))),
                   std::max(0, lh::twipsToPixels(int(std::lround(t.height())))));
}

QRectF twipGeometry(const QWidget* w)
{
    const QVariant v = w->property("gwTwips");
    if (v.isValid())
        return v.toRectF();
    // A widget never set through setTwipGeometry has its pixel geometry converted back to twips.
    const QRect g = w->geometry();
    return QRectF(lh::pixelsToTwips(g.x()), lh::pixelsToTwips(g.y()), lh::pixelsToTwips(g.width()),
                  lh::pixelsToTwips(g.height()));
}

QString textOf(const QVariant& v)
{
    // An invalid variant gives an empty string. A null variant throws error 94 instead.
    if (!v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Nullptr:
        throw lh::Error(94, QString(), QStringLiteral("Invalid use of Null"));
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Up to 15 significant digits, with an upper-case exponent: 1e20 gives "1E+20", and 0.5
        // gives "0.5".
        QString s = QString::number(v.toDouble(), 'g', 15);
        return s.replace(QLatin1Char('e'), QLatin1Char('E'));
    }
    case QMetaType::QDate:
        return lh::Format(v.toDate(), lh::formats::ShortDate);
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // A date and time exactly at midnight is shown as a date alone.
        return lh::Format(d, d.time() == QTime(0, 0) ? lh::formats::ShortDate : lh::formats::ShortDateTime);
    }
    default:
        if (v.canConvert<QString>())
            return v.toString();
        // Types with no string conversion throw a type mismatch instead of producing text.
        throw lh::Error::typeMismatch();
    }
}

bool isShowable(const QVariant& v)
{
    if (lh::isNumberType(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

double val(const QString& text) { return lh::Val(text); }

int roundLong(double d)
{
    const double r = lh::RoundHalfEven(d);
    // A NaN fails both comparisons and is reported as an overflow, like any value outside the
    // 32-bit range.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw lh::Error::overflow();
    return int(r);
}

bool toDate(const QVariant& v, QDateTime* out)
{
    if (v.typeId() == QMetaType::QDateTime) {
        *out = v.toDateTime();
        return out->isValid();
    }
    if (v.typeId() == QMetaType::QDate) {
        *out = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        return out->isValid();
    }
    // For any type other than a date, a date and time or a string, the result is false and *out is
    // left untouched.
    if (v.typeId() != QMetaType::QString)
        return false;
    const auto d = lh::ParseDate(v.toString());
    if (!d)
        return false;
    *out = *d;
    return true;
}

} // namespace gw

#include "platform/ui/olecolor.h"

namespace gw {

void setBoxColours(QWidget* box, quint32 fore, quint32 back)
{
    const QColor f = lh::oleColorToQColor(fore);
    const QColor b = lh::oleColorToQColor(back);
    QPalette p = box->palette();
    p.setColor(QPalette::Text, f);
    p.setColor(QPalette::Base, b);
    box->setPalette(p);
    // The palette sets the colours, and the style sheet repeats them with a 1 px grey border. The
    // sheet's rule matches QLineEdit widgets only.
    box->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #a0a0a0; color: %1; background-color: %2; }")
                           .arg(f.name(), b.name()));
}

} // namespace gw

namespace gw {

void sendTab(bool back)
{
    QWidget* w = QApplication::focusWidget();
    // With no focused widget, nothing is sent.
    if (!w)
        return;
    // The event is posted rather than sent, so the Tab is handled after the current event
    // finishes. Qt deletes the posted event once it is delivered.
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                                             back ? Qt::ShiftModifier : Qt::NoModifier));
}

} // namespace gw
