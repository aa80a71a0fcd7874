#pragma once
// MoneyBox: a number box for an amount of money. Without the focus it shows
// its value in its display format (four sections: positive, negative, zero,
// empty); with the focus it is edited in its edit format ("$ ###,##0.00").
// Its value is an amount or empty (an empty box). A box that gets the focus
// turns yellow and turns white again when it loses it.
//
//   MoneyBox cash;                                   // "$ ###,##0.00;($ ###,##0.00);$ 0.00;$ 0.00"
//   cash.setValue(lh::Currency::fromWhole(8));       // shows "$ 8.00"
//   std::optional<lh::Currency> v = cash.value();    // nullopt while empty
//
// What the clerk types is read as an amount as it is typed ("8", "$ 1,234.50",
// "(3.25)"); an amount beyond the range of money reads as one too large to
// take (lh::EnteredMoney). Text that is not an amount ("48x0") is kept and
// shown as typed, the box's value empty meanwhile: it never becomes an
// amount of its own, and the accepting press names the box
// (lh::EntryTaken: "Cash Amount takes an amount of dollars and cents.").
// With setRefuseMinus the box refuses a typed "-".

#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"

#include <QLineEdit>
#include <optional>

// Makes a text box turn yellow while it has the focus and white again when
// it loses it, as every text and number box of the posting screens does.
void ColourOnFocus(QWidget* box);

class MoneyBox : public QLineEdit {
    Q_OBJECT
public:
    static QString StandardFormat() { return lh::formats::Money; }
    static QString StandardEditFormat() { return lh::formats::MoneyEdit; }

    explicit MoneyBox(QWidget* parent = nullptr);

    std::optional<lh::Currency> value() const { return value_; }
    // False while the box holds typed text that is no amount.
    bool readable() const { return unread_.isEmpty(); }
    // Sets the value and shows it; raises no valueEdited.
    void setValue(std::optional<lh::Currency> value);
    // Shows no figure at all (never the format's $ 0.00): a figure worked
    // out of a box that holds text that is no amount cannot be known.
    void setNoFigure();
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return displayFormat_; }
    void setEditFormat(const QString& format);
    void setRefuseMinus(bool on) { refuseMinus_ = on; }
    // Taking the focus, however it comes, the box selects what it holds.
    void setSelectOnFocus(bool on) { selectOnFocus_ = on; }

    // As wide as the widest amount either format shows: the largest a clerk
    // can enter, of either sign.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The clerk changed the value (typing).
    void valueEdited();
    void gotFocus();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showValue();

    std::optional<lh::Currency> value_;
    QString unread_; // typed text that is no amount, shown as typed
    bool noFigure_ = false;
    QString displayFormat_ = StandardFormat();
    QString editFormat_ = StandardEditFormat();
    bool editing_ = false;
    bool refuseMinus_ = false;
    bool selectOnFocus_ = false;
};
