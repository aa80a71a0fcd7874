#include "levyhall/navigation/kon.h"

#include "platform/db/errors.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "platform/ui/prompter.h"
#include "platform/ui/twips.h"
#include "toolvane/brennafunctions.h"
#include "toolvane/formsutil.h"
#include "toolvane/toolbarpictures.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

const char* const kSource = "Levyhall.KON";

// The thirteen buttons in toolbar order, with their design picture keys.
struct ButtonDef {
    const char* key;
    const char* picture;
};
const ButtonDef kButtons[] = {
    {"First", "First"}, {"Prev", "Prev"}, {"Next", "Next"}, {"Last", "Last"}, {"Add", "Add"},
    {"Save", "Save"}, {"Copy", "Copy"}, {"Undo", "Undo"}, {"Delete", "Del"}, {"Find", "Find"},
    {"View", "View"}, {"Print", "Print"}, {"Exit", "Exit"},
};

// Design measures, twips.
constexpr int kButtonWidth = 585;
constexpr int kButtonHeight = 570;      // a button without caption
constexpr int kToolbarHeight = 810;     // the toolbar with captions under the pictures
constexpr int kStatusHeight = 375;
constexpr int kScrollHeight = 255;

int roundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// A plain picture for a button until a folder of pictures is loaded.
QIcon designPicture(const QString& key)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(220, 228, 245));
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, key.left(2));
    p.end();
    return QIcon(pm);
}

// Virtual-key codes of the keys the navigator knows; 0 for any other key.
qint32 virtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // 'A'..'Z' share their codes
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Space: return 32;
    default: return 0x0100 + (qtKey & 0xFF); // outside every shortcut
    }
}

quint8 shiftState(Qt::KeyboardModifiers m)
{
    return quint8(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0));
}

QRect toPixels(const QRect& t)
{
    return QRect(lh::twipsToPixels(t.left()), lh::twipsToPixels(t.top()), lh::twipsToPixels(t.width()),
                 lh::twipsToPixels(t.height()));
}

} // namespace

// ---- what the actions ask of the window ----------------------------------------------

class KonWindowView : public KonActionView {
public:
    explicit KonWindowView(KON* kon) : k(kon) {}
    void UpdateButtons() override { k->UpdateButtons(); }
    void ShowPosition() override { k->PositionRefresh(); }
    void RecordSetReposition() override { k->RecordSetReposition(); }
    void SetScrollEnabled(bool on) override { k->hscroll_->setEnabled(on); }
    void ShowAdding() override { k->setLabelCaption(QStringLiteral("Adding Record")); }
    void ClearStatusMessage() override { tv::setStatusPanelText(k->statusBar_, 1, QString()); }
    void SaveLastViewedID() override { k->SaveLastViewedID(); }
    void HideHost() override
    {
        if (k->host_)
            k->host_->hide();
    }
    void LetEventsRun() override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

private:
    KON* k;
};

// ---- construction -----------------------------------------------------------------

KON::KON(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KON1"));

    // The actions' events are the navigator's own.
    actions_ = new KonActions(this);
    view_ = std::make_unique<KonWindowView>(this);
    actions_->setView(view_.get());
    connect(actions_, &KonActions::AfterDelete, this, &KON::AfterDelete);
    connect(actions_, &KonActions::CopyRecord, this, &KON::CopyRecord);
    connect(actions_, &KonActions::BeforeAdd, this, &KON::BeforeAdd);
    connect(actions_, &KonActions::Find, this, &KON::Find);
    connect(actions_, &KonActions::ExitScreen, this, &KON::ExitScreen);
    connect(actions_, &KonActions::AfterExitScreen, this, &KON::AfterExitScreen);
    connect(actions_, &KonActions::DeleteRecord, this, &KON::DeleteRecord);
    connect(actions_, &KonActions::View, this, &KON::View);
    connect(actions_, &KonActions::AfterAdd, this, &KON::AfterAdd);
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

    picKONw_ = new QLabel(this);
    picKONw_->setObjectName(QStringLiteral("picKON"));
    picKONw_->setPixmap(designPicture(QStringLiteral("KON")).pixmap(32, 30));
    gKON_.w = picKONw_;
    setPart(gKON_, QRect(0, 0, 480, 450));
    picKONw_->hide();

    picToolBarw_ = new QWidget(this);
    picToolBarw_->setObjectName(QStringLiteral("picToolBar"));
    gToolBar_.w = picToolBarw_;
    setPart(gToolBar_, QRect(600, 0, 7575, 800));

    toolbar_ = new QWidget(picToolBarw_);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setGeometry(toPixels(QRect(0, 0, 12075, kToolbarHeight)));
    QFont captions = toolbar_->font();
    captions.setPointSizeF(7.5); // "Delete" fits under its picture
    toolbar_->setFont(captions);
    int left = 0;
    for (const ButtonDef& b : kButtons) {
        const QString key = QString::fromLatin1(b.key);
        auto* a = new QAction(designPicture(QString::fromLatin1(b.picture)), key, toolbar_);
        a->setObjectName(key);
        a->setProperty("key", key);
        a->setData(key); // the tag names the action
        toolbar_->addAction(a);
        auto* w = new QToolButton(toolbar_);
        w->setObjectName(QStringLiteral("btn") + key);
        w->setDefaultAction(a);
        w->setAutoRaise(true);
        w->setIconSize(QSize(32, 32));
        w->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        w->installEventFilter(this);
        const QString u = key.toUpper();
        buttons_.insert(u, a);
        buttonWidgets_.insert(u, w);
        buttonTwips_.insert(u, QRect(left, 0, kButtonWidth, kToolbarHeight));
        w->setGeometry(toPixels(buttonTwips_.value(u)));
        left += kButtonWidth;
        buttonOrder_.append(a);
        connect(a, &QAction::triggered, this, [this, a] { buttonClicked(a); });
    }

    lblRecordNumber_ = new QLabel(QStringLiteral("Record 99,999 of 99,999"), this);
    lblRecordNumber_->setObjectName(QStringLiteral("lblRecordNumber"));
    gLabel_.w = lblRecordNumber_;
    setPart(gLabel_, QRect(0, 5040, 2055, kScrollHeight));

    hscroll_ = new QScrollBar(Qt::Horizontal, this);
    hscroll_->setObjectName(QStringLiteral("HScroll1"));
    hscroll_->setTracking(false);
    hscroll_->setPageStep(1);
    hscroll_->setRange(0, 0);
    gScroll_.w = hscroll_;
    setPart(gScroll_, QRect(2040, 5040, 7575, kScrollHeight));
    connect(hscroll_, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
    connect(hscroll_, &QScrollBar::sliderMoved, this, [this](int) { HScroll1_Scroll(); });
    connect(hscroll_, &QScrollBar::sliderReleased, this, [this] {
        // A drag that ends where it began sends no change to skip.
        if (hscroll_->sliderPosition() == hscroll_->value())
            skipChange_ = false;
    });

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    tv::addStatusPanel(statusBar_, 1);
    tv::addStatusPanel(statusBar_, 2)->setObjectName(QStringLiteral("time"));
    tv::addStatusPanel(statusBar_, 3)->setObjectName(QStringLiteral("date"));
    statusBar_->setGeometry(toPixels(QRect(0, 5280, 9660, kStatusHeight)));
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &KON::updateTimeDate);
    clock_->start();
    updateTimeDate();

    fmeQuickFind_ = new QGroupBox(QStringLiteral("Quick Find"), this);
    fmeQuickFind_->setObjectName(QStringLiteral("fmeQuickFind"));
    gQuickFind_.w = fmeQuickFind_;
    setPart(gQuickFind_, QRect(5880, 3480, 3015, 615));
    fmeQuickFind_->installEventFilter(this);
    fmeQuickFind_->hide();
    cboQuickFind_ = new QComboBox(fmeQuickFind_);
    cboQuickFind_->setObjectName(QStringLiteral("cboQuickFind"));
    cboQuickFind_->setGeometry(toPixels(QRect(120, 240, 2775, 315)));
    cboFieldList_ = new QComboBox(fmeQuickFind_);
    cboFieldList_->setObjectName(QStringLiteral("cboFieldList"));
    cboFieldList_->setGeometry(toPixels(QRect(120, 240, 2775, 315)));
    cboFieldList_->hide();
    connect(cboFieldList_, &QComboBox::activated, this, [this](int) {
        try {
            cboFieldList_Click();
        } catch (const lh::Error& e) {
            reportFromHandler(e, QStringLiteral("Sub 'cboFieldList_Click' of User Control 'KON'"));
        }
    });
    connect(cboQuickFind_, &QComboBox::activated, this, [this](int) { cboQuickFind_Click(); });

    picLogo_ = new LogoPictureBox(this);
    picLogo_->setObjectName(QStringLiteral("picLogo"));
    picLogo_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    QFont lf(QStringLiteral("Arial"));
    lf.setPointSize(12);
    lf.setBold(true);
    picLogo_->setFont(lf);
    gLogo_.w = picLogo_;
    setPart(gLogo_, QRect(0, 120, 275, 3885));

    picIconw_ = new QLabel(this);
    picIconw_->setObjectName(QStringLiteral("picIcon"));
    gIcon_.w = picIconw_;
    setPart(gIcon_, QRect(0, 0, 15, 15));

    gSelf_.w = this;
    gSelf_.twips = QRect(0, 0, 9660, 5655);
    resize(toPixels(gSelf_.twips).size());

    InitProperties();
}

