#pragma once
// RecordScreen: the frame of the record screens (parcels, tax types, tax
// groups, receipt counters, payments, refunds, bank deposits, remittals).
// Each screen shows one table record by record through the record
// navigator KON1 over its main data source daoMain; this class is the life
// they share:
//
//   load      (first showing, and the next showing after the close box
//              unloaded the screen): every data source pointed at the open
//              database, the screen's own set-up, the navigator's settings,
//              OpenRecordset and RecordSetReposition, the screen's work
//              after the navigator is ready;
//   activate  (every time the window becomes active, also on the return
//              from one of its own dialogs): the screen's refresh, then for
//              a requestable screen the search for SearchID when
//              SecondTimeThru is false (ShowRequested), then SecondTimeThru
//              = true; re-activation never discards what the clerk typed:
//              while the record shown has unsaved edits (HasUnsavedEdits)
//              the records are not read again (ReopenRecordset keeps them),
//              and the record asked for is the one shown, or the clerk is
//              asked to save the edits or drop them first;
//   show again every way the boxes come to show a record again goes
//              through one place: another record (the navigator's moves,
//              Find, Exit, a requested record, a typed number) only through
//              the navigator's KeepOrAsk (nothing pending: at once; else Yes
//              saves through Save's checks, No drops, Cancel stays); the
//              record shown read again (a dialog closed, another action
//              wrote it, activation) through ShowStoredAgain, which keeps
//              what was typed. A dialog cancelled changes nothing behind it;
//   save      the navigator's Save writes each box changed only while the
//              record still holds what the box was shown from, in the
//              write's own transaction (platform/db/shownrow.h): a record
//              changed elsewhere is shown as stored in each box it changed,
//              the clerk's other edits stay, and nothing is written; a
//              record deleted elsewhere is said so plainly and the screen
//              moves to a record that exists;
//   Find      (navigator button): the screen's own handler, usually the
//              record finder through FindThroughFinder;
//   Exit      (navigator button): the screen's own step, then with Ctrl
//              held the screen stack is cleared (screens that take part in
//              the stack); the navigator hides the screen;
//   jump      JumpTo pushes this screen's entry and the target's, and hides;
//              the main window shows the target and later this screen again;
//   close box enabled: the screen unloads (the next showing loads it
//              again; SearchID and SecondTimeThru survive); disabled: the
//              window refuses it.
//
//   class frmTaxGroups : public RecordScreen {
//   public:
//       frmTaxGroups() : RecordScreen("frmTaxGroups", setup()) { ...fields on Body()... }
//       static RecordScreenSetup setup() {
//           RecordScreenSetup s;
//           s.recordSource = "Select * From TaxGroups Order by GroupName";
//           s.tableName = "TaxGroups"; s.caption = "Tax Groups";
//           s.deleteButton = s.addButton = true; s.closeBox = false;
//           return s;
//       }
//   };
//
// Order of opening: a screen that must find a requested record has its
// navigator's record set open first, then searches. Load opens it before
// the first activation; a screen that opens it again at every activation
// (payments, refunds, remittals: ReopenRecordset) does so in
// ActivateRefresh, which runs before the search, so the navigator's
// remembered record never replaces the record asked for.
//
// The key searched is bound as a value, never joined into the condition:
// a text key (parcel identifiers) as text, a number key as a number (a key
// that is not a number finds nothing).
//
// Every handler the frame runs for Qt (load, activation, Find, Exit, close)
// traps its errors and reports them through DisplayError with the place
// "Sub '<handler>' of Form '<form name>'"; no exception reaches Qt.

#include "levyhall/navigation/konactions.h"
#include "platform/db/datasource.h"
#include "platform/runtime/error.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class KON;

