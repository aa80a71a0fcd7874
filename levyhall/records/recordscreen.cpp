/*
 * Carries the life every record screen shares. The constructor builds the main data source, the
 * navigator and the body and connects the navigator's Find and Exit to this window. Qt's events
 * then drive each step through RunHandler: the first non-spontaneous showing loads, an activation
 * while visible activates, a showing after a hide reads the records again, and a close unloads.
 * Form_Activate does nothing until Form_Load has set loaded_. Lookups by key go through findKeyIn,
 * which binds the key as a typed value. FindKey and ReopenRecordset first check HasUnsavedEdits so
 * that what was typed is never read over.
 */
#include "levyhall/records/recordscreen.h"

#include "levyhall/navigation/kon.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "levyhall/shell/formutils.h"
#include "levyhall/shell/program.h"
#include "levyhall/shell/screenregistry.h"
#include "levyhall/shell/screenstack.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/screenroom.h"
#include "platform/ui/tabstops.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QEvent>
#include <QLayout>

namespace {

// Each part is converted on its own, so the width and height come from the twip sizes and not from
// converted corners.
QRect toPixels(const QRect& t)
{
    return QRect(lh::twipsToPixels(t.left()), lh::twipsToPixels(t.top()), lh::twipsToPixels(t.width()),
                 lh::twipsToPixels(t.height()));
}

// Invalid, Null and whitespace-only keys are empty; "0" is not, and ChooseInFinder turns a numeric
// 0 away separately.
bool isEmptyKey(const QVariant& key)
{
    if (!key.isValid() || lh::IsNull(key))
        return true;
    return key.toString().trimmed().isEmpty();
}

} // namespace

// The navigator, daoMain and the body are children of this window and go with it. daoMain gets its
// record source here but is opened only by Form_Load.
RecordScreen::RecordScreen(const QString& formName, const RecordScreenSetup& setup, QWidget* parent)
    : QWidget(parent, Qt::Window), setup_(setup)
{
    setObjectName(formName);
    setWindowTitle(setup.caption);
    // Never larger than the screen's available area; the body's grids scroll.
    lh::OpenWithinScreen(this);
    daoMain_ = new lh::db::DataSource(this);
    daoMain_->setObjectName(QStringLiteral("daoMain"));
    daoMain_->setRecordSource(setup.recordSource);
    kon_ = new KON(this);
    // The screen's own boxes count among the edits the navigator keeps.
    kon_->SetHostEdits([this] { return UnsavedOwnEdits(); });
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    connect(kon_, &KON::Find, this, &RecordScreen::onFind);
    connect(kon_, &KON::ExitScreen, this, &RecordScreen::onExitScreen);
}

RecordScreen::~RecordScreen() = default;

// ---- load, activation, unload ---------------------------------------------------------------

void RecordScreen::Form_Load()
{
    // A call made while a load is running returns at once. Flag clears loading_ on every way out,
    // an exception included, so a failed load can be tried again.
    if (loading_)
        return;
    struct Flag {
        bool& f;
        explicit Flag(bool& x) : f(x) { f = true; }
        ~Flag() { f = false; }
    } flag(loading_);

    SetDataControls(this);
    if (!setup_.closeBox)
        DisableCloseButton(this);
    LoadBeforeNavigator();

    KON& k = *kon_;
    k.SetDataCtl(daoMain_);
    // ReadOnly is set before OpenRecordset, so the records open already read-only.
    if (setup_.readOnly)
        k.SetReadOnly(true);
    k.SetIDField(setup_.idField);
    k.SetRememberLastRecord(true);
    k.SetTableName(setup_.tableName);
    k.SetCaption(setup_.caption);
    k.SetRecordName(setup_.recordName);
    k.SetAllowDeletionOfLastRecord(false);
    k.SetDeleteButton(setup_.deleteButton);
    k.SetAddButton(setup_.addButton);
    k.SetCopyRecordButton(false);
    k.SetExitButton(true);
    k.SetUnloadParentFormOnExitButton(true);
    k.SetFindButton(setup_.findButton);
    k.SetPrintButton(setup_.printButton);
    k.SetViewButton(false);
    k.OpenRecordset();
    k.RecordSetReposition();
    // A screen that cannot save takes no typing: its boxes are read-only,
    // and look it.
    if (setup_.readOnly)
        for (const auto& [box, field] : KonBoundFields::of(daoMain_)->Bound())
            lh::SetReadOnlyBox(box);

    // loaded_ is set before LoadAfterNavigator, so an activation during that step already runs.
    // firstActivation_ is reset at each load, so FirstActivation runs once per loading.
    loaded_ = true;
    firstActivation_ = true;
    LoadAfterNavigator();
}