KON::~KON()
{
    actions_->setView(nullptr);
    if (qApp)
        qApp->removeEventFilter(this);
}

void KON::setPart(Part& p, const QRect& twips)
{
    p.twips = twips;
    if (p.w == this) {
        setGeometry(toPixels(twips));
        return;
    }
    if (p.w)
        p.w->setGeometry(toPixels(twips));
}

QRect KON::TwipsGeometry(const QString& part) const
{
    const QString u = part.toUpper();
    if (u == QLatin1String("PICTOOLBAR")) return gToolBar_.twips;
    if (u == QLatin1String("LBLRECORDNUMBER")) return gLabel_.twips;
    if (u == QLatin1String("HSCROLL1")) return gScroll_.twips;
    if (u == QLatin1String("FMEQUICKFIND")) return gQuickFind_.twips;
    if (u == QLatin1String("PICLOGO")) return gLogo_.twips;
    if (u == QLatin1String("PICICON")) return gIcon_.twips;
    if (u == QLatin1String("PICKON")) return gKON_.twips;
    if (u == QLatin1String("KON")) return gSelf_.twips;
    return QRect();
}

// ---- property helpers ----------------------------------------------------------------

void KON::raise(long number, const char* source) const
{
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
    layoutPass();
}

// Version, Shift, Control, Alt and ActionComplete cannot be set from outside.
void KON::guardRunTimeOnly(const char* source) const
{
    raise(userMode_ ? ErrSetAtRunTime : ErrSetNotPermitted, source);
}

void KON::SetEnabled(bool v) { enabled_ = v; changed("Enabled"); }
QString KON::Version() const
{
#ifdef LH_VERSION_MAJOR
    return QStringLiteral("%1.%2.%3").arg(LH_VERSION_MAJOR).arg(LH_VERSION_MINOR).arg(LH_VERSION_PATCH);
#else
    return QCoreApplication::applicationVersion();
#endif
}
void KON::SetVersion(const QString&) { guardRunTimeOnly("Version"); }
void KON::SetTableName(const QString& v) { actions_->Options().TableName = v; changed("TableName"); }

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

QString KON::StatusMessage() const
{
    if (userMode_)
        raise(ErrGetAtRunTime, "StatusMessage");
    return QString();
}

QString KON::statusMessageForMeta() const
{
    // Read by name (the meta-object): never raises.
    return userMode_ ? tv::statusPanelText(statusBar_, 1) : QString();
}

