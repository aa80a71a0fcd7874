#pragma once
// The slider row's editor: a number box (txtNum) on the left and a slider
// (Slider1) filling the rest; both show the same whole number. The clerk
// drags the slider, types digits, or presses "+" and "-" in the box; Up in
// the box moves the focus back out of the row, Down moves it past the row.

#include "controls/gridwell/editors/kofieldeditor.h"

class QLineEdit;
class QSlider;

class koSliderValue : public koFieldEditor {
    Q_OBJECT
public:
    explicit koSliderValue(QWidget* parent = nullptr);

    // Value as the field passes it: the text's leading number as a whole
    // number ("12abc" gives 12, "x" gives 0).
    QString Value() const override;
    void setValue(const QString& value) override;
    int IntValue() const { return value_; }
    void setIntValue(int v);

    int Max() const;
    void setMax(int v);
    // When the maximum is not above the new minimum it becomes minimum + 1.
    int Min() const;
    void setMin(int v);

    void setEnabled(bool on) override;
    QFont Font() const override;
    void setFont(const QFont& f) override;
    lh::OleColor BackColor() const override { return backColor_; }
    void setBackColor(lh::OleColor c) override;
    int BackStyle() const override { return backStyle_; }
    void setBackStyle(int s) override;
    int BorderStyle() const override { return borderStyle_; }
    void setBorderStyle(int s) override;

    void SetFocus() override;

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

    QLineEdit* numberBox() const { return txtNum_; }
    QSlider* slider() const { return slider1_; }

signals:
    // The slider was dragged; comes right after a Change for the same position.
    void Scroll();
    // The slider was clicked.
    void Click();

protected:
    void layoutInner() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Slider1_Change(int position);
    void Slider1_Scroll(int position);
    void txtNum_Change();
    bool txtNum_KeyPress(class QKeyEvent* e);
    bool txtNum_KeyDown(class QKeyEvent* e);

    QLineEdit* txtNum_ = nullptr;
    QSlider* slider1_ = nullptr;
    QPointer<QWidget> remembered_;
    int value_ = 0;
    lh::OleColor backColor_ = 0;
    int backStyle_ = 0;
    int borderStyle_ = 0;
};
