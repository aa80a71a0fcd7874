#pragma once
// A date entry box whose value is a date or Null (empty or not a complete
// date). Without the focus it shows its date as "Mar 5, 2026"
// (lh::formats::ShortMonthDayYear unless set), or what the
// clerk typed that is no date as typed, without the mask's blanks ("05/1"),
// which the accepting press names (lh::TakesEntry); with the focus it is
// edited through the mask "mm/dd/yyyy". Every change of its contents is
// reported, typed or set by code.
//
// Taking the focus, by Tab or by a click anywhere in the box, it selects
// what it holds, so typing replaces it; an empty box puts the cursor at the
// first place of the mask. A key that cannot be part of a date (a letter, a
// blank) is refused and leaves the box as it was: it takes dates as every
// date box does (lh::TakeDates, platform/ui/entryboxes.h).

#include <QDate>
#include <QLineEdit>
#include <QVariant>

namespace lh {

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // A QDate, or Null while the box holds no complete date.
    QVariant Value() const;
    QDate date() const { return date_; }
    bool IsNull() const { return !date_.isValid(); }

    // Takes a QDate, a QDateTime (its date), text that reads as a date,
    // and Null, Empty or "" (empties the box). Anything else is refused
    // with a type mismatch (lh::Error 13) and the box stays as it was.
    // Reports Changed() for every write.
    void SetValue(const QVariant& value);

    // The format of the date shown without the focus (ShortMonthDayYear unless set).
    void setDisplayFormat(const QString& format);

    void SetBackColor(const QColor& c);
    QColor BackColor() const;

    // The date of the edit text "mm/dd/yyyy" as the mask leaves it (blanks
    // as '_'); an invalid QDate unless month, day and a four-digit year
    // make a real date.
    static QDate parseEditText(const QString& text);

signals:
    void Changed();
    void GotFocus();
    void LostFocus();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void onEdited();
    void showText();
    QString editText() const;

    QDate date_;
    QString displayFormat_;
    QString pending_; // what the clerk typed that is not a date, kept for the next edit
};

} // namespace lh
