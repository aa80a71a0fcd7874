#pragma once
// The memo row's editor: a read-only box (Text1) that only ever shows
// "(Text)", and a button (btnBrowse) that opens the memo window over the
// sheet. The window opens when the button is clicked or gets the focus by
// Tab, Shift+Tab or the mouse, and on F4 in the box; whatever the window
// holds when it closes becomes the value. Up and Down in the box move the
// focus back and forward.

#include "controls/gridwell/editors/kofieldeditor.h"

class QLineEdit;
class QPushButton;

class koMemoField : public koFieldEditor {
    Q_OBJECT
public:
    explicit koMemoField(QWidget* parent = nullptr);

    // The memo text (never shown in the row).
    QString Value() const override { return memo_; }
    void setValue(const QString& value) override;

    // The field's name, for the memo window's title "Field: " + name.
    QString FieldName() const { return fieldName_; }
    void setFieldName(const QString& name) { fieldName_ = name; }
    QString Title() const { return title_; }
    void setTitle(const QString& t);

    void setEnabled(bool on) override;
    lh::OleColor ForeColor() const override;
    void setForeColor(lh::OleColor c) override;
    QFont Font() const override;
    void setFont(const QFont& f) override;

    void SetFocus() override;

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

    QLineEdit* textBox() const { return text1_; }
    QPushButton* browseButton() const { return btnBrowse_; }

signals:
    // Character keys typed in the box.
    void KeyPress(int& keyAscii);

protected:
    void layoutInner() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openMemo();

    QLineEdit* text1_ = nullptr;
    QPushButton* btnBrowse_ = nullptr;
    QString memo_;
    QString fieldName_;
    QString title_;
    lh::OleColor textColor_ = lh::kSysWindowText;
};