// The navigator wiring of one record screen. The navigator's other
// settings are the same on every screen: RememberLastRecord on,
// AllowDeletionOfLastRecord, CopyRecordButton and ViewButton off,
// ExitButton and UnloadParentFormOnExitButton on.
struct RecordScreenSetup {
    lh::db::SqlText recordSource; // daoMain's record source
    QString idField = QStringLiteral("ID");
    QString tableName;           // the navigator's TableName
    QString caption;             // the navigator's Caption and the window title
    QString recordName = QStringLiteral("record"); // one record in the clerk's messages ("refund")
    bool readOnly = false;       // set on the navigator only when true; every bound box is read-only then
    bool deleteButton = false;
    bool addButton = false;
    bool findButton = false;
    bool printButton = false;
    bool closeBox = true;        // false: the window refuses its close box
    // Takes SearchID and SecondTimeThru from the main window and looks the
    // key up at a fresh activation.
    bool requestable = false;
    // The key is text (parcel identifiers); otherwise a number.
    bool textKey = false;
    // The screen takes part in the screen stack's Exit rule: Exit with Ctrl
    // held clears the stack.
    bool exitClearsStackWithCtrl = false;
};

class RecordScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant SearchID READ SearchID WRITE SetSearchID)
    Q_PROPERTY(bool SecondTimeThru READ SecondTimeThru WRITE SetSecondTimeThru)
public:
    // formName is the window's objectName ("frmParcels"): the settings
    // section of the navigator's remembered record and the screen's tabs,
    // and the form name in error reports.
    RecordScreen(const QString& formName, const RecordScreenSetup& setup, QWidget* parent = nullptr);
    ~RecordScreen() override;

    KON* KON1() const { return kon_; }
    lh::db::DataSource* daoMain() const { return daoMain_; }
    const RecordScreenSetup& Setup() const { return setup_; }
    // The area between the navigator's toolbar, its caption banner and its
    // scroll bar: the screen's fields go here (with a layout).
    QWidget* Body() const { return body_; }
    // The window width that gives the body the width of its size hint.
    int WidthForBody() const;

    QVariant SearchID() const { return searchID_; }
    void SetSearchID(const QVariant& id) { searchID_ = id; }
    bool SecondTimeThru() const { return secondTimeThru_; }
    void SetSecondTimeThru(bool on) { secondTimeThru_ = on; }

    bool Loaded() const { return loaded_; }
    // A field of daoMain's current record; Empty when there is no current
    // record (no record set, an empty one, or before the first or after the
    // last record).
    QVariant CurrentField(const QString& field) const;

    // The steps, as Qt drives them (public for callers that must make sure
    // the screen is loaded, and for tests). Errors reach the caller.
    void Form_Load();
    void Form_Activate();
    // What the close box does on a screen that keeps it.
    void Form_Unload();

    // Moves daoMain from its first record to the record whose key field
    // holds `key`; false (and no move) when there is none. While the record
    // shown has unsaved edits they stay when it is the record asked for
    // (ShowStoredAgain); otherwise the clerk is asked to save them (the
    // navigator's Save, with its checks) or drop them (its Undo) first
    // (KON::KeepOrAsk), and Cancel, or a Save refused, keeps the record
    // shown with what was typed (false). True when the record asked for is
    // shown.
    bool FindKey(const QVariant& key);
    // The record asked for (SearchID), as FindKey shows it.
    bool ShowRequested(const QVariant& key);
    // Shows the program-wide record finder with these texts; a chosen row
    // moves daoMain to the record whose key field holds the row's first
    // column. A cancelled finder leaves the screen where it was. False when
    // nothing was found.
    bool FindThroughFinder(const QString& rs, const QString& title, const QString& fieldDefs);
    // The same finder, for screens that look the chosen row up themselves:
    // the first column of the chosen row, or Empty when the finder was
    // cancelled (or handed back an empty key or 0).
    QVariant ChooseInFinder(const QString& rs, const QString& title, const QString& fieldDefs);
    // The parcel list of the record finder (parcels and payments use it).
    static QString ParcelFinderRS();
    static QString ParcelFinderTitle();
    static QString ParcelFinderFieldDefs();

    // Pushes this screen's entry and the target's on the screen stack and
    // hides; the main window then shows the target on its record.
    void JumpTo(const QString& ownScreenName, const QVariant& ownKey, const QString& targetScreenName,
                const QVariant& targetKey);

    // daoMain read again, then the navigator's OpenRecordset and
    // RecordSetReposition (for screens that show records added elsewhere).
    // While the record shown has unsaved edits nothing is read again: what
    // the clerk typed stays, and records added elsewhere appear at the next
    // refresh after Save or Undo. Every screen does so when it is shown
    // again after it was hidden (Exit, a jump to another screen).
    void ReopenRecordset();

    // The state of the record shown (KonActions::RecordState), which
    // decides every question before the record is left or saved.
    KonActions::RecordState State() const;
    // Whether the clerk changed the record shown without saving it (State
    // Typed or Refused): a bound field changed since it was shown, or the
    // screen's own unbound fields (UnsavedOwnEdits). Never on a read-only
    // screen, which saves nothing.
    bool HasUnsavedEdits() const;

    // The record shown read again as it is stored now (after a dialog or
    // another action wrote it), keeping what the clerk typed: each bound box
    // not typed into shows the stored value (KonBoundFields::
    // ShowStoredKeepingEdits), then the screen's own display of the record
    // (RecordReadAgain).
    void ShowStoredAgain();
    // The record shown was written by an action of this screen (an
    // exoneration's note, an address or owner change), which wrote
    // `fields`: the record is read again and each of those boxes shows what
    // the action wrote, as what it is shown from, so Save finds no change
    // of another workstation in it. A box the clerk typed into keeps what
    // was typed in it where both can stand (a line typed into Notes and
    // the note the action put above it), or the clerk is asked whether to
    // keep it below what the action wrote (KonBoundFields::ShowOwnWrite).
    // No other box changes, and the record is OwnWrite (KonActions::State)
    // unless typed into.
    void ShowOwnWrite(const QStringList& fields);
    // The question when what was typed into a box cannot stand where it was
    // typed: the box by its name, the lines the clerk added and what the box
    // holds now; Yes keeps those lines below it.
    static QString OwnWriteQuestion(const QString& caption, const QString& added, const QString& stored);