void RecordScreen::Form_Activate()
{
    if (!loaded_ || ActivationSuspended())
        return;
    ActivateRefresh();
    // Example: SearchID "1234" and SecondTimeThru false. The flag goes true before the search, so
    // an activation caused by a question during the search skips it. A found record clears
    // SearchID; a miss leaves it but it is not searched again.
    if (setup_.requestable && !secondTimeThru_ && !isEmptyKey(searchID_)) {
        secondTimeThru_ = true; // an activation while the clerk is asked below searches no more
        if (ShowRequested(searchID_))
            searchID_ = QString();
    }
    secondTimeThru_ = true;
    if (firstActivation_) {
        firstActivation_ = false;
        FirstActivation();
    }
}

void RecordScreen::Form_Unload()
{
    UnloadRequested();
    loaded_ = false;
}

bool RecordScreen::event(QEvent* e)
{
    // Activations of a hidden window are ignored. RunHandler traps the errors so none reach Qt.
    if (e->type() == QEvent::WindowActivate && isVisible())
        RunHandler(this, QStringLiteral("Form_Activate"), [this] { Form_Activate(); });
    return QWidget::event(e);
}

void RecordScreen::showEvent(QShowEvent* e)
{
    // Spontaneous showings, such as a restore from the taskbar, neither load nor read again.
    if (!loaded_ && !e->spontaneous())
        RunHandler(this, QStringLiteral("Form_Load"), [this] { Form_Load(); });
    else if (hidden_ && !e->spontaneous())
        // Shown again (after Exit, a jump): records added or deleted
        // elsewhere meanwhile appear, unless the record shown has unsaved
        // edits, which stay.
        RunHandler(this, QStringLiteral("Form_Show"), [this] { ReopenRecordset(); });
    hidden_ = false;
    QWidget::showEvent(e);
    placeBody();
}

void RecordScreen::hideEvent(QHideEvent* e)
{
    // Only the program's own hide (Exit, JumpTo) marks the screen for reading again; minimising
    // does not.
    if (!e->spontaneous())
        hidden_ = true;
    QWidget::hideEvent(e);
}

void RecordScreen::closeEvent(QCloseEvent* e)
{
    // A disabled close box never gets here for the clerk's close requests
    // (the window refuses them); the program's own close() unloads too.
    RunHandler(this, QStringLiteral("Form_Unload"), [this] { Form_Unload(); });
    QWidget::closeEvent(e);
}

void RecordScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeBody();
}

namespace {
const int kBodyMargin = 4;
}

int RecordScreen::bodyLeft() const
{
    const QRect logo = toPixels(kon_->TwipsGeometry(QStringLiteral("picLogo")));
    // The body starts right of the logo only while the banner is visible in this window. Example:
    // logo right edge at 80 px gives left 85, and no banner gives 4.
    return (kon_->Banner() && kon_->Banner()->isVisibleTo(this) ? logo.right() + 1 : 0) + kBodyMargin;
}

int RecordScreen::WidthForBody() const
{
    // The body's layout keeps its children's hints from when it last asked;
    // before the window is first shown a child's change of hint (a grid's
    // columns set) does not reach it, so it asks again.
    if (QLayout* l = body_->layout())
        l->invalidate();
    // A left part, then the body's hint, then the right margin.
    return bodyLeft() + body_->sizeHint().width() + kBodyMargin;
}

void RecordScreen::placeBody()
{
    // The navigator lays itself out over the whole window first (its own
    // filter on this window's resize and show events).
    const int margin = kBodyMargin;
    const QRect bar = toPixels(kon_->TwipsGeometry(QStringLiteral("picToolBar")));
    const QRect scroll = toPixels(kon_->TwipsGeometry(QStringLiteral("HScroll1")));
    const int left = bodyLeft();
    const int top = bar.bottom() + 1 + margin;
    // Example: toolbar bottom 39 gives top 44; scroll bar top 500 gives bottom 496 and a body
    // height of 452. A scroll bar at or above the top leaves the window's own height as the limit.
    const int bottom = (scroll.top() > top ? scroll.top() : height()) - margin;
    // A window narrower or shorter than the margins gives a size of 0 and never a negative one.
    body_->setGeometry(left, top, std::max(0, width() - left - margin), std::max(0, bottom - top));
    // The navigator lays its parts over the whole window, so the body is raised above them.
    body_->raise();
}

