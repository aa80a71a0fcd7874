#pragma once
// koLabelPP: the property page of the caption label. It edits Caption,
// HorzAlignment and VertAlignment of the first selected control, reached by
// property name, so any object with properties of those names will do.
//
// The horizontal options read Left, Center, Right; the label's values are
// 0 left, 1 right, 2 centred, so option 1 stands for 2 and option 2 for 1.

#include <QList>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class koLabelPP : public QWidget {
    Q_OBJECT
public:
    explicit koLabelPP(QWidget* parent = nullptr);
    ~koLabelPP() override;

    // The tab caption: "koLabel".
    QString Caption() const { return windowTitle(); }

    // The controls the sheet has selected; the page shows the first.
    void SetSelectedControls(const QList<QObject*>& controls);
    QList<QObject*> SelectedControls() const;

    // The sheet's two requests. A property that cannot be read or written
    // throws lh::Error 438; what was written before stays.
    void SelectionChanged();
    void ApplyChanges();

    // Set by every edit of the text box and click on an option, so the
    // sheet offers Apply; cleared by the two requests.
    bool Changed() const { return changed_; }
    void SetChanged(bool on);

    // The HorzAlignment value of horizontal option i, and back (-1: none).
    static int HorzValueOfOption(int option);
    static int HorzOptionOfValue(int value);

signals:
    void ChangedChanged(bool changed);

private:
    QObject* first() const;

    QLineEdit* txtCaption_ = nullptr;
    QRadioButton* optH_[3] = {};
    QRadioButton* optV_[3] = {};
    QButtonGroup* groupH_ = nullptr;
    QButtonGroup* groupV_ = nullptr;
    QList<QPointer<QObject>> selected_;
    bool changed_ = false;
};
