#pragma once
// The folder row's editor: a read-only path box (Text1) showing the folder
// shortened to fit, and a browse button (btnBrowse, "...") that opens the
// folder browser when clicked and when it gets the focus by Tab, Shift+Tab
// or the mouse. The browser starts in the shown folder when it exists,
// otherwise in InitDir.

#include "controls/gridwell/editors/kobrowsefieldeditor.h"

class koFolderSelectorField : public koBrowseFieldEditor {
    Q_OBJECT
public:
    explicit koFolderSelectorField(QWidget* parent = nullptr);

    QString Value() const override { return value_; }
    void setValue(const QString& value) override;

    QString InitDir() const { return initDir_; }
    void setInitDir(const QString& d);

    // Enabled is the surface's; colours, border and font the path box's;
    // BackStyle is only kept.
    bool Enabled() const override;
    void setEnabled(bool on) override;
    lh::OleColor BackColor() const override;
    void setBackColor(lh::OleColor c) override;
    int BackStyle() const override { return backStyle_; }
    void setBackStyle(int s) override;
    int BorderStyle() const override;
    void setBorderStyle(int s) override;

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

    QLineEdit* pathBox() const { return text1_; }

protected:
    void showText() override;
    void browse() override;

private:
    QString value_;
    QString tag_; // the path the box shows, shortened
    QString initDir_;
    lh::OleColor boxBackColor_ = lh::kSysWindow;
    int backStyle_ = 0;
};
