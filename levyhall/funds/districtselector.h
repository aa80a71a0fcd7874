#pragma once
// ucDistrictSelector: picks the tax districts a screen works on, either all
// of them or one or more of the districts of the site configuration. Folded
// it is one line (a caption and a "..." button); unfolded it shows a
// check-box list headed by "All Districts".
//
// SelectedItems is "ALL" or the ticked districts' numbers as whole numbers
// in list order, joined by "," ("1,5"). It is empty until the host assigns
// one; the host saves and restores it itself. Change is raised when the
// clerk folds the list and the selection differs from what it was when the
// list was unfolded.

#include "platform/ui/propertybag.h"

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class cDistricts;

class ucDistrictSelector : public QWidget {
    Q_OBJECT
public:
    // Design size of the control, in twips; folded it is one caption line.
    static constexpr int kWidthTwips = 2160;
    static constexpr int kUnfoldedHeightTwips = 3600;
    static constexpr int kFoldedHeightTwips = 315;

    explicit ucDistrictSelector(QWidget* parent = nullptr);

    QListWidget* ListBox() const { return List1_; }

    QString Caption() const;
    void SetCaption(const QString& value);

    // 0 folded, 1 unfolded; any other value is only stored.
    int ViewState() const { return viewState_; }
    void SetViewState(int value);

    QString SelectedItems() const { return selection_; }
    // Trims the text. "ALL" (any case) ticks "All Districts"; otherwise every
    // district whose number matches one of the comma-separated values is
    // ticked and the others are not. Values matching no district are
    // ignored and the text is kept as assigned.
    void SetSelectedItems(const QString& value);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);

    // Whether the control runs in a program (true, the default) or sits in a
    // form designer; only at run time does reading the properties fill the
    // list.
    void SetUserMode(bool value) { userMode_ = value; }

    // The host's property-bag protocol: "Caption" (default "Mixed"),
    // "ViewState" (0) and "Enabled" (True).
    void InitProperties();
    void ReadProperties(const lh::PropertyBag& bag);
    void WriteProperties(lh::PropertyBag& bag) const;

    // Refills the list from these districts: "All Districts" (item data -1),
    // then one "NN - Name" line per district in order, its item data the
    // district number as a whole number. ReadProperties fills it from the
    // site configuration. Nothing is ticked afterwards.
    void FillList(const cDistricts* districts);

    // The item data a configured district number gives ("05" and "5" give 5;
    // a number that does not read as one gives its leading number, 0 at worst).
    static int DistrictValue(const QString& number);
    // The list line of a district: its number formatted "00", " - ", its name.
    static QString DistrictLine(const QString& number, const QString& name);

signals:
    void Change();
    // A stored property changed: the host must save the control again.
    void PropertyChanged(const QString& name);

private:
    void btnBuild_Click();
    void List1_ItemCheck(QListWidgetItem* item);
    void setChecked(int row, bool checked);
    bool isChecked(int row) const;
    QString rebuildSelection() const;

    QLabel* lblCaption_ = nullptr;
    QPushButton* btnBuild_ = nullptr;
    QListWidget* List1_ = nullptr;

    QString selection_;          // SelectedItems
    QString selectionOnUnfold_;  // SelectedItems when the list was last unfolded
    int viewState_ = 0;
    bool suspended_ = false;     // true while the control ticks items itself
    bool userMode_ = true;
};
