#pragma once
// The value editors of the property sheet (combo, slider, file, folder and
// memo rows) share one surface: this base class. The sheet creates an editor
// per row, places it in twips, forwards the row's colours, font, enabled
// state and value, and listens to Change() and HasFocus().
//
// Naming: getters carry the member's own name (Value(), ForeColor(), Top());
// setters are set + the name. setEnabled() and setFont() deliberately hide
// QWidget's: an editor's Enabled is its own stored flag (the inner controls
// follow it), and its Font belongs to the inner control, not the surface.
// Call them through koFieldEditor (or the editor class), not through QWidget.
//
// Positions and sizes are in twips (15 to a pixel, platform/ui/twips.h).
// Colours are 32-bit values 0x00BBGGRR or 0x80000000 + n for system colour n
// (platform/ui/olecolor.h).
//
// Every member catches its own failures and reports them through the
// library's error report under a location text such as
// "Property 'Value' of User Control 'koSliderValue'"; nothing is thrown to
// the caller.

#include "platform/ui/olecolor.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

// A host's store of an editor's design-time properties: keys compared without
// regard to case, a value equal to its default left out on writing, and a
// missing key read back as the default. A key written twice keeps the last
// value.
class koPropertyBag {
public:
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue = {});
    QVariant ReadProperty(const QString& name, const QVariant& defaultValue = {}) const;
    bool contains(const QString& name) const;
    QStringList keys() const; // in the order first written

private:
    int find(const QString& name) const;
    QList<QPair<QString, QVariant>> entries_;
};

class koFieldEditor : public QWidget {
    Q_OBJECT
public:
    ~koFieldEditor() override;

    // The editor's class name, as its location texts give it ("koComboField").
    QString className() const { return className_; }

    // The field's value as text (the slider: its whole number as decimal text).
    virtual QString Value() const = 0;
    virtual void setValue(const QString& value) = 0;

    virtual lh::OleColor BackColor() const;
    virtual void setBackColor(lh::OleColor c);
    virtual lh::OleColor ForeColor() const;
    virtual void setForeColor(lh::OleColor c);
    virtual bool Enabled() const;
    virtual void setEnabled(bool on);
    virtual QFont Font() const;
    virtual void setFont(const QFont& f);
    virtual int BackStyle() const;
    virtual void setBackStyle(int style);
    virtual int BorderStyle() const;
    virtual void setBorderStyle(int style);
    // 1 = twips; the selectors fit their path to the box only in twips.
    virtual int ScaleMode() const;
    virtual void setScaleMode(int mode);

    // Does nothing, on every editor.
    void Refresh() {}

    int ContainerHwnd() const { return containerHwnd_; }
    void setContainerHwnd(int h);

    // The site: the widget holding the editor, and the editor's place in it.
    QWidget* Container() const { return parentWidget(); }
    void setContainer(QWidget* container);
    double Top() const;
    void setTop(double twips);
    double Left() const;
    void setLeft(double twips);
    double Height() const;
    void setHeight(double twips);
    double Width() const;
    void setWidth(double twips); // a negative width is refused and reported
    bool Visible() const { return !isHidden(); }

    // Moves the editor (twips); width and height only change when given.
    void Move(double left, double top, std::optional<double> width = std::nullopt,
              std::optional<double> height = std::nullopt);

    // Gives the keyboard focus to the editor's inner control. When the focus
    // is already inside the editor (the clerk tabbed onto its browse button,
    // say) it stays where it is, so the next Tab moves on.
    virtual void SetFocus() = 0;

    // Design-time properties, for a container that keeps them (the sheet
    // never does: it creates every editor at run time).
    virtual void WriteProperties(koPropertyBag& bag) const = 0;
    virtual void ReadProperties(const koPropertyBag& bag) = 0;

    // The ambient font: the container's, or the application's.
    QFont ambientFont() const;

signals:
    // The shown value changed; the host reads Value().
    void Change();
    // The editor, or one of its inner controls, got the focus.
    void HasFocus();
    // A property was set (the toolkit's property-changed notification).
    void PropertyChanged(const QString& name);

protected:
    koFieldEditor(const char* className, QWidget* parent);

    // "Property 'Value' of User Control 'koSliderValue'".
    QString where(const char* kind, const char* procedure) const;
    // Reports the exception being handled; call from a catch block.
    void report(const char* kind, const char* procedure) const;
    void markChanged(const char* name);

    // True for a focus arrival that counts as entering the control: not the
    // window being activated again, nor a closing pop-up giving it back.
    static bool entersByUser(Qt::FocusReason reason);
    bool focusInside() const;

    // Places the inner controls for the editor's size; each step that fails
    // is skipped.
    virtual void layoutInner() = 0;
    void relayoutHidden();
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    static int px(double twips);
    static double tw(int pixels);

    // The surface's own stored members (editors that keep them elsewhere
    // override the accessors).
    lh::OleColor surfaceBackColor_ = lh::kSysButtonFace;
    int surfaceBackStyle_ = 1;
    int surfaceBorderStyle_ = 0;
    int scaleMode_ = 1;
    bool enabled_ = false;
    lh::OleColor foreColor_ = 0;

    void applySurfaceColor();

private:
    QString className_;
    int containerHwnd_ = 0;
};
