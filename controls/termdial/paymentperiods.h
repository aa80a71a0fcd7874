#pragma once
// PaymentPeriods: the entry control for the three payment windows a batch of
// tax bills shares (discount, face and penalty), each a start and an end
// date. The import and street-light forms host it and copy the six dates into
// a PaymentPeriods row. Their accepting buttons are never greyed for the
// dates: at the press they ask Wrong() which box is wrong and refuse there.
//
// The control shows no message box and writes no log: its only messages are
// the line in its own status bar, Valid() and what Wrong() gives its host to
// tell the clerk.

#include "platform/ui/propertybag.h"

#include <QDate>
#include <QFont>
#include <QVariant>
#include <QWidget>
#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QStatusBar;
namespace lh {
class DateBox;
}

class PaymentPeriods : public QWidget {
    Q_OBJECT
public:
    // Box order, used everywhere: txtDates 0..5.
    enum DateIndex { DiscountStartBox, DiscountEndBox, FaceStartBox, FaceEndBox, PenaltyStartBox, PenaltyEndBox };
    static constexpr int DateCount = 6;
    static constexpr int MinimumPeriodDays = 28;
    // The date every box holds until something else is written.
    static QDate DesignDate() { return QDate(2006, 2, 1); }

    explicit PaymentPeriods(QWidget* parent = nullptr);
    ~PaymentPeriods() override;

    // Stored properties. They are kept and saved; only BackColor and Font
    // show on screen. Enabled in particular leaves the boxes and the list
    // usable.
    quint32 BackColor() const { return backColor_; }
    void SetBackColor(quint32 colour);
    qint32 ForeColor() const { return foreColor_; }
    void SetForeColor(qint32 colour);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    QFont Font() const { return font(); }
    void SetFont(const QFont& f);
    qint16 BackStyle() const { return backStyle_; }
    void SetBackStyle(qint16 v);
    qint16 BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(qint16 v);
    void Refresh() {}

    // The result of the last validation; False until one passes.
    bool Valid() const { return valid_; }
    // The validation message (panel 2 of the status bar).
    QString StatusText() const;

    // What stands in the way of the six dates as they are now, naming the
    // box for the host's refusal ("Discount End takes a date (mm/dd/yyyy).",
    // "Face Start is before Discount Start."). EveryDate: the first box that
    // holds no date (an empty box, or what the clerk typed that is none).
    // ValidPeriods: that, else what the validation finds, at the later box
    // of two dates out of order, or the end of a period shorter than
    // MinimumPeriodDays. Nothing when they pass.
    enum Check { EveryDate, ValidPeriods };
    struct WrongBox {
        int index; // the box, DiscountStartBox..PenaltyEndBox
        QString text;
    };
    std::optional<WrongBox> Wrong(Check check = ValidPeriods) const;
    // The box's name: its column's caption and its row's ("Discount Start").
    static QString BoxCaption(int index);

    // The six dates: a QDate, or Null while the box holds no date. A Let
    // takes what the box takes (DateBox::SetValue) and throws what it refuses.
    QVariant DiscountStart() const { return Date(DiscountStartBox); }
    QVariant DiscountEnd() const { return Date(DiscountEndBox); }
    QVariant FaceStart() const { return Date(FaceStartBox); }
    QVariant FaceEnd() const { return Date(FaceEndBox); }
    QVariant PenaltyStart() const { return Date(PenaltyStartBox); }
    QVariant PenaltyEnd() const { return Date(PenaltyEndBox); }
    void SetDiscountStart(const QVariant& v) { SetDate(DiscountStartBox, v); }
    void SetDiscountEnd(const QVariant& v) { SetDate(DiscountEndBox, v); }
    void SetFaceStart(const QVariant& v) { SetDate(FaceStartBox, v); }
    void SetFaceEnd(const QVariant& v) { SetDate(FaceEndBox, v); }
    void SetPenaltyStart(const QVariant& v) { SetDate(PenaltyStartBox, v); }
    void SetPenaltyEnd(const QVariant& v) { SetDate(PenaltyEndBox, v); }
    QVariant Date(int index) const;
    void SetDate(int index, const QVariant& v);
    static QString DatePropertyName(int index);

    // The quick-entry preset selected (-1: none; the presets are in
    // quickentry.h). Setting 0..2 fills the six dates for the current year; -1 clears the selection and keeps the
    // dates; anything else is refused (lh::Error 380) and nothing changes.
    int QuickEntryID() const;
    void SetQuickEntryID(int index);

    // The host's property-bag protocol. The ambient font is the host's.
    void InitProperties();
    void ReadProperties(const lh::PropertyBag& bag);
    void WriteProperties(lh::PropertyBag& bag) const;

    lh::DateBox* box(int index) const { return boxes_.at(index); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Raised after a change of a date box when all six boxes hold dates,
    // and whenever Valid() changes (then an empty box comes as a null QDate).
    void Change(QDate DiscountStart, QDate DiscountEnd, QDate FaceStart, QDate FaceEnd,
                QDate PenaltyStart, QDate PenaltyEnd);
    // A stored property changed: the host must save the control again.
    void PropertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void onBoxChanged();
    void ValidatePeriods();
    std::array<QDate, DateCount> dates() const;
    void validateAndNotify(bool boxChanged);
    void cboQuickEntry_Click();
    void selectQuickEntry(int index);
    QFont ambientFont() const;
    void applyBackColor();

    std::array<lh::DateBox*, DateCount> boxes_{};
    QComboBox* cboQuickEntry_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QLabel* panel1_ = nullptr;
    QLabel* panel2_ = nullptr;

    quint32 backColor_ = 0x8000000F;
    qint32 foreColor_ = 0;
    bool enabled_ = false;
    qint16 backStyle_ = 0;
    qint16 borderStyle_ = 0;
    bool valid_ = false;
};
