#pragma once
// KON: the record navigator of the record screens. It covers its host
// form's client area and drives the recordset of one data source of the host
// (DataCtl): a toolbar of thirteen record actions (First, Prev, Next, Last,
// Add, Save, Copy, Undo, Delete, Find, View, Print, Exit), the record
// position with a scroll bar, a quick find, a caption banner painted by
// cLogo and a status bar.
//
// The host takes part in each action through the signals below and answers
// by setting Reply inside its handler (connect with a direct connection):
// "NO" or "CANCEL" stops the action; after BeforeSave, "SAVED" says the host
// saved the record itself (nothing more is written, the record is saved);
// after DeleteRecord, "FORCEDELETE", "OK" or "YES" deletes without asking.
// Reply is kept in upper case.
//
//   kon->SetDataCtl(daoMain);
//   kon->SetIDField("ID"); kon->SetTableName("TaxTypes"); kon->SetCaption("Tax Types");
//   connect(kon, &KON::BeforeSave, this, [kon](const KonIdField&) { if (!valid()) kon->SetReply("NO"); });
//   kon->OpenRecordset();
//   kon->RecordSetReposition();
//
// Lengths are twips (15 to a pixel); colours are 32-bit colour values
// (platform/ui/olecolor.h). The last record viewed is kept per user in the
// setting LastViewedID, under the program's name (lh::stored::Program),
// section the host form's objectName: noted on each move and written a
// moment later, at Exit, when the host is hidden or closed, when the
// navigator goes or when the program ends (konlastviewed.h).
//
// Fields of the host bound to the data source (KonBoundFields) show the
// current record; their changes are written by Save, each only while the
// record still holds what the field was shown from (a record changed or
// deleted at another workstation is shown and told, nothing written). A
// move, Add, Find, Print, View or Exit over changes not saved asks first
// (KeepOrAsk: Yes saves, No drops, Cancel stays), as the state of the
// record shown says (KonActions::State); Undo drops them.
//
// The actions themselves (moves, the pending new record or edit, save,
// undo, delete, the automatic save and the host's replies) are KonActions
// (konactions.h); the navigator shows them and passes their events on as
// its own. Its parts and their arrangement on the host form are KonLayout
// (konlayout.h), its key shortcuts KonKeys (konkeys.h).

#include "levyhall/navigation/clogo.h"
#include "levyhall/navigation/konactions.h"
#include "levyhall/navigation/konkeys.h"
#include "levyhall/navigation/konlayout.h"
#include "platform/db/datasource.h"
#include "platform/runtime/error.h"
#include "platform/ui/olecolor.h"
#include "platform/ui/propertybag.h"

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QScrollBar;
class QStatusBar;

class KON : public QWidget {
    Q_OBJECT
    // Set by name by the utility object's ShowHint/HideHint.
    Q_PROPERTY(QString StatusMessage READ statusMessageForMeta WRITE SetStatusMessage)
public:
    // Property errors of the toolkit.
    enum : long { ErrOverflow = 6, ErrSetAtRunTime = 382, ErrSetNotPermitted = 387, ErrGetAtRunTime = 393 };

    explicit KON(QWidget* parent = nullptr);
    ~KON() override;

    // ---- design mode (the ambient user-mode flag): false while the host is designed
    bool UserMode() const { return lay().UserMode; }
    void SetUserMode(bool on) { lay().UserMode = on; }

