#pragma once
// The memo row's editor: a read-only box (Text1) that only ever shows
// "(Text)", and a button (btnBrowse) that opens the memo window over the
// sheet. The window opens when the button is clicked or gets the focus by
// Tab, Shift+Tab or the mouse, and on F4 in the box; whatever the window
// holds when it closes becomes the value. Up and Down in the box move the
// focus back and forward.

#include "controls/gridwell/editors/kobrowsefieldeditor.h"

class koMemoField : public koBrowseFieldEditor {
    Q_OBJECT
public:
    explicit koMemoField(QWidget* parent = nullptr);

    // The memo text (never shown in the row).
    QString Value() const override { return memo_; }
    void setValue(const QString& value) override;

    // The field's name, for the memo window's title "Field: " + name.
    QString FieldName() const { return fieldName_; }
    void setFieldName(const QString& name) { fieldName_ = name; }

    void WriteProperties(koPropertyBag& bag) const override;
    void ReadProperties(const koPropertyBag& bag) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Opens the memo window.
    void browse() override;

private:
    QString memo_;
    QString fieldName_;
};
