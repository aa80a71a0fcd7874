#pragma once
// koPropertyControl: the property sheet. A two-column list of named, typed
// rows (text, number, check box, combo, date, slider, file, folder, memo),
// filled through Fields(), from definition text or a definition file, or
// from the settings store. Every edit reaches the host twice: the field's
// own Changed, then the sheet's Changed with the field.
//
// Lengths are in twips (15 to a pixel). A vertical scroll bar moves the rows
// by whole rows when they do not fit.

// The rows stand below the sheet: they reach it through gw::RowSheet only.
#ifdef LH_GRIDWELL_ROWS
#error "the rows of the property sheet (gridwell_rows) include nothing of the sheet's own"
#endif

#include "controls/gridwell/fields.h"
#include "controls/gridwell/rowsheet.h"
#include "platform/settings/settings.h"
#include "platform/ui/olecolor.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace gw { struct DefState; }
class koPropertyBag;
class QFrame;
class QScrollBar;
class QLabel;

class koPropertyControl : public QWidget, public gw::RowSheet {
    Q_OBJECT
public:
    explicit koPropertyControl(QWidget* parent = nullptr);
    ~koPropertyControl() override;

    // Free for hosts; the sheet never reads it.
    QString AppPath;

    // Gives the focus to the first row's editor.
    void SetFocus();
    // A label (anything with a "text" property) that shows the focused
    // row's description.
    QObject* DescriptionLabel() const override { return descriptionLabel_; }
    void setDescriptionLabel(QObject* label) { descriptionLabel_ = label; }
    // Number of rows scrolled out at the top; writing it moves the rows
    // (the scroll bar stays where it is).
    int FirstRow() const { return firstRow_; }
    void setFirstRow(int row);
    ::Fields& Fields();

    lh::OleColor BackColor() const { return backColor_; }
    void setBackColor(lh::OleColor c);
    lh::OleColor ForeColor() const { return foreColor_; }
    void setForeColor(lh::OleColor c) { foreColor_ = c; emit PropertyChanged(QStringLiteral("ForeColor")); }
    // Kept only: the rows stay usable either way.
    bool Enabled() const { return enabledFlag_; }
    void setEnabled(bool on) { enabledFlag_ = on; emit PropertyChanged(QStringLiteral("Enabled")); }
    // The font of the sheet and of every row's editor.
    void setSheetFont(const QFont& f);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s) { backStyle_ = s; emit PropertyChanged(QStringLiteral("BackStyle")); }
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s) { borderStyle_ = s; emit PropertyChanged(QStringLiteral("BorderStyle")); }
    // Without redraw: the scroll range only; with it: a full layout.
    void Refresh(bool redraw = false);
    double FieldNameWidth() const { return nameWidth_; }
    // Ignored when the name column would leave no room for the scroll bar.
    void setFieldNameWidth(double w);
    double RowHeight() const { return rowHeight_; }
    // Kept for the next full layout; 15 twips or less is refused (reported).
    void setRowHeight(double h);
    // The name column as wide as the widest name × 1.2, then a full layout.
    void AutoSizeFieldNameWidths();
    // Definition text and files.
    Field* AddFieldByDefString(const QString& defString);
    void LoadDefFile(const QString& fileName);
    void ReadDef(const QString& defString);
    // All values as one settings entry, and back, at the place the caller
    // declared, under a declared application (platform/settings/settings.h).
    void SaveValuesToRegistry(const lh::SettingsApp& app, const lh::SettingAt& place);
    void GetValuesFromRegistry(const lh::SettingsApp& app, const lh::SettingAt& place);
    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int m) { scaleMode_ = m; emit PropertyChanged(QStringLiteral("ScaleMode")); }
    QObject* Parent() const { return parent(); }
    // 0 flat, 1 three-dimensional.
    int Appearance() const { return appearance_; }
    void setAppearance(int a);
    lh::OleColor FieldNameBackColor() const override { return nameBackColor_; }
    void setFieldNameBackColor(lh::OleColor c);
    lh::OleColor FieldNameForeColor() const override { return nameForeColor_; }
    void setFieldNameForeColor(lh::OleColor c);

    // Designer settings kept by a host (keys as the properties are named; a
    // value equal to its default is left out).
    void WriteProperties(koPropertyBag& bag) const;
    void ReadProperties(const koPropertyBag& bag);

    // ---- the library's own use -------------------------------------------
    QWidget* InnerPicBox() const;
    QWidget* OuterPicBox() const;
    QScrollBar* scrollBar() const { return vscroll_; }
    // What the rows ask of their sheet (gw::RowSheet).
    void RaiseChangedEvent(Field* f) override;
    void ShowRow(QLineEdit* nameBox) override;
    void ClearSelectedRows() override;
    QFont RowFont() const override { return font(); }
    void Relayout() override { Refresh(true); }
    // Row factories: the name box, then the editor of the row's type.
    QLineEdit* AddField() override;
    QWidget* AddEditor(Field* f) override;
    QLineEdit* AddTextBox(Field* f);
    QLineEdit* AddNumeric(Field* f);
    koSimpleCheck* AddCheckBox(Field* f);
    QWidget* AddComboBox(Field* f);
    QDateEdit* AddDatePicker(Field* f);
    QWidget* AddSliderValue(Field* f);
    QWidget* AddFileSelectorField(Field* f);
    QWidget* AddFolderSelectorField(Field* f);
    QWidget* AddMemoField(Field* f);
    void CalcSlider();
    // Twips geometry of the panels.
    double outerWidth() const;
    double outerHeight() const;
    double scrollWidth() const;
    double innerTop() const { return innerTop_; }
    double innerHeight() const { return innerHeight_; }
    int laidOutRows() const { return laidOut_; }
    // Whether Changed goes out (false only while a designer shows the sheet).
    bool userMode = true;

signals:
    void Changed(Field* field);
    // A persisted property was set, so a host that keeps them saves again.
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fullLayout();
    void layoutRows();
    void placeInner();
    void scrollTo(int row);
    template <class W> W* placeEditor(W* w, Field* f, double widthAdjust, const char* proc);
    QString CleanDefString(const QString& text) const;
    void finishDefField(gw::DefState& st);
    void fillComboFromTable(Field* f, gw::DefState& st);

    std::unique_ptr<::Fields> fields_;
    QFrame* picOuter_ = nullptr;
    QWidget* picInner_ = nullptr;
    QScrollBar* vscroll_ = nullptr;
    QPointer<QObject> descriptionLabel_;
    double rowHeight_ = 315;
    double nameWidth_ = 750;
    lh::OleColor nameBackColor_ = lh::kSysWindow;
    lh::OleColor nameForeColor_ = lh::kSysWindowText;
    lh::OleColor backColor_ = lh::kSysButtonFace;
    lh::OleColor foreColor_ = 0;
    bool enabledFlag_ = false;
    int backStyle_ = 0;
    int borderStyle_ = 0;
    int scaleMode_ = 1;
    int appearance_ = 1;
    int firstRow_ = 0;
    int laidOut_ = 0;
    bool layoutFlag_ = false;
    double innerTop_ = 0;
    double innerHeight_ = 0;
    QPointer<Field> lastDefField_;
};