    // ---- properties, in declaration order
    bool Saving() const { return actions_->Saving(); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    QString Version() const;
    void SetVersion(const QString&);
    QString TableName() const { return actions_->Options().TableName; }
    void SetTableName(const QString& v);
    lh::db::DataSource* DataCtl() const { return dataCtl_.data(); }
    void SetDataCtl(lh::db::DataSource* src);
    void UpdateButtons();
    QVariant GetRecordCount();
    QVariant RecordSetReposition();
    QString StatusMessage() const;
    void SetStatusMessage(const QString& text);
    bool ReadOnly() const { return actions_->Options().ReadOnly; }
    void SetReadOnly(bool v);
    bool AutoSave() const { return actions_->Options().AutoSave; }
    void SetAutoSave(bool v);
    QString KeyField() const { return keyField_; }
    void SetKeyField(const QString& v);
    bool AllowDupKeyFieldEntries() const { return allowDup_; }
    void SetAllowDupKeyFieldEntries(bool v);
    bool AllowDeletionOfLastRecord() const { return allowDelLast_; }
    void SetAllowDeletionOfLastRecord(bool v);
    bool CopyRecordButton() const { return lay().CopyRecordButton; }
    void SetCopyRecordButton(bool v);
    QString IDField() const { return actions_->Options().IDField; }
    void SetIDField(const QString& v);
    bool Answered() const { return answered_; }
    void SetAnswered(bool v);
    QVariant Response() const;
    void SetResponse(const QVariant& v);
    QString Reply() const { return actions_->Reply(); }
    void SetReply(const QString& v);
    bool RememberLastRecord() const { return rememberLast_; }
    void SetRememberLastRecord(bool v);
    QVariant OpenRecordset();
    QVariant Paint();
    QString Caption() const { return lay().Caption; }
    void SetCaption(const QString& v);
    lh::OleColor LabelStartColor() const { return lay().LabelStartColor; }
    void SetLabelStartColor(lh::OleColor v);
    lh::OleColor LabelEndColor() const { return lay().LabelEndColor; }
    void SetLabelEndColor(lh::OleColor v);
    lh::OleColor LabelTextColor() const;
    void SetLabelTextColor(lh::OleColor v);
    bool ViewButton() const { return lay().ViewButton; }
    void SetViewButton(bool v);
    bool DeleteButton() const { return lay().DeleteButton; }
    void SetDeleteButton(bool v);
    bool SaveButton() const { return lay().SaveButton; }
    void SetSaveButton(bool v);
    bool UndoButton() const { return lay().UndoButton; }
    void SetUndoButton(bool v);
    bool MoveButtons() const { return lay().MoveButtons; }
    void SetMoveButtons(bool v);
    bool PrintButton() const { return lay().PrintButton; }
    void SetPrintButton(bool v);
    bool AddButton() const { return lay().AddButton; }
    void SetAddButton(bool v);
    bool FindButton() const { return lay().FindButton; }
    void SetFindButton(bool v);
    bool ToolTips() const { return lay().ToolTips; }
    void SetToolTips(bool v);
    QString AppTitle() const { return actions_->Options().AppTitle; }
    void SetAppTitle(const QString& v);
    QPixmap Logo() const { return logo_; }
    void SetLogo(const QPixmap& v);
    qint16 LogoAppearance() const { return logoAppearance_; }
    void SetLogoAppearance(qint16 v);
    qint32 ToolBarPosition() const { return lay().ToolBarPosition; }
    void SetToolBarPosition(qint32 v);
    bool ButtonLabels() const { return lay().ButtonLabels; }
    void SetButtonLabels(bool v);
    bool HideatDesignTime() const;
    void SetHideatDesignTime(bool v);
    bool AddingRecord() const { return actions_->AddingRecord(); }
    qint32 DataMode() const { return actions_->Options().DataMode; }
    void SetDataMode(qint32 v);
    bool QuickFindDropDown() const { return lay().QuickFindDropDown; }
    void SetQuickFindDropDown(bool v);
    QString QuickFindDropDownField() const { return quickFindField_; }
    void SetQuickFindDropDownField(const QString& v);
    qint32 QuickFindDropDownLocation() const { return quickFindLocation_; }
    void SetQuickFindDropDownLocation(qint32 v);
    bool Shift() const { return keys_->Shift(); }
    void SetShift(bool);
    bool Control() const { return keys_->Control(); }
    void SetControl(bool);
    bool Alt() const { return keys_->Alt(); }
    void SetAlt(bool);
    bool ActionComplete() const { return actions_->ActionComplete(); }
    void SetActionComplete(bool);
    bool PreviewKeys(qint32 KeyCode, quint8 Shift);
    bool LoadToolbar(const QString& Path);
    QString ParentControl() const { return lay().ParentControl; }
    void SetParentControl(const QString& v);
    bool ShowStatusBar() const { return lay().ShowStatusBar; }
    void SetShowStatusBar(bool v);
    qint32 ToolbarStyle() const { return toolbarStyle_; }
    void SetToolbarStyle(qint32 v);
    float ToolbarOffsetX() const { return lay().ToolbarOffsetX; }
    void SetToolbarOffsetX(float v);
    float ToolbarOffsetY() const { return lay().ToolbarOffsetY; }
    void SetToolbarOffsetY(float v);
    bool ExitButton() const { return lay().ExitButton; }
    void SetExitButton(bool v);
    void SizeFormToControls(float HorzBorder, float VertBorder);
    bool UnloadParentFormOnExitButton() const { return actions_->Options().UnloadParentFormOnExitButton; }
    void SetUnloadParentFormOnExitButton(bool v);
    bool ShowTimeDateInStatusBar() const { return showTimeDate_; }
    void SetShowTimeDateInStatusBar(bool v);

    // ---- the host's property bag
    void InitProperties();
    void ReadProperties(const lh::PropertyBag& bag);
    void WriteProperties(lh::PropertyBag& bag) const;

    // ---- the toolbar as the host and the tests reach it
    // Runs the action of the button with that key as a click does; errors
    // that the action passes on reach the caller.
    void ClickButton(const QString& key);
    QAction* Button(const QString& key) const;
    bool ButtonEnabled(const QString& key) const;
    bool ButtonVisible(const QString& key) const;
    QWidget* Toolbar() const { return layout_->Toolbar(); }
    // A button's place on the toolbar, twips.
    QRect ButtonTwips(const QString& key) const;
    // The tooltip a button shows (empty while ToolTips is off).
    QString ButtonToolTip(const QString& key) const;
    QString RecordLabel() const;
    QScrollBar* ScrollBar() const { return layout_->ScrollBar(); }
    QStatusBar* StatusBarWidget() const { return layout_->StatusBar(); }
    QComboBox* FieldList() const { return layout_->FieldList(); }
    QComboBox* QuickFindList() const { return layout_->QuickFindList(); }
    QGroupBox* QuickFindFrame() const { return layout_->QuickFindFrame(); }
    LogoPictureBox* Banner() const { return layout_->Banner(); }
    cLogo* BannerPainter() const { return layout_->BannerPainter(); }
    // ---- showing a record again (KonActions::KeepOrAsk)
    bool KeepOrAsk() { return actions_->KeepOrAsk(); }
    bool HasPendingEdits() const { return actions_->HasPendingEdits(); }
    KonActions::RecordState State() const { return actions_->State(); }
    // Whether a record is shown (KonActions::RecordShown).
    bool RecordShown() const { return actions_->RecordShown(); }
    void OwnWriteShown() { actions_->OwnWriteShown(); }
    void RecordDeletedElsewhere() { actions_->RecordDeletedElsewhere(); }
    // The host's own boxes saved apart from the bound ones: whether one
    // was changed since it was shown.
    void SetHostEdits(std::function<bool()> changed) { actions_->setHostEdits(std::move(changed)); }
    // One record as the clerk's messages name it ("refund"; "record" by default).
    QString RecordName() const { return actions_->Options().RecordName; }
    void SetRecordName(const QString& v) { actions_->Options().RecordName = v; }

    // The record count as the navigator keeps it.
    qint32 RecordCount() const { return actions_->RecordCount(); }
    double ScrollScale() const { return scrollScale_; }
    // The place of a constituent part in twips ("picToolBar", "lblRecordNumber",
    // "HScroll1", "fmeQuickFind", "picLogo", "picIcon", "KON").
    QRect TwipsGeometry(const QString& part) const;
    // The help text of F1 for the current TableName.
    QString HelpText() const;

signals:
    void AfterDelete(const QVariant& id);
    void CopyRecord();
    void BeforeAdd();
    void Find();
    void ExitScreen();
    void AfterExitScreen();
    void DeleteRecord(const KonIdField& id);
    void View();
    void AfterAdd(const QVariant& id);
    // Before Save writes any bound field: the host checks its boxes
    // (KonActions::CheckFields).
    void CheckFields(const KonIdField& id);
    void BeforeSave(const KonIdField& id);
    void AfterSave(const KonIdField& id);
    void FieldsRefresh();
    void LastRecordDeleted();
    void Undo();
    void PrintButtonPressed();
    void Click();
    void DblClick();
    void KeyDown();
    void KeyPress();
    void KeyUp();
    void MouseDown();
    void MouseMove();
    void MouseUp();
    void BeforeMoveNext(const KonIdField& id);
    void BeforeMovePrev(const KonIdField& id);
    void BeforeMoveLast(const KonIdField& id);
    void BeforeMoveFirst(const KonIdField& id);
    void AfterMoveNext(const KonIdField& id);
    void AfterMovePrev(const KonIdField& id);
    void AfterMoveLast(const KonIdField& id);
    void AfterMoveFirst(const KonIdField& id);
    void BeforeMove(const KonIdField& id);
    void AfterMove(const KonIdField& id);
    void AddButtonPressed();
    // A Save found the record changed at another workstation (KonActions);
    // the host adds to `typed` what was typed into a box of its own that
    // shows what is stored now.
    void ChangedElsewhere(QList<lh::db::TypedOver>* typed);
    // A stored property changed: the host saves the control again.
    void PropertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QString statusMessageForMeta() const;
    void changed(const char* name);
    void changedLayout(const char* name);
    void guardRunTimeOnly(const char* source) const;
    [[noreturn]] void raise(long number, const char* source) const;

    // actions
    void buttonClicked(QAction* a);
    void runAction(const QString& tag);
    void PositionRefresh();

    // the data control
    lh::db::Recordset& rs() const;
    QVariant idValue() const;
    int position() const;
    int positionOffset() const { return DataMode() == 1 ? 1 : 0; }
    int CountByClone(const lh::db::Recordset& r) const;
    static bool IsRecordsetEmpty(const lh::db::Recordset& r);
    void SaveLastViewedID();
    // Writes the record SaveLastViewedID noted, when it is not written yet.
    void writeLastViewedID();
    QString hostName() const;

    // quick find
    void cboFieldList_Click();
    void FillQuickFindValues();
    void cboQuickFind_Click();

    // scroll bar
    void HScroll1_Change();
    void HScroll1_Scroll();
    void scrollMove();

    void setLabelCaption(const QString& text) { layout_->SetRecordLabel(text); }

    bool enabled_ = false;
    QPointer<lh::db::DataSource> dataCtl_;
    QString dataCtlName_;
    QString keyField_;
    bool allowDup_ = true;
    bool allowDelLast_ = false;
    bool answered_ = false;
    QVariant response_ = QString();
    bool rememberLast_ = true;
    QPixmap logo_;
    qint16 logoAppearance_ = 1;
    bool hideAtDesignTime_ = true;
    QString quickFindField_;
    qint32 quickFindLocation_ = 0;
    qint32 toolbarStyle_ = 1;
    bool showTimeDate_ = true;
    // Where SaveLastViewedID last noted the record (application, host form).
    QString notedSection_;

    // the actions, the parts and the keys, and what they ask of this window
    KonActions::Settings& opt() const { return actions_->Options(); }
    KonLayout::Settings& lay() const { return layout_->Options(); }
    KonActions* actions_ = nullptr;
    KonLayout* layout_ = nullptr;
    KonKeys* keys_ = nullptr;
    std::unique_ptr<KonActionView> view_;
    friend class KonWindowView;

    // state of the position
    double scrollScale_ = 1.0;
    bool scrollUpdate_ = false;
    bool skipChange_ = false;
    bool filling_ = false;
};
