#pragma once
// koLabel: a caption label that paints itself. It fills its area with its
// back colour and draws its caption on one line, aligned left, right or
// centred and top, middle or bottom, in its font and fore colour.
//
// Changes do not paint at once: they arm a 10 ms one-shot timer whose tick
// draws, so a burst of changes costs one draw. DrawCaption() draws at once.
// The drawing goes onto the label's surface (an image kept between draws),
// which the widget shows inside its border.
//
// Unexpected errors go to the library's own BrennaFunctions::DisplayError.

#include "platform/ui/propertybag.h"

#include <QFrame>
#include <QImage>
#include <QTimer>
#include <functional>

class koLabel : public QFrame {
    Q_OBJECT
    // Reached by name from the property page.
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(qint32 HorzAlignment READ HorzAlignment WRITE SetHorzAlignment)
    Q_PROPERTY(int VertAlignment READ VertAlignment WRITE SetVertAlignment)
public:
    // Horizontal alignment: the toolkit's text alignment values.
    enum { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };
    enum VertAlignmentEnum { VA_Top = 0, VA_Middle = 1, VA_Bottom = 2 };
    enum BorderStyleEnum { No_Border = 0, Single_Border = 1 };
    enum AppearanceStyle { StyleFlat = 0, Style3D = 1 };
    // The text-drawing flags of the caption's position.
    enum : quint32 { DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_SINGLELINE = 0x20 };

    static constexpr int RedrawIntervalMs = 10;

    explicit koLabel(QWidget* parent = nullptr);
    ~koLabel() override;

    // Only stored: it changes neither the drawing nor the events.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    QFont Font() const;
    void SetFont(const QFont& f);
    void Refresh() {}
    qint32 HorzAlignment() const;
    void SetHorzAlignment(qint32 v);
    int VertAlignment() const;
    void SetVertAlignment(int v);
    void DrawCaption();
    QString Caption() const;
    void SetCaption(const QString& text);
    // Colour values as set (see translatecolor.h).
    quint32 BackColor() const;
    void SetBackColor(quint32 colour);
    quint32 ForeColor() const;
    void SetForeColor(quint32 colour);
    // Kept by the border itself; a value that is no 16-bit number or that
    // the border does not know is reported and the border stays as it was.
    int BorderStyle() const;
    void SetBorderStyle(qint64 v);
    int Appearance() const;
    void SetAppearance(qint64 v);

    // The host's property-bag protocol. A new label takes its objectName as
    // caption and the host's font.
    void InitProperties();
    void ReadProperties(const lh::PropertyBag& bag);
    void WriteProperties(lh::PropertyBag& bag) const;

    // The drawing state between draws.
    quint32 DrawTextFlags() const { return flags_; }
    QRect DrawRect() const { return rect_; }
    bool RedrawArmed() const { return tmrRedraw_.isActive(); }
    int DrawCount() const { return draws_; }
    QImage Surface() const { return surface_; }

    QSize sizeHint() const override;

signals:
    void Click();
    void DblClick();
    // A stored property changed: the host must save the label again.
    void PropertyChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void armRedraw();
    void CalcCaptionPosition();
    void tmrRedraw_Timer();
    void drawNow();
    void applySurfaceColours();
    void ensureSurface();
    static void setSurfaceBorder(QFrame* f, int border, int appearance);
    // Runs a procedure under the label's error trap.
    bool trap(const QString& location, const std::function<void()>& body) const;
    static QString propertyPlace(const char* name);
    static QString subPlace(const char* name);

    QString caption_;
    bool enabled_ = false;
    qint32 horz_ = 0;
    int vert_ = 0;
    quint32 backColor_ = 0x8000000F;
    quint32 foreColor_ = 0x80000012;
    int border_ = 0;
    int appearance_ = 1;
    quint32 flags_ = DT_SINGLELINE;
    QRect rect_;        // left, top always 0; right, bottom of the last draw
    QImage surface_;
    QTimer tmrRedraw_;
    int draws_ = 0;
    bool attempted_ = false; // a draw has run, sited or not
    bool painting_ = false;
};
