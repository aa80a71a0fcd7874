#pragma once
// The editors made of a read-only text box (Text1) with a browse button
// (btnBrowse) at its right end: the file, folder and memo rows. They share
// the two controls and their layout, the focus (HasFocus from the box and
// from the button), the button's dialog, the change report of the box and
// the box's colour and font.
//
// The button opens the row's dialog (browse()) when it is clicked and when
// it gets the focus by Tab or Shift+Tab; the mouse opens it through the
// click. Window re-activation (a dialog closing) opens nothing, and the
// focus stays on the button afterwards, so the next Tab moves on.

#include "controls/gridwell/editors/kofieldeditor.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;

class koBrowseFieldEditor : public koFieldEditor {
    Q_OBJECT
public:
    QLineEdit* textBox() const { return text1_; }
    QPushButton* browseButton() const { return btnBrowse_; }

    // Stored; the box and the button follow.
    void setEnabled(bool on) override;
    // The box's text colour and font.
    lh::OleColor ForeColor() const override { return textColor_; }
    void setForeColor(lh::OleColor c) override;
    QFont Font() const override;
    void setFont(const QFont& f) override;

    // The dialog's title for the selectors; the memo editor only keeps it.
    QString Title() const { return title_; }
    void setTitle(const QString& t);

    // Focuses the box, unless the focus is inside the editor already.
    void SetFocus() override;

signals:
    // A character typed in the box, passed on (the file and memo editors;
    // the folder editor passes nothing on). A handler that sets KeyAscii to
    // 0 swallows the key.
    void KeyPress(int& keyAscii);

protected:
    // buttonCaption: the button's text ("..."), empty for a picture button.
    koBrowseFieldEditor(const char* className, const QString& buttonCaption, QWidget* parent);

    // Runs the row's dialog. Failures are reported under btnBrowse_Click.
    virtual void browse() = 0;
    // Puts the value into the box after its width or font changed (the
    // selectors shorten their path to the box); nothing by default.
    virtual void showText() {}
    // After a new value: shows it and marks "Value" changed. When the value
    // differs but the box shows the same text (two paths that shorten
    // alike), Change is raised all the same.
    void showNewValue(bool differs);

    // Writes the keys the file and memo editors share, in their order:
    // "BackColor" (the surface), "ForeColor", "Enabled" (stored, with its
    // default), "Font", "BackStyle", "BorderStyle" and "Value" (the box's
    // shown text).
    void writeSurfaceAndBox(koPropertyBag& bag, bool enabledDefault) const;

    // Text1: left 0, top 15, W - (button + 20) wide, H - 15 high; the button
    // at the right end, 255 twips square. Then showText().
    void layoutInner() override;
    // Raises KeyPress for the character of a key press in the box (with
    // printableOnly, none below a blank); true when the host swallowed it.
    bool passKeyPress(const QKeyEvent* ke, bool printableOnly);
    // The box's focus arrival raises HasFocus.
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* text1_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    lh::OleColor textColor_ = lh::kSysWindowText;
    QString title_;
};
