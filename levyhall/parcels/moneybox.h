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
// "(3.25)"); text that is not an amount leaves the box empty, and an amount
// beyond the range of money reads as one too large to take
// (lh::EnteredMoney). With setRefuseMinus the box refuses a typed "-".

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
    // Sets the value and shows it; raises no valueEdited.
    void setValue(std::optional<lh::Currency> value);
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return displayFormat_; }
    void setEditFormat(const QString& format);
    void setRefuseMinus(bool on) { refuseMinus_ = on; }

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
    QString displayFormat_ = StandardFormat();
    QString editFormat_ = StandardEditFormat();
    bool editing_ = false;
    bool refuseMinus_ = false;
};
