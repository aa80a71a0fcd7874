#pragma once
// Input controls of the record screens and their dialogs, made to be bound
// to a data source's fields (KonBoundFields binds a widget through its user
// property):
//
//   FormattedBox   a text box for text, numbers or dates with a display
//                  format (without the focus) and an edit format (with
//                  it), e.g. a book number "####0;;" / "###0", a date
//                  lh::formats::DateWithWeekday / Date ("Thu 03/05/2026" /
//                  "03/05/2026", a date box's own). Its Value is the number
//                  or date (Null while empty); text that is not a number or
//                  a date is kept as typed and makes Valid() false. A date
//                  box takes dates as every date box does (lh::TakeDates):
//                  through the mask "mm/dd/yyyy" while it has the focus,
//                  eight plain digits a date, a key that cannot belong to a
//                  date refused, a click that gives it the focus selecting
//                  it as Tab does.
//   DataCombo      a drop-down list filled from a data source: it shows one
//                  field of each row (ListField) and stores another
//                  (BoundColumn, the row's ID). Its BoundValue is the
//                  stored value.
//   MemoBox        a text box of several lines whose Value keeps the
//                  database's line breaks (carriage return and line feed).
//   SetFocusColors a text box turns yellow with the focus and back to its
//                  own colour (white) without it.
//
//   auto* book = new FormattedBox(FormattedBox::Number, body);
//   book->SetFormats("####0;;", "###0");
//   KonBoundFields::of(daoMain)->bind(book, "Book");

#include "platform/ui/entryboxes.h"

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>

namespace lh::db {
class DataSource;
}

// The focus colours: &H0000FFFF (yellow) with the focus, `blurred` without.
void SetFocusColors(QWidget* box, const QColor& blurred = QColor(255, 255, 255));
QColor FocusedColor();

class FormattedBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue USER true)
public:
    enum Kind { Text, Number, Date };

    explicit FormattedBox(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // The runtime's format strings (platform/runtime/format.h).
    void SetFormats(const QString& display, const QString& edit);
    QString DisplayFormat() const { return display_; }
    QString EditFormat() const { return edit_; }

    // Text: the text. Number: a double (a whole number as qlonglong), Null
    // when empty. Date: a naive QDateTime, Null when empty. What the clerk
    // typed that is none of these stays as the typed text.
    QVariant Value() const { return value_; }
    // Takes numbers, dates, text that reads as one, and Null/Empty/"".
    void SetValue(const QVariant& value);
    // False while the box holds text that is not a number (Number) or a
    // date (Date).
    bool Valid() const;
    bool IsEmpty() const;
    // What the clerk is told while the box is not Valid(), naming it by its
    // caption, in the words of the record screens' Save: "Posted Date takes
    // a date (mm/dd/yyyy).", "Cash Amount takes an amount of dollars and
    // cents." (a money box: its edit format has the dollar sign), "Book
    // takes a number.".
    QString NotTakenText(const QString& caption) const;

signals:
    // The value changed, typed or set by code.
    void Changed();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showValue();
    void typed(const QString& text);
    // Says what the box takes (lh::TakesEntry): a date, an amount (its edit
    // format has the dollar sign) or a number.
    void markEntry();
    QVariant parse(const QString& text) const;

    Kind kind_;
    QString display_;
    QString edit_;
    QVariant value_;
    bool showing_ = false;
};

// An accepting press refused over one box (platform/ui/entryboxes.h).
using lh::RefuseAtBox;

class DataCombo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QVariant BoundValue READ BoundValue WRITE SetBoundValue USER true)
public:
    explicit DataCombo(QWidget* parent = nullptr);

    // The rows: one item per row of the source, refilled whenever the
    // source is refreshed.
    void SetRowSource(lh::db::DataSource* source, const QString& listField, const QString& boundColumn);
    void Refill();

    // The stored value of the chosen row; a value set that no row holds is
    // kept (and shown as no choice) until the clerk picks a row.
    QVariant BoundValue() const { return value_; }
    void SetBoundValue(const QVariant& value);

private:
    void showValue();

    QPointer<lh::db::DataSource> source_;
    QString listField_;
    QString boundColumn_;
    QVariant value_;
    bool filling_ = false;
};

class MemoBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE SetValue USER true)
public:
    explicit MemoBox(QWidget* parent = nullptr);

    // The text with CR LF between lines (as stored); Null shows empty.
    QString Value() const;
    void SetValue(const QString& text);
};
