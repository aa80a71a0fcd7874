/*
 * KON is a record navigator widget. It binds to a data source, shows "n of m" with a scroll bar,
 * and runs toolbar actions through KonActions, lays its parts out through KonLayout and reads keys
 * through KonKeys. The three parts reach back into the widget only through one KonWindowView
 * adapter, which the constructor wires in before anything runs. Properties keep run-time and
 * design-time rules by raising lh::Error. They are loaded from and saved to a property bag with
 * defaults that match InitProperties. The last record viewed is noted per host and flushed through
 * KonLastViewed, and a quick-find list is built from a clone of the record set.
 */
#include "levyhall/navigation/kon.h"

#include "levyhall/navigation/konlastviewed.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/ui/prompter.h"
#include "toolvane/formsutil.h"
#include "toolvane/handlerguard.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QScrollBar>
#include <QStatusBar>
#include <cmath>

namespace {

// Prefix of every raised error's source ("Levyhall.KON.<member>") and the source named to
// RunGuarded.
const char* const kSource = "Levyhall.KON";

int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

// ---- what the actions ask of the window ----------------------------------------------

class KonWindowView : public KonActionView, public KonLayoutView, public KonKeysView {
public:
    // One adapter serves all three view interfaces, so actions, layout and keys call into KON
    // without knowing it. It holds a plain pointer to the KON that owns it.
    explicit KonWindowView(KON* kon) : k(kon) {}
    // the actions
    void UpdateButtons() override { k->UpdateButtons(); }
    void ShowPosition() override { k->PositionRefresh(); }
    void RecordSetReposition() override { k->RecordSetReposition(); }
    void SetScrollEnabled(bool on) override { k->ScrollBar()->setEnabled(on); }
    void ShowAdding() override { k->setLabelCaption(QStringLiteral("Adding Record")); }
    void ClearStatusMessage() override { tv::setStatusPanelText(k->StatusBarWidget(), 1, QString()); }
    void SaveLastViewedID() override { k->SaveLastViewedID(); }
    void WriteLastViewedID() override { k->writeLastViewedID(); }
    // Only when the layout names a host widget; otherwise nothing is hidden.
    void HideHost() override
    {
        if (QWidget* host = k->layout_->Host())
            host->hide();
    }
    // Lets pending paints and timers run, but queues the clerk's clicks and keys so no new action
    // starts in the middle of one.
    void LetEventsRun() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    QString Title() const override { return k->Caption(); }
    // the layout and the keys
    bool ReadOnly() const override { return k->ReadOnly(); }
    QString TableName() const override { return k->TableName(); }
    bool AddingRecord() const override { return k->AddingRecord(); }
    void Run(const QString& tag) override { k->runAction(tag); }

private:
    KON* k;
};

// ---- construction -----------------------------------------------------------------

KON::KON(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KON1"));

    // The actions' events are the navigator's own.
    actions_ = new KonActions(this);
    // The view is built first, and its raw pointer is handed to each part before it moves into
    // view_. Moving the unique_ptr leaves the object where it is, so the parts' pointers stay
    // valid.
    auto view = std::make_unique<KonWindowView>(this);
    actions_->setView(view.get());
    layout_ = new KonLayout(this);
    layout_->setView(view.get());
    // The keys part is built on the layout and needs it for as long as it lives; see the
    // destructor's order.
    keys_ = new KonKeys(layout_, this);
    keys_->setView(view.get());
    view_ = std::move(view);
    // Each connection re-emits an action's signal as KON's own signal of the same name, so hosts
    // connect only to the navigator.
    connect(actions_, &KonActions::AfterDelete, this, &KON::AfterDelete);
    connect(actions_, &KonActions::CopyRecord, this, &KON::CopyRecord);
    connect(actions_, &KonActions::BeforeAdd, this, &KON::BeforeAdd);
    connect(actions_, &KonActions::Find, this, &KON::Find);
    connect(actions_, &KonActions::ExitScreen, this, &KON::ExitScreen);
    connect(actions_, &KonActions::AfterExitScreen, this, &KON::AfterExitScreen);
    connect(actions_, &KonActions::DeleteRecord, this, &KON::DeleteRecord);
    connect(actions_, &KonActions::View, this, &KON::View);
    connect(actions_, &KonActions::AfterAdd, this, &KON::AfterAdd);
    connect(actions_, &KonActions::CheckFields, this, &KON::CheckFields);
    connect(actions_, &KonActions::BeforeSave, this, &KON::BeforeSave);
    connect(actions_, &KonActions::AfterSave, this, &KON::AfterSave);
    connect(actions_, &KonActions::Undo, this, &KON::Undo);
    connect(actions_, &KonActions::PrintButtonPressed, this, &KON::PrintButtonPressed);
    connect(actions_, &KonActions::BeforeMoveNext, this, &KON::BeforeMoveNext);
    connect(actions_, &KonActions::BeforeMovePrev, this, &KON::BeforeMovePrev);
    connect(actions_, &KonActions::BeforeMoveLast, this, &KON::BeforeMoveLast);
    connect(actions_, &KonActions::BeforeMoveFirst, this, &KON::BeforeMoveFirst);
    connect(actions_, &KonActions::AfterMoveNext, this, &KON::AfterMoveNext);
    connect(actions_, &KonActions::AfterMovePrev, this, &KON::AfterMovePrev);
    connect(actions_, &KonActions::AfterMoveLast, this, &KON::AfterMoveLast);
    connect(actions_, &KonActions::AfterMoveFirst, this, &KON::AfterMoveFirst);
    connect(actions_, &KonActions::BeforeMove, this, &KON::BeforeMove);
    connect(actions_, &KonActions::AfterMove, this, &KON::AfterMove);
    connect(actions_, &KonActions::AddButtonPressed, this, &KON::AddButtonPressed);
    connect(actions_, &KonActions::ChangedElsewhere, this, &KON::ChangedElsewhere);

    connect(layout_, &KonLayout::ButtonClicked, this, &KON::buttonClicked);
    QScrollBar* hscroll = layout_->ScrollBar();
    // A value change from any source goes to HScroll1_Change, while a drag step goes to
    // HScroll1_Scroll; the two share skipChange_ and scrollUpdate_.
    connect(hscroll, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
    connect(hscroll, &QScrollBar::sliderMoved, this, [this](int) { HScroll1_Scroll(); });
    // HScroll1_Scroll sets skipChange_ so the value change that follows a drag step is not taken
    // as a second move. If no value change follows, the flag would linger and swallow the next
    // real change.
    connect(hscroll, &QScrollBar::sliderReleased, this, [this, hscroll] {
        // A drag that ends where it began sends no change to skip.
        if (hscroll->sliderPosition() == hscroll->value())
            skipChange_ = false;
    });
    // The field-list choice runs guarded, so an error is reported under that handler's name. The
    // quick-find choice is unguarded because cboQuickFind_Click catches everything itself.
    connect(layout_->FieldList(), &QComboBox::activated, this, [this](int) {
        RunGuarded(QStringLiteral("Sub 'cboFieldList_Click' of User Control 'KON'"), QString::fromLatin1(kSource),
                   [this] { cboFieldList_Click(); });
    });
    connect(layout_->QuickFindList(), &QComboBox::activated, this, [this](int) { cboQuickFind_Click(); });

    // This must come after the parts exist, since the defaults are written into the actions'
    // options, the layout's settings and the keys' modifiers.
    InitProperties();
}

KON::~KON()
{
    // A noted last-viewed ID still in memory is written before the navigator goes.
    writeLastViewedID();
    // The parts go before the view they ask.
    actions_->setView(nullptr);
    // Keys first, because they were built on layout_.
    delete keys_;
    delete layout_;
}

// Geometry in twips of a named part, as the layout computes it.
QRect KON::TwipsGeometry(const QString& part) const
{
    return layout_->TwipsGeometry(part);
}

// ---- property helpers ----------------------------------------------------------------

void KON::raise(long number, const char* source) const
{
    // raise always throws, so nothing after a raise call in a setter or getter runs. Numbers it
    // does not know get the text "Error".
    QString text;
    switch (number) {
    case ErrOverflow: text = QStringLiteral("Overflow"); break;
    case ErrSetAtRunTime: text = QStringLiteral("Set not supported at runtime"); break;
    case ErrSetNotPermitted: text = QStringLiteral("Set not permitted"); break;
    case ErrGetAtRunTime: text = QStringLiteral("Get not supported at runtime"); break;
    default: text = QStringLiteral("Error"); break;
    }
    throw lh::Error(number, QString::fromLatin1(kSource) + QLatin1Char('.') + QString::fromLatin1(source), text);
}

void KON::changed(const char* name)
{
    emit PropertyChanged(QString::fromLatin1(name));
}

void KON::changedLayout(const char* name)
{
    changed(name);
    layout_->Arrange();
}

// Version, Shift, Control, Alt and ActionComplete cannot be set from outside.
void KON::guardRunTimeOnly(const char* source) const
{
    // This always raises: at run time it reports "set not supported at runtime", and at design
    // time "set not permitted". These four setters therefore never store anything.
    raise(UserMode() ? ErrSetAtRunTime : ErrSetNotPermitted, source);
}

void KON::SetEnabled(bool v) { enabled_ = v; changed("Enabled"); }
QString KON::Version() const
{
#ifdef LH_VERSION_MAJOR
    // The build's version numbers when defined, for example "3.1.0"; otherwise the application's
    // version string.
    return QStringLiteral("%1.%2.%3").arg(LH_VERSION_MAJOR).arg(LH_VERSION_MINOR).arg(LH_VERSION_PATCH);
#else
    return QCoreApplication::applicationVersion();
#endif
}
void KON::SetVersion(const QString&) { guardRunTimeOnly("Version"); }
void KON::SetTableName(const QString& v) { actions_->Options().TableName = v; changed("TableName"); }

// Every connection from the old source to this widget is cut, so its reposition signals stop
// reaching the label and bar. A null source unbinds and clears the stored name.
void KON::SetDataCtl(lh::db::DataSource* src)
{
    if (dataCtl_)
        disconnect(dataCtl_, nullptr, this, nullptr);
    dataCtl_ = src;
    actions_->setDataSource(src);
    dataCtlName_ = src ? src->objectName() : QString();
    if (src) {
        // The data control's reposition event.
        connect(src, &lh::db::DataSource::currentChanged, this, [this] { RecordSetReposition(); });
        KonBoundFields::of(src);
    }
}

// This is an error at run time; at design time it reads as empty. The status text itself is read
// through statusMessageForMeta.
QString KON::StatusMessage() const
{
    if (UserMode())
        raise(ErrGetAtRunTime, "StatusMessage");
    return QString();
}

QString KON::statusMessageForMeta() const
{
    // Read by name (the meta-object): never raises.
    return UserMode() ? tv::statusPanelText(StatusBarWidget(), 1) : QString();
}

// Allowed only at run time. Events are run at once so the new text paints before a long action
// continues.
void KON::SetStatusMessage(const QString& text)
{
    if (!UserMode())
        raise(ErrSetNotPermitted, "StatusMessage");
    tv::setStatusPanelText(StatusBarWidget(), 1, text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void KON::SetReadOnly(bool v) { actions_->Options().ReadOnly = v; changedLayout("ReadOnly"); }
void KON::SetAutoSave(bool v) { actions_->Options().AutoSave = v; changed("AutoSave"); }
void KON::SetKeyField(const QString& v) { keyField_ = v; changed("KeyField"); }
void KON::SetAllowDupKeyFieldEntries(bool v) { allowDup_ = v; changed("AllowDupKeyFieldEntries"); }
void KON::SetAllowDeletionOfLastRecord(bool v) { allowDelLast_ = v; changed("AllowDeletionOfLastRecord"); }
void KON::SetCopyRecordButton(bool v) { lay().CopyRecordButton = v; changed("CopyRecordButton"); }
void KON::SetIDField(const QString& v) { actions_->Options().IDField = v; changed("IDField"); }
// Answered, Response and Reply can be set only at run time. Response can be read only at design
// time.
void KON::SetAnswered(bool v)
{
    if (!UserMode())
        raise(ErrSetNotPermitted, "Answered");
    answered_ = v;
    changed("Answered");
}
QVariant KON::Response() const
{
    if (UserMode())
        raise(ErrGetAtRunTime, "Response");
    return response_;
}
void KON::SetResponse(const QVariant& v)
{
    if (!UserMode())
        raise(ErrSetNotPermitted, "Response");
    response_ = v;
    changed("Response");
}
void KON::SetReply(const QString& v)
{
    if (!UserMode())
        raise(ErrSetNotPermitted, "Reply");
    actions_->SetReply(v);
    changed("Reply");
}
void KON::SetRememberLastRecord(bool v) { rememberLast_ = v; changed("RememberLastRecord"); }
void KON::SetCaption(const QString& v) { lay().Caption = v; changedLayout("Caption"); }
void KON::SetLabelStartColor(lh::OleColor v) { lay().LabelStartColor = v; changedLayout("LabelStartColor"); }
void KON::SetLabelEndColor(lh::OleColor v) { lay().LabelEndColor = v; changedLayout("LabelEndColor"); }
lh::OleColor KON::LabelTextColor() const { return Banner()->ForeColor(); }
void KON::SetLabelTextColor(lh::OleColor v) { Banner()->SetForeColor(v); changedLayout("LabelTextColor"); }
void KON::SetViewButton(bool v) { lay().ViewButton = v; changedLayout("ViewButton"); }
void KON::SetDeleteButton(bool v) { lay().DeleteButton = v; changedLayout("DeleteButton"); }
void KON::SetSaveButton(bool v) { lay().SaveButton = v; changedLayout("SaveButton"); }
void KON::SetUndoButton(bool v) { lay().UndoButton = v; changedLayout("UndoButton"); }
void KON::SetMoveButtons(bool v) { lay().MoveButtons = v; changedLayout("MoveButtons"); }
void KON::SetPrintButton(bool v) { lay().PrintButton = v; changedLayout("PrintButton"); }
void KON::SetAddButton(bool v) { lay().AddButton = v; changedLayout("AddButton"); }
void KON::SetFindButton(bool v) { lay().FindButton = v; changedLayout("FindButton"); }
void KON::SetToolTips(bool v) { lay().ToolTips = v; changedLayout("ToolTips"); }
void KON::SetAppTitle(const QString& v) { actions_->Options().AppTitle = v; changed("AppTitle"); }
// The icon is replaced and the layout rearranged, since the icon may change the layout's sizes.
void KON::SetLogo(const QPixmap& v)
{
    logo_ = v;
    layout_->SetIcon(v);
    changedLayout("Logo");
}
// A value of 1 shows the icon sunken and any other value flat. The layout is not rearranged.
void KON::SetLogoAppearance(qint16 v)
{
    logoAppearance_ = v;
    layout_->SetIconSunken(v == 1);
    changed("LogoAppearance");
}
void KON::SetToolBarPosition(qint32 v) { lay().ToolBarPosition = v; changedLayout("ToolBarPosition"); }
void KON::SetButtonLabels(bool v) { lay().ButtonLabels = v; changedLayout("ButtonLabels"); }
// HideatDesignTime can be read and set only at design time; at run time both raise.
bool KON::HideatDesignTime() const
{
    if (UserMode())
        raise(ErrGetAtRunTime, "HideatDesignTime");
    return hideAtDesignTime_;
}
void KON::SetHideatDesignTime(bool v)
{
    if (UserMode())
        raise(ErrSetAtRunTime, "HideatDesignTime");
    hideAtDesignTime_ = v;
    changed("HideatDesignTime");
}
// Out of range means 0..255: for example -1 or 256 raises Overflow and leaves the mode unchanged.
void KON::SetDataMode(qint32 v)
{
    if (v < 0 || v > 255)
        raise(ErrOverflow, "DataMode");
    opt().DataMode = v;
    changed("DataMode");
}
void KON::SetQuickFindDropDown(bool v) { lay().QuickFindDropDown = v; changed("QuickFindDropDown"); }
void KON::SetQuickFindDropDownField(const QString& v) { quickFindField_ = v; changed("QuickFindDropDownField"); }
void KON::SetQuickFindDropDownLocation(qint32 v) { quickFindLocation_ = v; changed("QuickFindDropDownLocation"); }
void KON::SetShift(bool) { guardRunTimeOnly("Shift"); }
void KON::SetControl(bool) { guardRunTimeOnly("Control"); }
void KON::SetAlt(bool) { guardRunTimeOnly("Alt"); }
void KON::SetActionComplete(bool) { guardRunTimeOnly("ActionComplete"); }
// Stored upper-cased, whatever case the caller gives.
void KON::SetParentControl(const QString& v) { lay().ParentControl = v.toUpper(); changed("ParentControl"); }
// The layout keeps this switch itself, so the setter forwards it rather than storing a field.
void KON::SetShowStatusBar(bool v)
{
    layout_->SetShowStatusBar(v);
    changed("ShowStatusBar");
}
void KON::SetToolbarStyle(qint32 v)
{
    toolbarStyle_ = v;
    changed("ToolbarStyle");
}
void KON::SetToolbarOffsetX(float v) { lay().ToolbarOffsetX = v; changedLayout("ToolbarOffsetX"); }
void KON::SetToolbarOffsetY(float v) { lay().ToolbarOffsetY = v; changedLayout("ToolbarOffsetY"); }
void KON::SetExitButton(bool v) { lay().ExitButton = v; changedLayout("ExitButton"); }
void KON::SetUnloadParentFormOnExitButton(bool v)
{
    actions_->Options().UnloadParentFormOnExitButton = v;
    changed("UnloadParentFormOnExitButton");
}
// Kept here for the property bag and passed to the layout, which shows or hides the clock panel.
void KON::SetShowTimeDateInStatusBar(bool v)
{
    showTimeDate_ = v;
    layout_->SetTimeDateShown(v);
    changed("ShowTimeDateInStatusBar");
}

// ---- property bag ----------------------------------------------------------------------

void KON::InitProperties()
{
    // These defaults must match those used by ReadProperties and WriteProperties, or a property at
    // its default would not read back the same.
    enabled_ = false;
    opt().TableName = QStringLiteral("Record");
    opt().ReadOnly = false;
    opt().AutoSave = false;
    keyField_.clear();
    allowDup_ = true;
    allowDelLast_ = false;
    opt().IDField = QStringLiteral("ID");
    answered_ = false;
    response_ = QString();
    actions_->SetReply(QString());
    rememberLast_ = true;
    // the display switches at their defaults; the design flag is the host's
    const bool userMode = lay().UserMode;
    lay() = KonLayout::Settings();
    lay().UserMode = userMode;
    opt().AppTitle = QStringLiteral("KONAVIGATE");
    hideAtDesignTime_ = true;
    opt().DataMode = 1;
    quickFindField_.clear();
    quickFindLocation_ = 0;
    keys_->SetModifiers(false, false, false);
    actions_->setActionComplete(false);
    opt().UnloadParentFormOnExitButton = false;
    showTimeDate_ = true;
}

// Each lambda reads a key with its default and converts it: b gives bool, s gives string, i gives
// 64-bit integer, f gives float.
void KON::ReadProperties(const lh::PropertyBag& bag)
{
    auto b = [&](const char* k, bool d) { return bag.ReadProperty(QString::fromLatin1(k), d).toBool(); };
    auto s = [&](const char* k, const QString& d) { return bag.ReadProperty(QString::fromLatin1(k), d).toString(); };
    auto i = [&](const char* k, qint64 d) { return bag.ReadProperty(QString::fromLatin1(k), d).toLongLong(); };
    auto f = [&](const char* k, float d) { return bag.ReadProperty(QString::fromLatin1(k), d).toFloat(); };
    enabled_ = b("Enabled", false);
    opt().TableName = s("TableName", QStringLiteral("Record"));
    dataCtlName_ = s("DataCtl", QString());
    // The bound source is found by name, ignoring case, among the data sources under the top
    // window. If none matches, the name is kept but nothing is bound until OpenRecordset picks
    // one.
    if (!dataCtlName_.isEmpty()) {
        for (auto* src : window()->findChildren<lh::db::DataSource*>())
            if (src->objectName().compare(dataCtlName_, Qt::CaseInsensitive) == 0) {
                SetDataCtl(src);
                break;
            }
    }
    // A stored status message goes straight to panel 1 of the status bar.
    tv::setStatusPanelText(StatusBarWidget(), 1, s("StatusMessage", QString()));
    opt().ReadOnly = b("ReadOnly", false);
    opt().AutoSave = b("AutoSave", false);
    keyField_ = s("KeyField", QString());
    allowDup_ = b("AllowDupKeyFieldEntries", true);
    allowDelLast_ = b("AllowDeletionOfLastRecord", false);
    lay().CopyRecordButton = b("CopyRecordButton", false);
    opt().IDField = s("IDField", QStringLiteral("ID"));
    answered_ = b("Answered", false);
    response_ = bag.ReadProperty(QStringLiteral("Response"), QString());
    actions_->SetReply(s("Reply", QString()));
    rememberLast_ = b("RememberLastRecord", true);
    lay().Caption = s("Caption", QString());
    lay().LabelStartColor = lh::OleColor(i("LabelStartColor", 0xFFFF));
    lay().LabelEndColor = lh::OleColor(i("LabelEndColor", 0xFF0000));
    Banner()->SetForeColor(lh::OleColor(i("LabelTextColor", 0)));
    lay().ViewButton = b("ViewButton", false);
    lay().DeleteButton = b("DeleteButton", true);
    lay().SaveButton = b("SaveButton", true);
    lay().UndoButton = b("UndoButton", true);
    lay().MoveButtons = b("MoveButtons", true);
    lay().PrintButton = b("PrintButton", false);
    lay().AddButton = b("AddButton", true);
    lay().FindButton = b("FindButton", true);
    lay().ToolTips = b("ToolTips", false);
    opt().AppTitle = s("AppTitle", QStringLiteral("KONAVIGATE"));
    // The picture may arrive as a QPixmap or as bytes (PNG as WriteProperties writes it). An empty
    // value leaves a null pixmap, and with it no icon.
    const QVariant logo = bag.ReadProperty(QStringLiteral("Logo"), QByteArray());
    logo_ = QPixmap();
    if (logo.canConvert<QPixmap>() && logo.typeId() == QMetaType::QPixmap)
        logo_ = logo.value<QPixmap>();
    else if (!logo.toByteArray().isEmpty())
        logo_.loadFromData(logo.toByteArray());
    layout_->SetIcon(logo_, false); // the stored picture; the box keeps its size
    logoAppearance_ = qint16(i("LogoAppearance", 1));
    lay().ToolBarPosition = qint32(i("ToolBarPosition", 1));
    lay().ButtonLabels = b("ButtonLabels", true);
    hideAtDesignTime_ = b("HideatDesignTime", true);
    // Read wide and range-checked here. An out-of-range value throws, so every property after this
    // one keeps its previous value.
    const qint64 dm = i("DataMode", 1);
    if (dm < 0 || dm > 255)
        raise(ErrOverflow, "DataMode");
    opt().DataMode = int(dm);
    lay().QuickFindDropDown = b("QuickFindDropDown", false);
    quickFindField_ = s("QuickFindDropDownField", QString());
    quickFindLocation_ = qint32(i("QuickFindDropDownLocation", 0));
    keys_->SetModifiers(b("Shift", false), b("Control", false), b("Alt", false));
    actions_->setActionComplete(b("ActionComplete", false));
    lay().ParentControl = s("ParentControl", QString()).toUpper();
    lay().ShowStatusBar = b("ShowStatusBar", true);
    toolbarStyle_ = qint32(i("ToolbarStyle", 1));
    lay().ToolbarOffsetX = f("ToolbarOffsetX", 0);
    lay().ToolbarOffsetY = f("ToolbarOffsetY", 0);
    lay().ExitButton = b("ExitButton", true);
    opt().UnloadParentFormOnExitButton = b("UnloadParentFormOnExitButton", false);
    showTimeDate_ = b("ShowTimeDateInStatusBar", true);
    // The layout is told the clock setting again because showTimeDate_ alone does not reach it.
    layout_->SetTimeDateShown(showTimeDate_);
}

void KON::WriteProperties(lh::PropertyBag& bag) const
{
    // Each value is written with the same default ReadProperties uses for it.
    auto w = [&](const char* k, const QVariant& v, const QVariant& d) { bag.WriteProperty(QString::fromLatin1(k), v, d); };
    w("Enabled", enabled_, false);
    w("TableName", opt().TableName, QStringLiteral("Record"));
    w("DataCtl", dataCtl_ ? dataCtl_->objectName() : QString(), QString());
    // Always saved empty; the live text is never stored.
    w("StatusMessage", QString(), QString());
    w("ReadOnly", opt().ReadOnly, false);
    w("AutoSave", opt().AutoSave, false);
    w("KeyField", keyField_, QString());
    w("AllowDupKeyFieldEntries", allowDup_, true);
    w("AllowDeletionOfLastRecord", allowDelLast_, false);
    w("CopyRecordButton", lay().CopyRecordButton, false);
    w("IDField", opt().IDField, QStringLiteral("ID"));
    w("Answered", answered_, false);
    w("Response", response_, QString());
    w("Reply", actions_->Reply(), QString());
    w("RememberLastRecord", rememberLast_, true);
    w("Caption", lay().Caption, QString());
    w("LabelStartColor", qint64(lay().LabelStartColor), qint64(0xFFFF));
    w("LabelEndColor", qint64(lay().LabelEndColor), qint64(0xFF0000));
    w("LabelTextColor", qint64(Banner()->ForeColor()), qint64(0));
    w("ViewButton", lay().ViewButton, false);
    w("DeleteButton", lay().DeleteButton, true);
    w("SaveButton", lay().SaveButton, true);
    w("UndoButton", lay().UndoButton, true);
    w("MoveButtons", lay().MoveButtons, true);
    w("PrintButton", lay().PrintButton, false);
    w("AddButton", lay().AddButton, true);
    w("FindButton", lay().FindButton, true);
    w("ToolTips", lay().ToolTips, false);
    w("AppTitle", opt().AppTitle, QStringLiteral("KONAVIGATE"));
    // the picture as PNG bytes; none is the empty default
    QByteArray png;
    if (!logo_.isNull()) {
        QBuffer buf(&png); // opened by the image's writer
        logo_.save(&buf, "PNG");
    }
    w("Logo", png, QByteArray());
    w("LogoAppearance", qint64(logoAppearance_), qint64(1));
    w("ToolBarPosition", qint64(lay().ToolBarPosition), qint64(1));
    w("ButtonLabels", lay().ButtonLabels, true);
    w("HideatDesignTime", hideAtDesignTime_, true);
    w("DataMode", qint64(opt().DataMode), qint64(1));
    w("QuickFindDropDown", lay().QuickFindDropDown, false);
    w("QuickFindDropDownField", quickFindField_, QString());
    w("QuickFindDropDownLocation", qint64(quickFindLocation_), qint64(0));
    w("Shift", Shift(), false);
    w("Control", Control(), false);
    w("Alt", Alt(), false);
    w("ActionComplete", actions_->ActionComplete(), false);
    w("ParentControl", lay().ParentControl, QString());
    w("ShowStatusBar", lay().ShowStatusBar, true);
    w("ToolbarStyle", qint64(toolbarStyle_), qint64(1));
    w("ToolbarOffsetX", lay().ToolbarOffsetX, 0.0f);
    w("ToolbarOffsetY", lay().ToolbarOffsetY, 0.0f);
    w("ExitButton", lay().ExitButton, true);
    w("UnloadParentFormOnExitButton", opt().UnloadParentFormOnExitButton, false);
    w("ShowTimeDateInStatusBar", showTimeDate_, true);
    // Written empty with a null default; the version comes from the build, not the bag.
    bag.WriteProperty(QStringLiteral("Version"), QString(), QVariant());
}

// ---- the toolbar -----------------------------------------------------------------------

QAction* KON::Button(const QString& key) const { return layout_->Button(key); }
bool KON::ButtonEnabled(const QString& key) const { return layout_->ButtonEnabled(key); }
bool KON::ButtonVisible(const QString& key) const { return layout_->ButtonVisible(key); }
QRect KON::ButtonTwips(const QString& key) const { return layout_->ButtonTwips(key); }
QString KON::ButtonToolTip(const QString& key) const { return layout_->ButtonToolTip(key); }
QString KON::RecordLabel() const { return layout_->RecordLabel(); }

// Runs the action whose tag is stored in the button's data, as a click would. An unknown key does
// nothing.
void KON::ClickButton(const QString& key)
{
    if (QAction* a = Button(key))
        runAction(a->data().toString());
}

// The same tag path as ClickButton, but guarded so that an error is reported under the toolbar
// handler's name.
void KON::buttonClicked(QAction* a)
{
    const QString tag = a->data().toString();
    RunGuarded(QStringLiteral("Sub 'Toolbar1_ButtonClick' of User Control 'KON'"), QString::fromLatin1(kSource),
               [&] { runAction(tag); });
}

// ---- the data control ----------------------------------------------------------------------

lh::db::Recordset& KON::rs() const
{
    // With no data control or no open record set this throws, so every caller of rs(), such as
    // idValue and position, throws too.
    if (!dataCtl_ || !dataCtl_->hasRecordset())
        throw lh::Error::objectNotSet(QString::fromLatin1(kSource));
    return dataCtl_->recordset();
}

QVariant KON::idValue() const
{
    return rs().value(IDField());
}

// The record shown as a 1-based number. In DataMode 1, absolutePosition 4 gives 5 and -1 gives 0.
// In other modes a negative position is returned as it is; otherwise it is adjusted by
// positionOffset(), so 4 with an offset of 0 gives 5.
int KON::position() const
{
    const int ap = rs().absolutePosition();
    if (opt().DataMode == 1)
        return ap + 1;
    return ap < 0 ? ap : ap + 1 - positionOffset();
}

// Empty means open with both ends reached at once. A record set that throws while asked counts as
// not empty.
bool KON::IsRecordsetEmpty(const lh::db::Recordset& r)
{
    try {
        return r.isOpen() && r.bof() && r.eof();
    } catch (const lh::Error&) {
        return false;
    }
}

// DataMode 2 trusts recordCount as it is. In other modes a clone is moved to its last row so the
// count covers every row, and the record shown does not move. Any error counts as 0.
int KON::CountByClone(const lh::db::Recordset& r) const
{
    try {
        if (opt().DataMode == 2)
            return r.recordCount();
        lh::db::Recordset c = r.clone();
        if (IsRecordsetEmpty(c))
            return 0;
        c.moveFirst();
        c.moveLast();
        return c.recordCount();
    } catch (const lh::Error&) {
        return 0;
    }
}

// The section name for the remembered ID: the layout's host widget if set, else the top window's
// object name.
QString KON::hostName() const
{
    if (QWidget* host = layout_->Host())
        return host->objectName();
    return window() ? window()->objectName() : QString();
}

// No record is noted when remembering is off or when the cursor is before the first or after the
// last row.
void KON::SaveLastViewedID()
{
    if (!rememberLast_)
        return;
    lh::db::Recordset& r = rs();
    if (r.bof() || r.eof())
        return;
    // Kept in memory and written a moment later, or as the host is hidden
    // or the navigator goes (konlastviewed.h): a move waits for no write.
    notedSection_ = hostName();
    KonLastViewed::Note(notedSection_, idValue().toString());
}

// Only a section noted earlier is flushed, so a navigator that never noted a record writes
// nothing.
void KON::writeLastViewedID()
{
    if (!notedSection_.isEmpty())
        KonLastViewed::Flush(notedSection_);
}

// Hiding writes the noted ID so that it survives the host screen being closed.
void KON::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    writeLastViewedID();
}

// ---- button states and position ------------------------------------------------------------

void KON::UpdateButtons()
{
    // One character per toolbar button in the layout's order, where '1' enables it. An empty table
    // leaves Add, Save and Exit, with Undo added while a new record is being typed. Editing leaves
    // only Save and Undo.
    if (!dataCtl_)
        return;
    lh::db::Recordset& r = rs();
    // First Prev Next Last Add Save Copy Undo Delete Find View Print Exit
    const char* states = nullptr;
    QString single;
    const auto mode = r.editMode();
    if (actions_->RecordCount() <= 0 || (r.bof() && r.eof())) {
        // The new record of an empty table: Undo blanks what was typed.
        states = mode == lh::db::EditMode::AddNew ? "0000110100001" : "0000110000001";
    } else if (mode == lh::db::EditMode::Edit || mode == lh::db::EditMode::AddNew) {
        states = "0000010100000";
    } else {
        const int ap = opt().DataMode == 1 ? r.absolutePosition() : (r.absolutePosition() < 0 ? -1 : r.absolutePosition() + 1);
        if (actions_->RecordCount() == 1) {
            // A single record: the move buttons, Find and View are off, and Delete is on only when
            // deleting the last record is allowed.
            single = QStringLiteral("00001111") + (allowDelLast_ ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("0011");
        } else if (ap == 1 - positionOffset() || r.bof()) {
            states = "0011111111111";
        } else if (ap == actions_->RecordCount() - positionOffset() || r.eof()) {
            states = "1100111111111";
        } else {
            states = "1111111111111";
        }
    }
    const QString bits = states ? QString::fromLatin1(states) : single;
    const QList<QAction*>& buttons = layout_->Buttons();
    // The loop stops at the shorter of the button list and the pattern, so extra buttons keep
    // their state.
    for (int i = 0; i < buttons.size() && i < bits.size(); ++i)
        layout_->SetButtonEnabled(buttons.at(i), bits.at(i) == QLatin1Char('1'));
}

// The actions part refreshes its record count; the return value is always empty.
QVariant KON::GetRecordCount()
{
    actions_->GetRecordCount();
    return QVariant();
}

// Each step runs on its own and swallows its errors, so a failing label still lets the bar and
// buttons update.
QVariant KON::RecordSetReposition()
{
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (const lh::Error&) {
        } catch (const std::exception&) {
        }
    };
    int pos = 0;
    attempt([&] {
        const int ap = rs().absolutePosition();
        const int count = CountByClone(rs());
        // No current record shows as "0 of N".
        if (ap == -1) {
            setLabelCaption(QStringLiteral("0 of ") + QString::number(count));
        } else {
            pos = position();
            setLabelCaption(QString::number(pos) + QStringLiteral(" of ") + QString::number(count));
        }
    });
    // While set, the value changes caused by setRange and setValue below are not taken as the
    // clerk moving the bar.
    scrollUpdate_ = true;
    // The bar keeps to 32767 steps. For 100000 records the scale is about 3.052, so record 50000
    // sits at value 16383.
    scrollScale_ = actions_->RecordCount() < 32767 ? 1.0 : double(actions_->RecordCount()) / 32767.0;
    // Position 1 is the first record, so the bar starts at 1 once there are records.
    attempt([&] { ScrollBar()->setRange(actions_->RecordCount() > 0 ? 1 : 0, int(double(actions_->RecordCount()) / scrollScale_)); });
    if (actions_->RecordCount() == 0)
        return QVariant(); // the scroll bar stays deaf until the next refresh
    attempt([&] {
        if (pos != 0) {
            int v = int(double(pos) / scrollScale_);
            v = qMax(ScrollBar()->minimum(), qMin(v, ScrollBar()->maximum()));
            ScrollBar()->setValue(v);
        }
    });
    // Not refilled while a fill is already running, since filling selects entries and may lead
    // back here.
    attempt([&] {
        if (lay().QuickFindDropDown && !filling_)
            FillQuickFindValues();
    });
    attempt([&] { UpdateButtons(); });
    scrollUpdate_ = false;
    return QVariant();
}

// A lighter repositioning than RecordSetReposition. It keeps the current scale, rounds halves to
// even, and clamps the value to at least 1 and at most the bar's maximum; buttons and the
// quick-find list are left alone.
void KON::PositionRefresh()
{
    int pos = 0;
    try {
        pos = position();
        setLabelCaption(QString::number(pos) + QStringLiteral(" of ") + QString::number(CountByClone(rs())));
    } catch (const lh::Error&) {
        pos = 0;
    }
    scrollUpdate_ = true;
    ScrollBar()->setRange(actions_->RecordCount() > 0 ? 1 : 0, roundHalfEven(double(actions_->RecordCount()) / scrollScale_));
    if (pos != 0) {
        double v = double(pos) / scrollScale_;
        v = qMin(qMax(v, 1.0), double(ScrollBar()->maximum()));
        ScrollBar()->setValue(roundHalfEven(v));
    }
    scrollUpdate_ = false;
}

// ---- the actions ----------------------------------------------------------------------------

void KON::runAction(const QString& tag)
{
    actions_->Run(tag);
}

// ---- binding, remembered record, quick find ------------------------------------------------

QVariant KON::OpenRecordset()
{
    // Binding falls back to the window's data source named DAOMAIN in any case, then to its first
    // data source. If there is none, a message is shown and the call ends.
    if (!dataCtl_) {
        lh::db::DataSource* found = nullptr;
        const auto all = window()->findChildren<lh::db::DataSource*>();
        for (auto* src : all)
            if (src->objectName().toUpper() == QLatin1String("DAOMAIN")) {
                found = src;
                break;
            }
        if (!found && !all.isEmpty())
            found = all.first();
        if (!found) {
            lh::MsgBox(QStringLiteral("Datacontrol was not set!"), lh::vbOKOnly, QString());
            return QVariant();
        }
        SetDataCtl(found);
    }
    // The remembered ID for this host is sought in the record set.
    if (rememberLast_) {
        const QString id = KonLastViewed::Read(hostName());
        if (opt().DataMode == 1) {
            if (!dataCtl_->hasRecordset())
                return QVariant();
            lh::db::Recordset& r = rs();
            const QString name = r.field(opt().IDField).name;
            actions_->FindByCondition(name, id, actions_->IdIsText());
        } else if (opt().DataMode == 2) {
            lh::db::Recordset& r = rs();
            if (r.bof() && r.eof()) {
                if (QAction* a = Button(QStringLiteral("Add")))
                    runAction(a->data().toString());
            } else {
                const QString name = r.field(opt().IDField).name;
                const QVariant mark = r.bookmark();
                if (!actions_->IdIsText())
                    r.moveFirst();
                actions_->FindByCondition(name, id, actions_->IdIsText());
                if (r.noMatch())
                    r.setBookmark(mark);
            }
        }
    }
    // Count first, because the label, bar and buttons all read the count just refreshed.
    GetRecordCount();
    RecordSetReposition();
    UpdateButtons();
    // With no records, adding starts at once and Add is disabled, since a new record is already
    // under way.
    if (actions_->RecordCount() == 0) {
        if (QAction* a = Button(QStringLiteral("Add")))
            runAction(a->data().toString());
        if (QAction* a = Button(QStringLiteral("Add")))
            layout_->SetButtonEnabled(a, false);
        emit BeforeAdd();
        setLabelCaption(QStringLiteral("Adding Record"));
    } else if (actions_->AddingRecord() && rs().editMode() != lh::db::EditMode::AddNew) {
        // Opened again over records (another workstation added the first):
        // the new record begun on the empty table is given up.
        actions_->setAddingRecord(false);
        ScrollBar()->setEnabled(true);
    }
    // The field list is rebuilt from the record set's field names. The stored quick-find field is
    // chosen only on an exact, case-sensitive match.
    FieldList()->clear();
    for (const lh::db::FieldInfo& f : rs().fields())
        FieldList()->addItem(f.name);
    const int at = FieldList()->findText(quickFindField_, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!quickFindField_.isEmpty() && at >= 0) {
        FieldList()->setCurrentIndex(at);
        cboFieldList_Click();
        QuickFindFrame()->setTitle(QStringLiteral("Quick Find: ") + FieldList()->currentText());
    }
    return QVariant();
}

// Choosing a field hides the list, makes that field the quick-find field and rebuilds the values.
void KON::cboFieldList_Click()
{
    FieldList()->hide();
    QuickFindFrame()->setTitle(QStringLiteral("Quick Find: ") + FieldList()->currentText());
    quickFindField_ = FieldList()->currentText();
    FillQuickFindValues();
}

// The clone is walked so the record shown does not move. Flag sets filling_ for the whole fill and
// clears it on return or throw.
void KON::FillQuickFindValues()
{
    QuickFindList()->clear();
    lh::db::Recordset c = rs().clone();
    struct Flag {
        bool& f;
        explicit Flag(bool& x) : f(x) { f = true; }
        ~Flag() { f = false; }
    } filling(filling_);
    QVariant current;
    try {
        current = idValue();
    } catch (const lh::Error&) {
    }
    // Moving to the last row and back to the first lets the clone's count and walk cover every
    // row. Rows whose value is null or blank get no entry, and a value repeated in several rows
    // gets one entry per row.
    if (c.recordCount() != 0) {
        c.moveLast();
        c.moveFirst();
        while (!c.eof()) {
            const QVariant v = c.value(quickFindField_);
            const QString text = (v.isValid() && v.typeId() != QMetaType::Nullptr) ? v.toString() : QString();
            if (!text.trimmed().isEmpty()) {
                // The entry carries the record's identifier as it is, so
                // text identifiers are found as well as numbers.
                const QVariant id = c.value(opt().IDField);
                QuickFindList()->addItem(text, id);
                // The entry of the record shown becomes current. The click handler then returns at
                // once because filling_ is set, so nothing moves.
                if (current.isValid() && id == current) {
                    QuickFindList()->setCurrentIndex(QuickFindList()->count() - 1);
                    cboQuickFind_Click();
                }
            }
            c.moveNext();
        }
    }
}

// Moves to the record whose ID is stored in the chosen entry, bound as a parameter. Any error is
// swallowed, and the label, bar and buttons are refreshed whether or not the move happened.
void KON::cboQuickFind_Click()
{
    // The list filled on the record shown names that record: nothing moves.
    if (filling_)
        return;
    try {
        const QVariant id = QuickFindList()->currentData();
        // Another record over what was typed: asked first (the list is
        // filled again on the record shown when the clerk stays).
        if (!actions_->KeepOrAsk()) {
            RecordSetReposition();
            return;
        }
        lh::db::Recordset& r = rs();
        r.findFirst(lh::db::quoteName(opt().IDField) + "=?", {id});
        // A choice made while adding leaves the new record as a move does;
        // the navigator then no longer claims to be adding.
        if (actions_->AddingRecord() && r.editMode() == lh::db::EditMode::None) {
            actions_->setAddingRecord(false);
            ScrollBar()->setEnabled(true);
        }
    } catch (...) {
    }
    try {
        RecordSetReposition();
    } catch (...) {
    }
}

// ---- the scroll bar -----------------------------------------------------------------------

void KON::scrollMove()
{
    // While dragging, the slider's position is read, since the value may not have followed it yet.
    const int v = ScrollBar()->isSliderDown() ? ScrollBar()->sliderPosition() : ScrollBar()->value();
    // Another record over what was typed: the clerk is asked first, and a
    // Cancel puts the bar back on the record shown.
    bool kept = false;
    // KeepOrAsk returns false when the clerk chooses to stay; kept then becomes true.
    RunGuarded(QStringLiteral("Sub 'HScroll1_Change' of User Control 'KON'"), QString::fromLatin1(kSource),
               [&] { kept = !actions_->KeepOrAsk(); });
    if (kept) {
        PositionRefresh();
        return;
    }
    // Runs a step and retries it once on any lh::Error other than 91. Error 91 is rethrown at
    // once, and a second failure propagates.
    auto twice = [](auto&& f) {
        try {
            f();
        } catch (const lh::Error& e) {
            if (e.number() == 91)
                throw;
            f();
        }
    };
    RunGuarded(QStringLiteral("Sub 'HScroll1_Change' of User Control 'KON'"), QString::fromLatin1(kSource), [&] {
        try {
            twice([&] {
                // A bar value is turned back into a position: with offset 0 and scale 1, value 10
                // gives 10 in DataMode 1 and 9 in the other modes.
                const int p = int((double(v) - positionOffset()) * scrollScale_);
                rs().setAbsolutePosition(opt().DataMode == 1 ? p : p - 1);
            });
            twice([&] { SaveLastViewedID(); });
            twice([&] { UpdateButtons(); });
            twice([&] { RecordSetReposition(); });
        } catch (const lh::Error& e) {
            if (e.number() != 91) // no record set behind the bar: nothing to move
                throw;
        } catch (const std::exception&) {
        }
    });
}

// The first change after a drag step only clears the skip flag. Changes made by the program while
// scrollUpdate_ is set never move the record.
void KON::HScroll1_Change()
{
    if (skipChange_) {
        skipChange_ = false;
        return;
    }
    if (!scrollUpdate_)
        scrollMove();
}

// The record follows the drag at each step; the flag stops the value change that follows from
// moving it again.
void KON::HScroll1_Scroll()
{
    if (!scrollUpdate_)
        scrollMove();
    skipChange_ = true;
}

// ---- keys, layout, pictures and form sizing ------------------------------------------------

QString KON::HelpText() const { return keys_->HelpText(); }
// The keys part decides whether a key is handled; the result is its answer.
bool KON::PreviewKeys(qint32 KeyCode, quint8 Shift) { return keys_->PreviewKeys(KeyCode, Shift); }

// The parts are arranged again at each showing, so property changes made while hidden take effect.
void KON::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    layout_->Arrange();
}

// The layout draws itself; the return value is always empty.
QVariant KON::Paint()
{
    layout_->Paint();
    return QVariant();
}

// Whether the toolbar loads from the path is decided by the layout.
bool KON::LoadToolbar(const QString& Path) { return layout_->LoadToolbar(Path); }

// The borders are passed to the layout, which sizes the host form around the controls.
void KON::SizeFormToControls(float HorzBorder, float VertBorder) { layout_->SizeFormToControls(HorzBorder, VertBorder); }
