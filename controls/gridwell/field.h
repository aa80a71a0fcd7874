#pragma once
// One typed row of the property sheet: a read-only name box and an editor
// that suits the row's type. The field keeps the row's state, writes it into
// the row's controls, and turns every edit into its own Changed signal
// followed by the sheet's Changed signal. Fields are made only by
// Fields::Add.

#include "controls/gridwell/dropdownvalues.h"
#include "controls/gridwell/fieldtypes.h"
#include "platform/ui/olecolor.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <memory>

class QLineEdit;
class QDateEdit;
class QWidget;
class Fields;
class koSimpleCheck;
namespace gw {
class RowSheet;
}

class Field : public QObject {
    Q_OBJECT
public:
    ~Field() override;

    QString Description() const { return description_; }
    void setDescription(const QString& d);
    // The selector's starting folder (file and folder rows; others read empty).
    QString InitDir() const;
    void setInitDir(const QString& dir);
    // Limits of date and slider rows (always stored).
    QVariant Min() const { return min_; }
    void setMin(const QVariant& v);
    QVariant Max() const { return max_; }
    void setMax(const QVariant& v);
    void SetFocus();
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    ::DropDownValues& DropDownValues() { return *ddv_; }
    QString Name() const { return name_; }
    void setName(const QString& name);
    bool Visible() const { return visible_; }
    void setVisible(bool on);
    // The value: what was written last or what the editor reported last.
    // A combo row reads its editor (see DropDownValues::UseComboItemData).
    QVariant Value() const;
    void setValue(const QVariant& v);
    // Stores an object as the value; no control is touched.
    void setValueObject(QObject* o);
    lFieldTypes FieldType() const { return type_; }
    // Set once: builds the row. A second setting is refused with a message.
    void setFieldType(int type);
    // Longest text a clerk may type or paste into a text row (0: any);
    // a value written by code is never cut.
    int Size() const { return size_; }
    void setSize(int size);
    QString Title() const;
    void setTitle(const QString& title);
    // The file selector's filter; other rows read empty and ignore a write.
    QString Filter() const;
    void setFilter(const QString& filter);
    lh::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(lh::OleColor c);
    lh::OleColor BackColor() const { return backColor_; }
    void setBackColor(lh::OleColor c);

    // ---- the library's own use -------------------------------------------
    QLineEdit* FieldNameControl() const;
    QLineEdit* ValueTextBox() const;
    QLineEdit* ValueNumeric() const;
    koSimpleCheck* ValueCheckBox() const;
    QDateEdit* ValueDate() const;
    // The editor widget of the row's type, or null.
    QWidget* EditorWidget() const;
    // The sheet the row stands on (null once it is taken off).
    gw::RowSheet* Sheet() const { return sheet_; }
    void setSheet(gw::RowSheet* sheet) { sheet_ = sheet; }
    void setFieldFont(const QFont& f);
    // Lets go of the editor: its events no longer reach the field.
    void Kill();
    // Deletes the row's controls (name box and editor).
    void destroyControls();

signals:
    void Changed(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class Fields;
    Field();

    // The sheet; raises "object not set" without one.
    gw::RowSheet& sheet() const;
    void editorChanged(const QVariant& newValue, const char* handler);
    void focusRoutine();
    void writeToEditor();
    void bindEditor(QWidget* w);

    QString name_;
    int size_ = 0;
    lFieldTypes type_ = ftNone;
    QVariant value_;
    QPointer<QObject> valueObject_;
    std::unique_ptr<::DropDownValues> ddv_;
    QVariant min_ = 0;
    QVariant max_ = 100;
    gw::RowSheet* sheet_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    QString description_;
    lh::OleColor backColor_ = 0xFFFFFF;
    lh::OleColor foreColor_ = 0;

    QPointer<QLineEdit> m_FieldNameControl;
    QPointer<QLineEdit> m_ValueTextBox;
    QPointer<QLineEdit> m_ValueNumeric;
    QPointer<koSimpleCheck> m_ValueCheckBox;
    QPointer<QDateEdit> m_ValueDate;
    QPointer<QWidget> m_Editor; // combo, slider, file, folder or memo editor
    QPointer<QWidget> killedEditor_; // kept after Kill so the row can go
    bool inFocusRoutine_ = false;
};
