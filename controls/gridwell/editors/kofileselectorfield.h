#pragma once
// The file row's editor: a read-only path box (Text1) showing the full path
// shortened to fit, and a browse button (btnBrowse, "...") that opens the
// file-open dialog when clicked and when it gets the focus by Tab, Shift+Tab
// or the mouse. Value() is the full path, kept apart from the shown text.

#include "controls/gridwell/editors/kobrowsefieldeditor.h"

class koFileSelectorField : public koBrowseFieldEditor {
    Q_OBJECT
public:
    explicit koFileSelectorField(QWidget* parent = nullptr);

    QString Value() const override;
    void setValue(const QString& value) override;

    // The dialog's start folder and filter ("Text Files (*.txt)|*.txt",
    // description and pattern pairs joined by "|").
    QString InitDir() const { return initDir_; }
    void setInitDir(const QString& d);
    QString Filter() const { return filter_; }
    void setFilter(const QString& f);

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

    QLineEdit* pathBox() const { return text1_; }

signals:
    // Keys in the path box, passed on with their own arguments (KeyPress:
    // every character).
    void KeyDown(int& keyCode, int& shift);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showText() override;
    void browse() override;

private:
    QString fullPath_;
    QString initDir_;
    QString filter_;
};