protected:
    // ---- the screen's own steps (all optional)
    // Load, once every data source points at the database and before the
    // navigator's settings: what must precede the navigator (tabs, default
    // district).
    virtual void LoadBeforeNavigator() {}
    // Load, last, once the navigator has opened its records: what needs the
    // navigator ready (grids, toolbars).
    virtual void LoadAfterNavigator() {}
    // Activation, first, before the search for SearchID: the screen's refresh
    // (record display, re-reading).
    virtual void ActivateRefresh() {}
    // While true the whole activation step is passed over (a dialog of the
    // screen is open whose closing must not redisplay).
    virtual bool ActivationSuspended() const { return false; }
    // After the first activation of each loading (focus to the first field).
    virtual void FirstActivation() {}
    // The navigator's Find button.
    virtual void FindRequested() {}
    // The navigator's Exit, before the stack rule (save tabs).
    virtual void ExitRequested() {}
    // The close box unloads the screen (save tabs).
    virtual void UnloadRequested() {}
    // Fields of the screen that are saved apart from the bound fields and
    // were changed since they were shown.
    virtual bool UnsavedOwnEdits() const { return false; }
    // ShowStoredAgain, last: the screen's own display of the record shown
    // (its unbound boxes and grids), keeping what was typed.
    virtual void RecordReadAgain() {}

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool findKeyIn(lh::db::Recordset& rs, const QVariant& key) const;
    // The record shown read again as stored now (its cursor's row forgotten);
    // false with no record shown, a new one, or one deleted elsewhere (said
    // so, and another shown).
    bool readShownAgain();
    void placeBody();
    int bodyLeft() const;
    void onFind();
    void onExitScreen();

    RecordScreenSetup setup_;
    KON* kon_ = nullptr;
    lh::db::DataSource* daoMain_ = nullptr;
    QWidget* body_ = nullptr;
    QVariant searchID_ = QString();
    bool secondTimeThru_ = false;
    bool loaded_ = false;
    bool firstActivation_ = true;
    bool loading_ = false;
    // Hidden since it was last shown: the records are read again at the
    // next showing.
    bool hidden_ = false;
};
