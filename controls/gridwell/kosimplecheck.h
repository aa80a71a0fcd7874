#pragma once
// The check-box editor of check-box rows: one small box centred in the
// editor's area. A click anywhere on the area toggles it, Up and Down move
// to the previous or next row, and the editor reports when it takes the
// focus. Value: 0 cleared, 1 ticked, 2 greyed.

#include "platform/ui/olecolor.h"

#include <QWidget>

class QCheckBox;
class koPropertyBag;

class koSimpleCheck : public QWidget {
    Q_OBJECT
public:
    explicit koSimpleCheck(QWidget* parent = nullptr);

    int Value() const;
    // Sets the box's state; a change of state raises Click.
    void setValue(int v);

    // Get: the flag last given. Set: also enables or disables the box and
    // the area's toggle (a new editor works although the flag reads false).
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);

    lh::OleColor BackColor() const { return backColor_; }
    void setBackColor(lh::OleColor c);
    lh::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(lh::OleColor c);
    // Kept and persisted only. Hides QWidget::setFont: it also reports the
    // change to the container.
    QFont Font() const { return font(); }
    void setFont(const QFont& f);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s);
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s);

    // The site, in twips: the widget holding the editor and the editor's
    // place in it. A width that cannot be set is ignored.
    QWidget* Container() const { return parentWidget(); }
    void setContainer(QWidget* container);
    double Top() const;
    void setTop(double twips);
    double Left() const;
    void setLeft(double twips);
    double Height() const;
    void setHeight(double twips);
    double Width() const;
    void setWidth(double twips);
    bool Visible() const { return !isHidden(); }

    void Refresh() {}
    // Moves and sizes the editor, in twips; a negative size leaves it as it was.
    void Move(double left, double top, double width = -1, double height = -1);
    void SetFocus();

    QCheckBox* checkBox() const { return check1_; }

    // Designer settings kept by a host (defaults left out).
    void WriteProperties(koPropertyBag& bag) const;
    void ReadProperties(const koPropertyBag& bag);

signals:
    void Click();
    void HasFocus();
    // BackColor, ForeColor, Enabled, Font, BackStyle, BorderStyle or Value
    // was set: a container that keeps the settings saves them again.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool handleKey(QKeyEvent* e);

    QCheckBox* check1_ = nullptr;
    bool enabled_ = false;
    bool usable_ = true;
    lh::OleColor backColor_ = lh::kSysButtonFace;
    lh::OleColor foreColor_ = 0;
    int backStyle_ = 1;
    int borderStyle_ = 0;
};