void KON::SetStatusMessage(const QString& text)
{
    if (!userMode_)
        raise(ErrSetNotPermitted, "StatusMessage");
    tv::setStatusPanelText(statusBar_, 1, text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void KON::SetReadOnly(bool v) { actions_->Options().ReadOnly = v; changedLayout("ReadOnly"); }
void KON::SetAutoSave(bool v) { actions_->Options().AutoSave = v; changed("AutoSave"); }
void KON::SetKeyField(const QString& v) { keyField_ = v; changed("KeyField"); }
void KON::SetAllowDupKeyFieldEntries(bool v) { allowDup_ = v; changed("AllowDupKeyFieldEntries"); }
void KON::SetAllowDeletionOfLastRecord(bool v) { allowDelLast_ = v; changed("AllowDeletionOfLastRecord"); }
void KON::SetCopyRecordButton(bool v) { copyButton_ = v; changed("CopyRecordButton"); }
void KON::SetIDField(const QString& v) { actions_->Options().IDField = v; changed("IDField"); }
void KON::SetAnswered(bool v)
{
    if (!userMode_)
        raise(ErrSetNotPermitted, "Answered");
    answered_ = v;
    changed("Answered");
}
QVariant KON::Response() const
{
    if (userMode_)
        raise(ErrGetAtRunTime, "Response");
    return response_;
}
void KON::SetResponse(const QVariant& v)
{
    if (!userMode_)
        raise(ErrSetNotPermitted, "Response");
    response_ = v;
    changed("Response");
}
void KON::SetReply(const QString& v)
{
    if (!userMode_)
        raise(ErrSetNotPermitted, "Reply");
    actions_->SetReply(v);
    changed("Reply");
}
void KON::SetRememberLastRecord(bool v) { rememberLast_ = v; changed("RememberLastRecord"); }
void KON::SetCaption(const QString& v) { caption_ = v; changedLayout("Caption"); }
void KON::SetLabelStartColor(lh::OleColor v) { labelStart_ = v; changedLayout("LabelStartColor"); }
void KON::SetLabelEndColor(lh::OleColor v) { labelEnd_ = v; changedLayout("LabelEndColor"); }
lh::OleColor KON::LabelTextColor() const { return picLogo_->ForeColor(); }
void KON::SetLabelTextColor(lh::OleColor v) { picLogo_->SetForeColor(v); changedLayout("LabelTextColor"); }
void KON::SetViewButton(bool v) { viewButton_ = v; changedLayout("ViewButton"); }
void KON::SetDeleteButton(bool v) { deleteButton_ = v; changedLayout("DeleteButton"); }
void KON::SetSaveButton(bool v) { saveButton_ = v; changedLayout("SaveButton"); }
void KON::SetUndoButton(bool v) { undoButton_ = v; changedLayout("UndoButton"); }
void KON::SetMoveButtons(bool v) { moveButtons_ = v; changedLayout("MoveButtons"); }
void KON::SetPrintButton(bool v) { printButton_ = v; changedLayout("PrintButton"); }
void KON::SetAddButton(bool v) { addButton_ = v; changedLayout("AddButton"); }
void KON::SetFindButton(bool v) { findButton_ = v; changedLayout("FindButton"); }
void KON::SetToolTips(bool v) { toolTips_ = v; changedLayout("ToolTips"); }
void KON::SetAppTitle(const QString& v) { actions_->Options().AppTitle = v; changed("AppTitle"); }
void KON::SetLogo(const QPixmap& v)
{
    logo_ = v;
    picIconw_->setPixmap(v);
    if (v.isNull())
        setPart(gIcon_, QRect(gIcon_.twips.left(), gIcon_.twips.top(), 0, 15));
    changedLayout("Logo");
}
void KON::SetLogoAppearance(qint16 v)
{
    logoAppearance_ = v;
    picIconw_->setFrameStyle(v == 1 ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    changed("LogoAppearance");
}
void KON::SetToolBarPosition(qint32 v) { toolBarPosition_ = v; changedLayout("ToolBarPosition"); }
void KON::SetButtonLabels(bool v) { buttonLabels_ = v; changedLayout("ButtonLabels"); }
bool KON::HideatDesignTime() const
{
    if (userMode_)
        raise(ErrGetAtRunTime, "HideatDesignTime");
    return hideAtDesignTime_;
}
void KON::SetHideatDesignTime(bool v)
{
    if (userMode_)
        raise(ErrSetAtRunTime, "HideatDesignTime");
    hideAtDesignTime_ = v;
    changed("HideatDesignTime");
}
void KON::SetDataMode(qint32 v)
{
    if (v < 0 || v > 255)
        raise(ErrOverflow, "DataMode");
    opt().DataMode = v;
    changed("DataMode");
}
void KON::SetQuickFindDropDown(bool v) { quickFind_ = v; changed("QuickFindDropDown"); }
void KON::SetQuickFindDropDownField(const QString& v) { quickFindField_ = v; changed("QuickFindDropDownField"); }
void KON::SetQuickFindDropDownLocation(qint32 v) { quickFindLocation_ = v; changed("QuickFindDropDownLocation"); }
void KON::SetShift(bool) { guardRunTimeOnly("Shift"); }
void KON::SetControl(bool) { guardRunTimeOnly("Control"); }
void KON::SetAlt(bool) { guardRunTimeOnly("Alt"); }
void KON::SetActionComplete(bool) { guardRunTimeOnly("ActionComplete"); }
void KON::SetParentControl(const QString& v) { parentControl_ = v.toUpper(); changed("ParentControl"); }
void KON::SetShowStatusBar(bool v)
{
    showStatusBar_ = v;
    statusBar_->setVisible(v);
    changed("ShowStatusBar");
}
void KON::SetToolbarStyle(qint32 v)
{
    toolbarStyle_ = v;
    changed("ToolbarStyle");
}
void KON::SetToolbarOffsetX(float v) { offsetX_ = v; changedLayout("ToolbarOffsetX"); }
void KON::SetToolbarOffsetY(float v) { offsetY_ = v; changedLayout("ToolbarOffsetY"); }
void KON::SetExitButton(bool v) { exitButton_ = v; changedLayout("ExitButton"); }
void KON::SetUnloadParentFormOnExitButton(bool v)
{
    actions_->Options().UnloadParentFormOnExitButton = v;
    changed("UnloadParentFormOnExitButton");
}
void KON::SetShowTimeDateInStatusBar(bool v)
{
    showTimeDate_ = v;
    if (QLabel* l = tv::statusPanel(statusBar_, 2)) l->setVisible(v);
    if (QLabel* l = tv::statusPanel(statusBar_, 3)) l->setVisible(v);
    changed("ShowTimeDateInStatusBar");
}

// ---- property bag ----------------------------------------------------------------------

void KON::InitProperties()
{
    enabled_ = false;
    opt().TableName = QStringLiteral("Record");
    opt().ReadOnly = false;
    opt().AutoSave = false;
    keyField_.clear();
    allowDup_ = true;
    allowDelLast_ = false;
    copyButton_ = false;
    opt().IDField = QStringLiteral("ID");
    answered_ = false;
    response_ = QString();
    actions_->SetReply(QString());
    rememberLast_ = true;
    caption_.clear();
    labelStart_ = 0xFFFF;
    labelEnd_ = 0xFF0000;
    viewButton_ = false;
    deleteButton_ = saveButton_ = undoButton_ = moveButtons_ = true;
    printButton_ = false;
    addButton_ = findButton_ = true;
    toolTips_ = false;
    opt().AppTitle = QStringLiteral("KONAVIGATE");
    toolBarPosition_ = 1;
    buttonLabels_ = true;
    hideAtDesignTime_ = true;
    opt().DataMode = 1;
    quickFind_ = false;
    quickFindField_.clear();
    quickFindLocation_ = 0;
    shift_ = control_ = alt_ = false;
    actions_->setActionComplete(false);
    parentControl_.clear();
    showStatusBar_ = true;
    offsetX_ = offsetY_ = 0;
    exitButton_ = true;
    opt().UnloadParentFormOnExitButton = false;
    showTimeDate_ = true;
}

void KON::ReadProperties(const lh::PropertyBag& bag)
{
    auto b = [&](const char* k, bool d) { return bag.ReadProperty(QString::fromLatin1(k), d).toBool(); };
    auto s = [&](const char* k, const QString& d) { return bag.ReadProperty(QString::fromLatin1(k), d).toString(); };
    auto i = [&](const char* k, qint64 d) { return bag.ReadProperty(QString::fromLatin1(k), d).toLongLong(); };
    auto f = [&](const char* k, float d) { return bag.ReadProperty(QString::fromLatin1(k), d).toFloat(); };
    enabled_ = b("Enabled", false);
    opt().TableName = s("TableName", QStringLiteral("Record"));
    dataCtlName_ = s("DataCtl", QString());
    if (!dataCtlName_.isEmpty()) {
        for (auto* src : window()->findChildren<lh::db::DataSource*>())
            if (src->objectName().compare(dataCtlName_, Qt::CaseInsensitive) == 0) {
                SetDataCtl(src);
                break;
            }
    }
    tv::setStatusPanelText(statusBar_, 1, s("StatusMessage", QString()));
    opt().ReadOnly = b("ReadOnly", false);
    opt().AutoSave = b("AutoSave", false);
    keyField_ = s("KeyField", QString());
    allowDup_ = b("AllowDupKeyFieldEntries", true);
    allowDelLast_ = b("AllowDeletionOfLastRecord", false);
    copyButton_ = b("CopyRecordButton", false);
    opt().IDField = s("IDField", QStringLiteral("ID"));
    answered_ = b("Answered", false);
    response_ = bag.ReadProperty(QStringLiteral("Response"), QString());
    actions_->SetReply(s("Reply", QString()));
    rememberLast_ = b("RememberLastRecord", true);
    caption_ = s("Caption", QString());
    labelStart_ = lh::OleColor(i("LabelStartColor", 0xFFFF));
    labelEnd_ = lh::OleColor(i("LabelEndColor", 0xFF0000));
    picLogo_->SetForeColor(lh::OleColor(i("LabelTextColor", 0)));
    viewButton_ = b("ViewButton", false);
    deleteButton_ = b("DeleteButton", true);
    saveButton_ = b("SaveButton", true);
    undoButton_ = b("UndoButton", true);
    moveButtons_ = b("MoveButtons", true);
    printButton_ = b("PrintButton", false);
    addButton_ = b("AddButton", true);
    findButton_ = b("FindButton", true);
    toolTips_ = b("ToolTips", false);
    opt().AppTitle = s("AppTitle", QStringLiteral("KONAVIGATE"));
    const QVariant logo = bag.ReadProperty(QStringLiteral("Logo"), QByteArray());
    logo_ = QPixmap();
    if (logo.canConvert<QPixmap>() && logo.typeId() == QMetaType::QPixmap)
        logo_ = logo.value<QPixmap>();
    else if (!logo.toByteArray().isEmpty())
        logo_.loadFromData(logo.toByteArray());
    picIconw_->setPixmap(logo_);
    logoAppearance_ = qint16(i("LogoAppearance", 1));
    toolBarPosition_ = qint32(i("ToolBarPosition", 1));
    buttonLabels_ = b("ButtonLabels", true);
    hideAtDesignTime_ = b("HideatDesignTime", true);
    const qint64 dm = i("DataMode", 1);
    if (dm < 0 || dm > 255)
        raise(ErrOverflow, "DataMode");
    opt().DataMode = int(dm);
    quickFind_ = b("QuickFindDropDown", false);
    quickFindField_ = s("QuickFindDropDownField", QString());
    quickFindLocation_ = qint32(i("QuickFindDropDownLocation", 0));
    shift_ = b("Shift", false);
    control_ = b("Control", false);
    alt_ = b("Alt", false);
    actions_->setActionComplete(b("ActionComplete", false));
    parentControl_ = s("ParentControl", QString()).toUpper();
    showStatusBar_ = b("ShowStatusBar", true);
    toolbarStyle_ = qint32(i("ToolbarStyle", 1));
    offsetX_ = f("ToolbarOffsetX", 0);
    offsetY_ = f("ToolbarOffsetY", 0);
    exitButton_ = b("ExitButton", true);
    opt().UnloadParentFormOnExitButton = b("UnloadParentFormOnExitButton", false);
    showTimeDate_ = b("ShowTimeDateInStatusBar", true);
    if (QLabel* l = tv::statusPanel(statusBar_, 2)) l->setVisible(showTimeDate_);
    if (QLabel* l = tv::statusPanel(statusBar_, 3)) l->setVisible(showTimeDate_);
}

void KON::WriteProperties(lh::PropertyBag& bag) const
{
    auto w = [&](const char* k, const QVariant& v, const QVariant& d) { bag.WriteProperty(QString::fromLatin1(k), v, d); };
    w("Enabled", enabled_, false);
    w("TableName", opt().TableName, QStringLiteral("Record"));
    w("DataCtl", dataCtl_ ? dataCtl_->objectName() : QString(), QString());
    w("StatusMessage", QString(), QString());
    w("ReadOnly", opt().ReadOnly, false);
    w("AutoSave", opt().AutoSave, false);
    w("KeyField", keyField_, QString());
    w("AllowDupKeyFieldEntries", allowDup_, true);
    w("AllowDeletionOfLastRecord", allowDelLast_, false);
    w("CopyRecordButton", copyButton_, false);
    w("IDField", opt().IDField, QStringLiteral("ID"));
    w("Answered", answered_, false);
    w("Response", response_, QString());
    w("Reply", actions_->Reply(), QString());
    w("RememberLastRecord", rememberLast_, true);
    w("Caption", caption_, QString());
    w("LabelStartColor", qint64(labelStart_), qint64(0xFFFF));
    w("LabelEndColor", qint64(labelEnd_), qint64(0xFF0000));
    w("LabelTextColor", qint64(picLogo_->ForeColor()), qint64(0));
    w("ViewButton", viewButton_, false);
    w("DeleteButton", deleteButton_, true);
    w("SaveButton", saveButton_, true);
    w("UndoButton", undoButton_, true);
    w("MoveButtons", moveButtons_, true);
    w("PrintButton", printButton_, false);
    w("AddButton", addButton_, true);
    w("FindButton", findButton_, true);
    w("ToolTips", toolTips_, false);
    w("AppTitle", opt().AppTitle, QStringLiteral("KONAVIGATE"));
    // the picture as PNG bytes; none is the empty default
    QByteArray png;
    if (!logo_.isNull()) {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        logo_.save(&buf, "PNG");
    }
    w("Logo", png, QByteArray());
    w("LogoAppearance", qint64(logoAppearance_), qint64(1));
    w("ToolBarPosition", qint64(toolBarPosition_), qint64(1));
    w("ButtonLabels", buttonLabels_, true);
    w("HideatDesignTime", hideAtDesignTime_, true);
    w("DataMode", qint64(opt().DataMode), qint64(1));
    w("QuickFindDropDown", quickFind_, false);
    w("QuickFindDropDownField", quickFindField_, QString());
    w("QuickFindDropDownLocation", qint64(quickFindLocation_), qint64(0));
    w("Shift", shift_, false);
    w("Control", control_, false);
    w("Alt", alt_, false);
    w("ActionComplete", actions_->ActionComplete(), false);
    w("ParentControl", parentControl_, QString());
    w("ShowStatusBar", showStatusBar_, true);
    w("ToolbarStyle", qint64(toolbarStyle_), qint64(1));
    w("ToolbarOffsetX", offsetX_, 0.0f);
    w("ToolbarOffsetY", offsetY_, 0.0f);
    w("ExitButton", exitButton_, true);
    w("UnloadParentFormOnExitButton", opt().UnloadParentFormOnExitButton, false);
    w("ShowTimeDateInStatusBar", showTimeDate_, true);
    bag.WriteProperty(QStringLiteral("Version"), QString(), QVariant());
}

// ---- the toolbar -----------------------------------------------------------------------

QAction* KON::Button(const QString& key) const
{
    return buttons_.value(key.toUpper(), nullptr);
}

bool KON::ButtonEnabled(const QString& key) const
{
    // A hidden action reads as disabled, so the state is kept here too; a
    // visible button that the host disabled itself counts as disabled.
    QAction* a = Button(key);
    return a && buttonEnabled_.value(key.toUpper(), true) && (!a->isVisible() || a->isEnabled());
}

void KON::setButtonEnabled(QAction* a, bool on)
{
    buttonEnabled_.insert(a->property("key").toString().toUpper(), on);
    a->setEnabled(on);
}

bool KON::ButtonVisible(const QString& key) const
{
    QAction* a = Button(key);
    return a && a->isVisible();
}

// Whether the switches show the button: ReadOnly hides the buttons that
// change records. A button they hide is not run by its shortcut either.
bool KON::buttonSwitchedOn(const QString& key) const
{
    const QString k = key.toUpper();
    if (opt().ReadOnly)
        for (const char* changing : {"SAVE", "COPY", "ADD", "DELETE", "UNDO"})
            if (k == QLatin1String(changing))
                return false;
    if (k == QLatin1String("FIRST") || k == QLatin1String("PREV") || k == QLatin1String("NEXT") || k == QLatin1String("LAST"))
        return moveButtons_;
    if (k == QLatin1String("ADD")) return addButton_;
    if (k == QLatin1String("SAVE")) return saveButton_;
    if (k == QLatin1String("COPY")) return copyButton_;
    if (k == QLatin1String("UNDO")) return undoButton_;
    if (k == QLatin1String("DELETE")) return deleteButton_;
    if (k == QLatin1String("FIND")) return findButton_;
    if (k == QLatin1String("VIEW")) return viewButton_;
    if (k == QLatin1String("PRINT")) return printButton_;
    return true; // Exit: hidden by its switch alone, and only once (see the layout)
}

QRect KON::ButtonTwips(const QString& key) const
{
    return buttonTwips_.value(key.toUpper());
}

QString KON::ButtonToolTip(const QString& key) const
{
    QAction* a = Button(key);
    return a ? a->property("konToolTip").toString() : QString();
}

QString KON::RecordLabel() const
{
    return lblRecordNumber_->text();
}

void KON::ClickButton(const QString& key)
{
    if (QAction* a = Button(key))
        runAction(a->data().toString());
}

void KON::buttonClicked(QAction* a)
{
    try {
        runAction(a->data().toString());
    } catch (const lh::Error& e) {
        reportFromHandler(e, QStringLiteral("Sub 'Toolbar1_ButtonClick' of User Control 'KON'"));
    } catch (const std::exception& e) {
        reportFromHandler(lh::Error(5, QString::fromLatin1(kSource), QString::fromLocal8Bit(e.what())),
                          QStringLiteral("Sub 'Toolbar1_ButtonClick' of User Control 'KON'"));
    }
}

void KON::reportFromHandler(const lh::Error& e, const QString& location)
{
    NavigatorUtility().DisplayError(e, location, false);
}

// ---- the data control ----------------------------------------------------------------------

lh::db::Recordset& KON::rs() const
{
    if (!dataCtl_ || !dataCtl_->hasRecordset())
        throw lh::Error::objectNotSet(QString::fromLatin1(kSource));
    return dataCtl_->recordset();
}

QVariant KON::idValue() const
{
    return rs().value(IDField());
}

int KON::position() const
{
    const int ap = rs().absolutePosition();
    if (opt().DataMode == 1)
        return ap + 1;
    return ap < 0 ? ap : ap + 1 - positionOffset();
}

bool KON::IsRecordsetEmpty(const lh::db::Recordset& r)
{
    try {
        return r.isOpen() && r.bof() && r.eof();
    } catch (const lh::Error&) {
        return false;
    }
}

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

QString KON::hostName() const
{
    if (host_)
        return host_->objectName();
    return window() ? window()->objectName() : QString();
}

void KON::SaveLastViewedID()
{
    if (!rememberLast_)
        return;
    lh::db::Recordset& r = rs();
    if (r.bof() || r.eof())
        return;
    lh::SaveSetting(lh::defaultTitle(), hostName(), QStringLiteral("LastViewedID"), idValue().toString());
}

// ---- button states and position ------------------------------------------------------------

void KON::UpdateButtons()
{
    if (!dataCtl_)
        return;
    lh::db::Recordset& r = rs();
    // First Prev Next Last Add Save Copy Undo Delete Find View Print Exit
    const char* states = nullptr;
    QString single;
    const auto mode = r.editMode();
    if (actions_->RecordCount() <= 0 || (r.bof() && r.eof())) {
        states = "0000110000001";
    } else if (mode == lh::db::EditMode::Edit || mode == lh::db::EditMode::AddNew) {
        states = "0000010100000";
    } else {
        const int ap = opt().DataMode == 1 ? r.absolutePosition() : (r.absolutePosition() < 0 ? -1 : r.absolutePosition() + 1);
        if (actions_->RecordCount() == 1) {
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
    for (int i = 0; i < buttonOrder_.size() && i < bits.size(); ++i)
        setButtonEnabled(buttonOrder_.at(i), bits.at(i) == QLatin1Char('1'));
}

QVariant KON::GetRecordCount()
{
    actions_->GetRecordCount();
    return QVariant();
}

void KON::setLabelCaption(const QString& text)
{
    if (lblRecordNumber_->text() == text)
        return;
    lblRecordNumber_->setText(text);
    layoutPass(); // the label's change event
}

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
        if (ap == -1) {
            setLabelCaption(QStringLiteral("0 of ") + QString::number(count));
        } else {
            pos = position();
            setLabelCaption(QString::number(pos) + QStringLiteral(" of ") + QString::number(count));
        }
    });
    scrollUpdate_ = true;
    scrollScale_ = actions_->RecordCount() < 32767 ? 1.0 : double(actions_->RecordCount()) / 32767.0;
    // Position 1 is the first record, so the bar starts at 1 once there are records.
    attempt([&] { hscroll_->setRange(actions_->RecordCount() > 0 ? 1 : 0, int(double(actions_->RecordCount()) / scrollScale_)); });
    if (actions_->RecordCount() == 0)
        return QVariant(); // the scroll bar stays deaf until the next refresh
    attempt([&] {
        if (pos != 0) {
            int v = int(double(pos) / scrollScale_);
            v = qMax(hscroll_->minimum(), qMin(v, hscroll_->maximum()));
            hscroll_->setValue(v);
        }
    });
    attempt([&] {
        if (quickFind_ && !filling_)
            FillQuickFindValues();
    });
    attempt([&] { UpdateButtons(); });
    scrollUpdate_ = false;
    return QVariant();
}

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
    hscroll_->setRange(actions_->RecordCount() > 0 ? 1 : 0, roundHalfEven(double(actions_->RecordCount()) / scrollScale_));
    if (pos != 0) {
        double v = double(pos) / scrollScale_;
        v = qMin(qMax(v, 1.0), double(hscroll_->maximum()));
        hscroll_->setValue(roundHalfEven(v));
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
    if (rememberLast_) {
        const QString id = lh::GetSetting(lh::defaultTitle(), hostName(), QStringLiteral("LastViewedID"), QStringLiteral("0"));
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
    GetRecordCount();
    RecordSetReposition();
    UpdateButtons();
    if (actions_->RecordCount() == 0) {
        if (QAction* a = Button(QStringLiteral("Add")))
            runAction(a->data().toString());
        if (QAction* a = Button(QStringLiteral("Add")))
            setButtonEnabled(a, false);
        emit BeforeAdd();
        setLabelCaption(QStringLiteral("Adding Record"));
    }
    cboFieldList_->clear();
    for (const lh::db::FieldInfo& f : rs().fields())
        cboFieldList_->addItem(f.name);
    const int at = cboFieldList_->findText(quickFindField_, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!quickFindField_.isEmpty() && at >= 0) {
        cboFieldList_->setCurrentIndex(at);
        cboFieldList_Click();
        fmeQuickFind_->setTitle(QStringLiteral("Quick Find: ") + cboFieldList_->currentText());
    }
    return QVariant();
}

void KON::cboFieldList_Click()
{
    cboFieldList_->hide();
    fmeQuickFind_->setTitle(QStringLiteral("Quick Find: ") + cboFieldList_->currentText());
    quickFindField_ = cboFieldList_->currentText();
    FillQuickFindValues();
}

void KON::FillQuickFindValues()
{
    cboQuickFind_->clear();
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
                cboQuickFind_->addItem(text, id);
                if (current.isValid() && id == current) {
                    cboQuickFind_->setCurrentIndex(cboQuickFind_->count() - 1);
                    cboQuickFind_Click();
                }
            }
            c.moveNext();
        }
    }
}