// ---- finding ---------------------------------------------------------------------------------

QVariant RecordScreen::CurrentField(const QString& field) const
{
    if (!daoMain_->hasRecordset())
        return QVariant();
    lh::db::Recordset& rs = daoMain_->recordset();
    if (rs.bof() || rs.eof())
        return QVariant();
    return rs.value(field);
}

bool RecordScreen::FindKey(const QVariant& key)
{
    if (!daoMain_->hasRecordset())
        return false;
    if (!HasUnsavedEdits())
        return findKeyIn(daoMain_->recordset(), key);
    // Looked up apart from the record shown, which stays where it is.
    lh::db::Recordset& shown = daoMain_->recordset();
    // A clone is searched so the shown cursor, and the edits on it, do not move. Equal bookmarks
    // mean the record asked for is the one already shown.
    lh::db::Recordset requested = shown.clone();
    if (!findKeyIn(requested, key))
        return false;
    if (!shown.bof() && !shown.eof() && requested.bookmark() == shown.bookmark()) {
        ShowStoredAgain(); // what was typed stays
        return true;
    }
    // Still unsaved (Cancel, or a Save refused): the record shown stays, with what was typed.
    if (!kon_->KeepOrAsk())
        return false;
    // KeepOrAsk returned true, so the edits are saved or dropped and the shown cursor itself is
    // searched.
    return findKeyIn(daoMain_->recordset(), key);
}

bool RecordScreen::findKeyIn(lh::db::Recordset& rs, const QVariant& key) const
{
    if (isEmptyKey(key) || rs.isEmpty())
        return false;
    QVariant value;
    if (setup_.textKey) {
        value = key.toString();
    } else {
        // Example: "12" and "12.0" find 12. "12.5" truncates to 12, which differs from 12.5, so it
        // finds nothing. "abc" does not parse and finds nothing.
        const std::optional<double> n = lh::ParseNumber(key.toString());
        if (!n)
            return false;
        value = qint64(*n);
        if (double(value.toLongLong()) != *n)
            return false;
    }
    // The key is a bound parameter; only the field name is written into the condition, quoted.
    rs.findFirst(lh::db::quoteName(setup_.idField) + "=?", {value});
    return !rs.noMatch();
}

bool RecordScreen::ShowRequested(const QVariant& key) { return FindKey(key); }

QString RecordScreen::ParcelFinderRS() { return QStringLiteral("SELECT *  FROM qFind"); }
QString RecordScreen::ParcelFinderTitle() { return QStringLiteral("Select Parcel from the list below"); }
QString RecordScreen::ParcelFinderFieldDefs()
{
    return QStringLiteral("PARID~20|Owner's~40~L|Address 1~30~L|Address 2~30~L|Address 3~30~L|Location~30~l|Book~10~l|"
                          "Page~10~l");
}

QVariant RecordScreen::ChooseInFinder(const QString& rs, const QString& title, const QString& fieldDefs)
{
    QWidget* finder = Screens::Instance(QStringLiteral("frmFilter"));
    if (!finder) {
        lh::MsgBox(Screens::NotAvailableText(), lh::vbInformation);
        return QVariant();
    }
    finder->setProperty("RS", rs);
    finder->setProperty("Title", title);
    finder->setProperty("FieldDefs", fieldDefs);
    Screens::ShowModal(finder);
    const QVariant found = finder->property("FoundID");
    // The finder's empty or numeric zero answer means nothing was chosen. Any text that does not
    // read as a number, such as a parcel identifier, is returned as it is.
    if (isEmptyKey(found))
        return QVariant();
    bool numeric = false;
    const double n = found.toString().toDouble(&numeric);
    if (numeric && n == 0)
        return QVariant();
    return found;
}

bool RecordScreen::FindThroughFinder(const QString& rs, const QString& title, const QString& fieldDefs)
{
    const QVariant found = ChooseInFinder(rs, title, fieldDefs);
    return found.isValid() && FindKey(found);
}

void RecordScreen::onFind()
{
    RunHandler(this, QStringLiteral("KON1_Find"), [this] { FindRequested(); });
}

// ---- leaving ---------------------------------------------------------------------------------