void KON::cboQuickFind_Click()
{
    try {
        const QVariant id = cboQuickFind_->currentData();
        lh::db::Recordset& r = rs();
        r.findFirst(QLatin1Char('[') + opt().IDField + QStringLiteral("]=?"), {id});
        // A choice made while adding leaves the new record as a move does;
        // the navigator then no longer claims to be adding.
        if (!filling_ && actions_->AddingRecord() && r.editMode() == lh::db::EditMode::None) {
            actions_->setAddingRecord(false);
            hscroll_->setEnabled(true);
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
    const int v = hscroll_->isSliderDown() ? hscroll_->sliderPosition() : hscroll_->value();
    auto twice = [](auto&& f) {
        try {
            f();
        } catch (const lh::Error& e) {
            if (e.number() == 91)
                throw;
            f();
        }
    };
    try {
        twice([&] {
            const int p = int((double(v) - positionOffset()) * scrollScale_);
            rs().setAbsolutePosition(opt().DataMode == 1 ? p : p - 1);
        });
        twice([&] { SaveLastViewedID(); });
        twice([&] { UpdateButtons(); });
        twice([&] { RecordSetReposition(); });
    } catch (const lh::Error& e) {
        if (e.number() != 91)
            reportFromHandler(e, QStringLiteral("Sub 'HScroll1_Change' of User Control 'KON'"));
    } catch (const std::exception&) {
    }
}

void KON::HScroll1_Change()
{
    if (skipChange_) {
        skipChange_ = false;
        return;
    }
    if (!scrollUpdate_)
        scrollMove();
}

void KON::HScroll1_Scroll()
{
    if (!scrollUpdate_)
        scrollMove();
    skipChange_ = true;
}

// ---- keys ------------------------------------------------------------------------------------

QString KON::HelpText() const
{
    const QString cr = QStringLiteral("\r");
    const QString tab = QStringLiteral("\t");
    QStringList lines{
        QStringLiteral("Key Shortcuts for the Brenna Software Data Browser"),
        QString(),
        QStringLiteral("Ctrl-I") + tab + tab + QStringLiteral("Add (Insert) a new record"),
        QStringLiteral("Ctrl-S") + tab + tab + QStringLiteral("Save the current record"),
        QStringLiteral("Ctrl-U") + tab + tab + QStringLiteral("Undo any changes to the current record"),
        QStringLiteral("Ctrl-D") + tab + tab + QStringLiteral("Delete Current record"),
        QStringLiteral("Ctrl-F") + tab + tab + QStringLiteral("Activate the Find Screen"),
        QStringLiteral("Ctrl-<") + tab + tab + QStringLiteral("Move to the Previous record"),
        QStringLiteral("Ctrl->") + tab + tab + QStringLiteral("Move to the Next record"),
        QStringLiteral("Shift+Ctrl-<") + tab + QStringLiteral("Move to First record"),
        QStringLiteral("Shift+Ctrl->") + tab + QStringLiteral("Move to Last record"),
        QStringLiteral("Ctrl-E") + tab + tab + QStringLiteral("Exit the screen"),
        QStringLiteral("ESC+ESC") + tab + QStringLiteral("Twice within 1/2 second will Exit the screen"),
    };
    QString text = lines.join(cr);
    // One pass: the table name put in is not searched again.
    text.replace(QStringLiteral("record"), opt().TableName, Qt::CaseSensitive);
    return text;
}

bool KON::PreviewKeys(qint32 KeyCode, quint8 Shift)
{
    auto press = [this](const char* key) {
        QAction* a = Button(QString::fromLatin1(key));
        if (a && ButtonEnabled(QString::fromLatin1(key)) && buttonSwitchedOn(QString::fromLatin1(key)))
            runAction(a->data().toString());
        return true;
    };
    switch (KeyCode) {
    case 27: {
        if (!exitButton_)
            return false;
        const qint64 now = lh::appClock().monotonicMs();
        if (hasEscape_ && now - lastEscapeMs_ < 500 && ButtonEnabled(QStringLiteral("Exit")))
            runAction(QStringLiteral("Exit"));
        hasEscape_ = true;
        lastEscapeMs_ = now;
        return false;
    }
    case 112:
        lh::MsgBox(HelpText(), lh::vbOKOnly | lh::vbInformation, QStringLiteral("HELP"));
        return false;
    default:
        break;
    }
    if (Shift == 2) {
        switch (KeyCode) {
        case 68: return press("Delete");
        case 69: return press("Exit");
        case 70: return press("Find");
        case 73: return press("Add");
        case 83: return press("Save");
        case 85: return press("Undo");
        case 188: return press("Prev");
        case 190: return press("Next");
        default: return false;
        }
    }
    if (Shift == 3) {
        if (KeyCode == 188)
            return press("First");
        if (KeyCode == 190)
            return press("Last");
    }
    return false;
}

bool KON::hostKeyDown(QKeyEvent* ke)
{
    const qint32 vk = virtualKey(ke->key());
    if (vk == 16 || vk == 17)
        return false;
    bool taken = false;
    try {
        taken = PreviewKeys(vk, shiftState(ke->modifiers()));
    } catch (const lh::Error& e) {
        reportFromHandler(e, QStringLiteral("Sub 'ParentForm_KeyDown' of User Control 'KON'"));
    } catch (const std::exception& e) {
        reportFromHandler(lh::Error(5, QString::fromLatin1(kSource), QString::fromLocal8Bit(e.what())),
                          QStringLiteral("Sub 'ParentForm_KeyDown' of User Control 'KON'"));
    }
    NavigatorUtility().Pause(50);
    return taken;
}

// ---- events of the host form and the constituents --------------------------------------------

bool KON::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t == QEvent::KeyPress && host_ && watched->isWidgetType()) {
        // The host form sees its keys before its controls do: the key is
        // taken once, where it is first delivered.
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        const bool first = (focus && focus->window() == host_) ? w == focus : w == host_;
        if (first && w->window() == host_)
            return hostKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (watched == host_) {
        switch (t) {
        case QEvent::WindowActivate:
            if (showStatusBar_) {
                statusBar_->setVisible(true);
                layoutPass();
            }
            break;
        case QEvent::WindowDeactivate:
            if (statusBar_->isVisible())
                statusBar_->hide();
            break;
        case QEvent::Resize:
        case QEvent::Show:
            Paint();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == fmeQuickFind_ && t == QEvent::Enter) {
        cboFieldList_->show();
        cboFieldList_->setFocus();
        cboFieldList_->showPopup();
        return false;
    }
    if (auto* b = qobject_cast<QToolButton*>(watched); b && b->parent() == toolbar_) {
        if (t == QEvent::MouseButtonPress) {
            const Qt::KeyboardModifiers m = static_cast<QMouseEvent*>(event)->modifiers();
            shift_ = m & Qt::ShiftModifier;
            control_ = m & Qt::ControlModifier;
            alt_ = m & Qt::AltModifier;
        } else if (t == QEvent::ToolTip) {
            if (!b->defaultAction() || b->defaultAction()->property("konToolTip").toString().isEmpty())
                return true; // no tooltip while ToolTips is off
        }
    }
    return false;
}

void KON::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    layoutPass();
}

QVariant KON::Paint()
{
    layoutPass();
    return QVariant();
}

void KON::updateTimeDate()
{
    const QDateTime now = lh::appClock().now();
    tv::setStatusPanelText(statusBar_, 2, now.time().toString(QStringLiteral("h:mm AP")));
    tv::setStatusPanelText(statusBar_, 3, now.date().toString(QStringLiteral("M/d/yyyy")));
}

// ---- layout ------------------------------------------------------------------------------------

void KON::layoutPass()
{
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (...) {
        }
    };
    if (inLayout_)
        return;
    if (!host_) {
        QWidget* form = window();
        if (form && form != this) {
            host_ = form;
            form->installEventFilter(this);
            qApp->installEventFilter(this); // key preview
            lower();
        }
    }
    if (!host_ || !host_->isVisible())
        return;
    inLayout_ = true;

    // captions, then tooltips
    for (QAction* a : buttonOrder_) {
        attempt([&] {
            const QString key = a->property("key").toString();
            a->setText(buttonLabels_ ? key : QString());
            if (QToolButton* w = buttonWidgets_.value(key.toUpper()))
                w->setToolButtonStyle(buttonLabels_ ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
            const bool on = ButtonEnabled(key);
            a->setEnabled(!on);
            a->setEnabled(on);
        });
    }
    const QString T = opt().TableName;
    const QList<QPair<const char*, QString>> tips = {
        {"First", QStringLiteral("Move to the first ") + T + QStringLiteral(" in Database")},
        {"Prev", QStringLiteral("Move to the previous ") + T + QStringLiteral(" in Database")},
        {"Next", QStringLiteral("Move to the next ") + T + QStringLiteral(" in the Database")},
        {"Last", QStringLiteral("Move to the Last ") + T + QStringLiteral(" in the Database")},
        {"Add", QStringLiteral("Add a new ") + T + QStringLiteral(" to this Database")},
        {"Save", QStringLiteral("Save this ") + T + QStringLiteral(" to the Database")},
        {"Copy", QStringLiteral("Create a Copy of this ") + T},
        {"Undo", QStringLiteral("Undo/Cancel changes made to this ") + T},
        {"Delete", QStringLiteral("Delete/Remove this ") + T + QStringLiteral(" from the Database")},
        {"Find", QStringLiteral("Find a ") + T + QStringLiteral(" in the Database")},
        {"View", QStringLiteral("View All ") + T + QStringLiteral("(s)")},
        {"Print", QStringLiteral("Print this ") + T},
        {"Exit", QStringLiteral("Exit out of this screen")},
    };
    for (const auto& [key, tip] : tips)
        attempt([&] {
            QAction* a = Button(QString::fromLatin1(key));
            const QString t = toolTips_ ? tip : QString();
            a->setProperty("konToolTip", t);
            a->setToolTip(t);
        });

    // visibility
    attempt([&] {
        for (QAction* a : buttonOrder_) {
            const QString key = a->property("key").toString();
            if (key.compare(QLatin1String("Exit"), Qt::CaseInsensitive) != 0)
                a->setVisible(buttonSwitchedOn(key));
            else if (!exitButton_)
                a->setVisible(false); // and not shown again by the layout
        }
        // the visible buttons side by side
        int left = 0;
        for (QAction* a : buttonOrder_) {
            const QString u = a->property("key").toString().toUpper();
            QToolButton* w = buttonWidgets_.value(u);
            const int h = buttonLabels_ ? kToolbarHeight : kButtonHeight;
            buttonTwips_[u] = QRect(left, 0, kButtonWidth, h);
            w->setGeometry(toPixels(buttonTwips_[u]));
            w->setVisible(a->isVisible());
            a->setEnabled(a->isVisible() && ButtonEnabled(u));
            if (a->isVisible())
                left += kButtonWidth;
        }
    });

    // strip width: up to the last visible button
    attempt([&] {
        for (const char* k : {"Exit", "Print", "View", "Find", "Delete", "Undo", "Copy", "Save", "Add", "Last"}) {
            if (ButtonVisible(QString::fromLatin1(k))) {
                const QRect b = ButtonTwips(QString::fromLatin1(k));
                QRect g = gToolBar_.twips;
                g.setWidth(b.left() + b.width() + 60);
                setPart(gToolBar_, g);
                break;
            }
        }
    });

    if (!userMode_) {
        attempt([&] { setPart(gSelf_, QRect(0, 0, 480, 480)); });
        picKONw_->show();
        picKONw_->raise();
    } else {
        picKONw_->hide();
        const int toolbarH = buttonLabels_ ? kToolbarHeight : kButtonHeight;
        const int stripH = toolbarH + 60;
        attempt([&] {
            toolbar_->setGeometry(toPixels(QRect(0, 0, 12075, toolbarH)));
            QRect g = gToolBar_.twips;
            setPart(gToolBar_, QRect(int(offsetX_), g.top(), g.width(), stripH));
        });
        int labelW = gLabel_.twips.width();
        attempt([&] {
            labelW = QFontMetrics(host_->font()).horizontalAdvance(lblRecordNumber_->text()) * lh::kTwipsPerPixel + 200;
            QRect l = gLabel_.twips;
            setPart(gLabel_, QRect(l.left(), l.top(), labelW, l.height()));
            QRect s = gScroll_.twips;
            setPart(gScroll_, QRect(labelW, s.top(), s.width(), s.height()));
        });
        const int innerW = host_->width() * lh::kTwipsPerPixel;
        const int innerH = host_->height() * lh::kTwipsPerPixel;
        const int outerW = host_->frameGeometry().width() * lh::kTwipsPerPixel;
        const int statusH = showStatusBar_ ? kStatusHeight : 0;
        if (toolBarPosition_ == 1) {
            attempt([&] { statusBar_->setVisible(showStatusBar_); });
            attempt([&] {
                QRect g = gToolBar_.twips;
                setPart(gToolBar_, QRect(g.left(), int(offsetY_), g.width(), g.height()));
            });
            attempt([&] {
                if (!parentControl_.isEmpty()) {
                    QWidget* m = nullptr;
                    for (QWidget* c : host_->findChildren<QWidget*>())
                        if (c->objectName().toUpper() == parentControl_ && !isAncestorOf(c) && c != this) {
                            m = c;
                            break;
                        }
                    if (!m)
                        return;
                    const int mh = m->height() * lh::kTwipsPerPixel;
                    const int mw = m->width() * lh::kTwipsPerPixel;
                    QRect self = gSelf_.twips;
                    setPart(gSelf_, QRect(self.left(), self.top(), self.width(), mh));
                    const int top = mh - (statusH + kScrollHeight);
                    setPart(gScroll_, QRect(gScroll_.twips.left(), top, mw - labelW, kScrollHeight));
                    setPart(gLabel_, QRect(gLabel_.twips.left(), top, gLabel_.twips.width(), gLabel_.twips.height()));
                } else {
                    QRect self = gSelf_.twips;
                    setPart(gSelf_, QRect(self.left(), self.top(), self.width(), innerH));
                    const int top = innerH - (statusH + kScrollHeight);
                    setPart(gScroll_, QRect(gScroll_.twips.left(), top, innerW - labelW, kScrollHeight));
                    setPart(gLabel_, QRect(gLabel_.twips.left(), top, gLabel_.twips.width(), gLabel_.twips.height()));
                }
            });
        } else if (toolBarPosition_ == 2) {
            attempt([&] {
                const int h = kStatusHeight + stripH + kScrollHeight;
                setPart(gSelf_, QRect(gSelf_.twips.left(), innerH - h, gSelf_.twips.width(), h));
                setPart(gScroll_, QRect(gScroll_.twips.left(), stripH, gScroll_.twips.width(), kScrollHeight));
            });
        }
        attempt([&] { fmeQuickFind_->setVisible(quickFind_); });
        attempt([&] {
            QRect self = gSelf_.twips;
            setPart(gSelf_, QRect(self.left(), self.top(), innerW, self.height()));
        });
        attempt([&] {
            QRect q = gQuickFind_.twips;
            setPart(gQuickFind_, QRect(outerW - q.width() - 100, q.top(), q.width(), q.height()));
        });
        // the status bar lies along the bottom edge, full width
        attempt([&] {
            statusBar_->setGeometry(toPixels(QRect(0, gSelf_.twips.height() - kStatusHeight, gSelf_.twips.width(), kStatusHeight)));
        });
        if (!caption_.isEmpty()) {
            picLogo_->show();
            if (!logoPainter_)
                logoPainter_ = std::make_unique<cLogo>();
            logoPainter_->SetDrawingObject(picLogo_);
            logoPainter_->SetStartColor(labelStart_);
            logoPainter_->SetEndColor(labelEnd_);
            logoPainter_->SetCaption(caption_);
            attempt([&] {
                const int top = stripH + int(offsetY_);
                const int h = gSelf_.twips.height() - (stripH + statusH + kScrollHeight + int(offsetY_));
                setPart(gLogo_, QRect(gLogo_.twips.left(), top, gLogo_.twips.width(), h));
            });
            logoPainter_->Draw();
        } else {
            picLogo_->hide();
        }
    }
    attempt([&] {
        picToolBarw_->setAutoFillBackground(true);
        QPalette pal = picToolBarw_->palette();
        pal.setColor(QPalette::Window, host_->palette().color(QPalette::Window));
        picToolBarw_->setPalette(pal);
    });
    if (!actions_->AddingRecord())
        hscroll_->setEnabled(moveButtons_);
    inLayout_ = false;
}

// ---- toolbar pictures and form sizing ----------------------------------------------------------

bool KON::LoadToolbar(const QString& Path)
{
    const QString path = Path.trimmed();
    if (path.isEmpty() || !QDir(path).exists())
        return false;
    try {
        const tv::ToolbarPictures pics = tv::ToolbarPictures::load(path);
        // The pictures of the folder replace the design pictures entirely.
        for (QAction* a : buttonOrder_)
            a->setIcon(QIcon());
        pics.applyTo(toolbar_);
    } catch (...) {
    }
    return true;
}

void KON::SizeFormToControls(float HorzBorder, float VertBorder)
{
    QWidget* form = window();
    if (!form || form == this)
        return;
    int right = 0, bottom = 0, menu = 0;
    for (QWidget* c : form->findChildren<QWidget*>()) {
        if (c == this || isAncestorOf(c))
            continue; // the navigator covers the form; its own parts are not the host's
        if (auto* mb = qobject_cast<QMenuBar*>(c)) {
            if (mb->isVisible())
                menu = 275;
            continue;
        }
        if (c->parentWidget() != form && c->parentWidget() && c->parentWidget()->inherits("QMenu"))
            continue;
        const QRect g = c->geometry();
        right = qMax(right, (g.left() + g.width()) * lh::kTwipsPerPixel);
        bottom = qMax(bottom, (g.top() + g.height()) * lh::kTwipsPerPixel);
    }
    bottom = qBound(3000, bottom, 20000);
    right = qBound(3000, right, 20000);
    layoutPass();
    const int stripH = gToolBar_.twips.height();
    const int w = right + int(HorzBorder);
    const int h = bottom + kScrollHeight + stripH + int(VertBorder) + menu;
    tv::resizeOuter(form, QSize(lh::twipsToPixels(w), lh::twipsToPixels(h)));
    layoutPass();
}