void RecordScreen::onExitScreen()
{
    RunHandler(this, QStringLiteral("KON1_ExitScreen"), [this] {
        ExitRequested();
        // The Ctrl key is read after the screen's own Exit step.
        if (setup_.exitClearsStackWithCtrl && kon_->Control())
            ScreenStack().Clear();
    });
}

void RecordScreen::JumpTo(const QString& ownScreenName, const QVariant& ownKey, const QString& targetScreenName,
                          const QVariant& targetKey)
{
    ScreenStack().Push(ownScreenName, ownKey);
    ScreenStack().Push(targetScreenName, targetKey);
    // Hiding sets hidden_, so this screen's next showing reads its records again through
    // ReopenRecordset.
    hide();
}

KonActions::RecordState RecordScreen::State() const
{
    // What is typed on a read-only screen is never saved: nothing to keep.
    if (setup_.readOnly)
        return KonActions::RecordState::Shown;
    return kon_->State();
}

bool RecordScreen::HasUnsavedEdits() const
{
    const KonActions::RecordState state = State();
    return state == KonActions::RecordState::Typed || state == KonActions::RecordState::Refused;
}

bool RecordScreen::readShownAgain()
{
    if (!daoMain_->hasRecordset())
        return false;
    lh::db::Recordset& rs = daoMain_->recordset();
    // A row being added has nothing stored to read again.
    if (rs.bof() || rs.eof() || rs.editMode() == lh::db::EditMode::AddNew)
        return false;
    // The row is read again at the next look, by this cursor too.
    rs.resync();
    try {
        // Reading the key right after resync reads the row now. A deletion elsewhere surfaces here
        // as ErrRecordDeleted, and the navigator moves on. Any other error goes to the caller.
        rs.value(setup_.idField);
    } catch (const lh::Error& e) {
        if (e.number() != lh::db::ErrRecordDeleted)
            throw;
        kon_->RecordDeletedElsewhere();
        return false;
    }
    return true;
}

void RecordScreen::ShowStoredAgain()
{
    if (!readShownAgain())
        return;
    if (auto* bound = daoMain_->findChild<KonBoundFields*>(QString(), Qt::FindDirectChildrenOnly))
        bound->ShowStoredKeepingEdits();
    RecordReadAgain();
}

QString RecordScreen::OwnWriteQuestion(const QString& caption, const QString& added, const QString& stored)
{
    // The three-argument arg fills %1 to %3 in one pass, so a caption or a text holding "%2" is
    // not filled a second time.
    return QStringLiteral("What you typed into %1 cannot go where you typed it: what it stood in was changed since, "
                          "by what was just written there and at another workstation.\r\n\r\n"
                          "You typed:\r\n%2\r\n\r\n%1 holds now:\r\n%3\r\n\r\n"
                          "Keep what you typed, below what %1 holds now? Yes keeps it there, to be saved with it; "
                          "No shows only what %1 holds now.")
        .arg(caption, added, stored);
}

void RecordScreen::ShowOwnWrite(const QStringList& fields)
{
    if (!readShownAgain())
        return;
    if (auto* bound = daoMain_->findChild<KonBoundFields*>(QString(), Qt::FindDirectChildrenOnly)) {
        bound->ShowOwnWrite(fields, [this](QWidget*, const QString& caption, const QString& added, const QString& stored) {
            return lh::MsgBox(OwnWriteQuestion(caption, added, stored), lh::vbYesNo | lh::vbQuestion, windowTitle()) == lh::vbYes;
        });
        // The boxes the action wrote are settled first; then every other box not typed into shows
        // the stored value.
        bound->ShowStoredKeepingEdits();
    }
    // The navigator is told after the boxes hold what the action wrote, so its state reads
    // OwnWrite.
    kon_->OwnWriteShown();
    RecordReadAgain();
}

void RecordScreen::ReopenRecordset()
{
    if (HasUnsavedEdits())
        return;
    // The shown key is taken before refresh, which moves the cursor.
    const QVariant shown = CurrentField(setup_.idField);
    daoMain_->refresh();
    kon_->OpenRecordset();
    // The record shown stays shown while it is there (one asked for
    // included, which the navigator does not remember as viewed).
    if (!isEmptyKey(shown) && CurrentField(setup_.idField) != shown && daoMain_->recordset().editMode() == lh::db::EditMode::None)
        findKeyIn(daoMain_->recordset(), shown);
    kon_->RecordSetReposition();
}
