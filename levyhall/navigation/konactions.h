#pragma once
// KonActions: the record actions of the record navigator KON apart from its
// window. It drives the recordset of one data source and the host fields
// bound to it (KonBoundFields): the moves, the pending new record or edit,
// save, undo, delete, the automatic save before leaving a record, and the
// host's part in each action through the events below and its Reply.
//
// Add, Save and Delete run under the runner of writes (RunDataStep, each
// its declared WriteAction: Retry / Cancel at a locked file). Save and
// Delete write the record only while it holds what its fields were shown
// from (platform/db/shownrow.h): changed at another workstation,
// nothing is written, each field it changed shows what is stored and the
// others keep what was typed (ChangedElsewhere); deleted there, the clerk
// is told plainly and a record that exists is shown. Without AutoSave, the
// actions that leave the record or show it again go through KeepOrAsk
// first: what was typed is never dropped unasked.
//
// A host answers inside its handler (direct connection): "NO" or "CANCEL"
// stops the action; after BeforeSave, "SAVED" says the host saved the
// record itself (the deposit screen, through the engine); after
// DeleteRecord, "FORCEDELETE", "OK" or "YES" deletes without asking. Reply
// is kept in upper case.
//
//   KonActions actions;
//   actions.setDataSource(&dao);           // the fields bound to dao are written by Save
//   actions.Options().IDField = "ParID";
//   connect(&actions, &KonActions::BeforeSave, ...);
//   actions.Run("Add"); ... actions.Run("Save");
//
// KON shows it: the record label, the scroll bar, the button states and the
// host form are reached through KonActionView, whose members do nothing by
// default, so the actions run (and are tested) without a window.

#include "platform/db/datasource.h"
#include "platform/db/shownrow.h"
#include "platform/runtime/error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QWidget;
class WriteAction;

// The identifier field of the current record, handed to the host's
// handlers: its value is read when the host asks for it.
class KonIdField {
public:
    KonIdField() = default;
    KonIdField(lh::db::Recordset rs, QString name) : rs_(std::move(rs)), name_(std::move(name)) {}
    QString Name() const { return name_; }
    // The field's value in the current record; Empty when there is none.
    QVariant Value() const;

private:
    lh::db::Recordset rs_;
    QString name_;
};

// The host's fields bound to a data source: each widget shows one field of
// the current record through its user property (a line edit's text, a check
// box's state, ...). A child of the data source; KON finds it there.
class KonBoundFields : public QObject {
    Q_OBJECT
public:
    explicit KonBoundFields(lh::db::DataSource* source);
    // The bound fields of a data source, created on first use.
    static KonBoundFields* of(lh::db::DataSource* source);

    void bind(QWidget* w, const QString& field);
    // The boxes bound, with their fields, in the order bound.
    QList<std::pair<QWidget*, QString>> Bound() const;
    // Shows the current record (or the new record's buffer) in every field,
    // dropping what was typed (UpdateControls). Only the navigator's one
    // way of showing a record again calls it with edits pending
    // (KonActions::KeepOrAsk), once the clerk has answered.
    void UpdateControls();
    // Writes the fields changed since they were last shown into the
    // recordset's edit buffer; starts an edit when none is pending. Each is
    // written only while the record still holds what the box was shown
    // from (Recordset::setShown).
    void WriteChanges(lh::db::Recordset& rs);
    // What each box was shown from, as what a delete of the record depends
    // on (Recordset::setShown).
    void SetShownOn(lh::db::Recordset& rs) const;
    bool DataChanged() const;
    // Whether the clerk changed the box since it was shown.
    bool Changed(const QWidget* box) const;
    // The field's value the box was shown from (what a write of the box
    // depends on); Empty for a box not bound.
    QVariant ShownFrom(const QWidget* box) const;

    // The record read again as it is stored now, while the clerk may be
    // editing it: each box whose field another workstation changed since
    // the record was shown shows the stored value, as if just shown; every
    // other box keeps what was typed. Returns, for the clerk's message,
    // what was typed into each box that shows the stored value now (the
    // box's caption and its text), so that it can be typed in again.
    // Nothing changes for a new record, or a record that can no longer be
    // read.
    QList<lh::db::TypedOver> ShowChangedElsewhere();
    // The record read again after an action of the host itself wrote
    // `fields` (an exoneration's note): each box of those fields shows what
    // is stored now, as what it is shown from, so that Save finds no change
    // of another workstation in it. A box the clerk typed into keeps what
    // was typed in the new stored text where both can stand: the lines the
    // box was shown still stand whole in what is stored (the action only
    // added lines around them, a note put above the notes; another
    // workstation's lines added meanwhile stay too), and what was typed
    // takes their place; text shown empty takes the end. Otherwise what is
    // stored shows, and `keepTyped` is asked (the box, its name as the
    // clerk knows it, the lines the clerk added, what is stored): true keeps
    // those lines below what is stored (after it, in a box of one line),
    // never over what the action wrote. Typed what was stored: nothing
    // more. Other boxes are left alone. Nothing changes for a new record,
    // or a record that can no longer be read.
    using KeepTyped =
        std::function<bool(QWidget* box, const QString& caption, const QString& added, const QString& stored)>;
    void ShowOwnWrite(const QStringList& fields, const KeepTyped& keepTyped);
    // The record shown read again as it is stored now, keeping what was
    // typed: each box the clerk did not change shows the stored value; a box
    // the clerk changed keeps its text and what it was shown from, so that
    // Save still finds another workstation's change of it. Nothing changes
    // for a new record, or a record that can no longer be read.
    void ShowStoredKeepingEdits();

    // The first field changed since it was shown (in the order bound) whose
    // box holds typed text it cannot read (lh::EntryProblem), or whose
    // column cannot take what it holds, through ColumnRefusal
    // (levyhall/shell/rules/columncheck.h): text that is no date, amount or number for its
    // column, a whole number beyond the column, text longer than the column.
    // The text names the box by its caption (else the field's name). Reads
    // the recordset's columns, writes nothing.
    struct Refusal {
        QPointer<QWidget> box;
        QString text;
    };
    std::optional<Refusal> CheckChanges(const lh::db::Recordset& rs) const;
    // The first field changed since it was shown whose box holds typed text
    // it cannot read (lh::EntryProblem), named in the box's own words.
    std::optional<Refusal> CheckTyped() const;

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        QVariant shown; // the box's value as shown
        QVariant read;  // the field's value it was shown from
    };
    // Shows `v`, the field's value, in the box.
    static void show(Binding& b, const QVariant& v);
    // A box that takes money, a date or a number says what it cannot read
    // in its column's words.
    void speakAsColumn(QWidget* box, const QString& field);
    // The record as stored now, read on a cursor of its own; bindings in
    // order (Empty for a box gone). nullopt for a new record, no current
    // record or a record that can no longer be read.
    std::optional<QVariantList> storedNow() const;
    // The bindings whose box changed since it was shown, with what it holds.
    using Change = std::pair<const Binding*, QVariant>;
    QList<Change> changes() const;
    lh::db::DataSource* source_;
    QList<Binding> bindings_;
    lh::db::EditMode lastMode_ = lh::db::EditMode::None;
};

// Tells the clerk that the record (`recordName`: "parcel") was changed at
// another workstation, with what was typed over in each box that shows what
// is stored now (lh::db::ChangedElsewhereText), under `title`; and puts what
// was typed there on the clipboard, so that it is at hand once the message
// is closed.
void TellChangedElsewhere(const QString& recordName, const QList<lh::db::TypedOver>& typed, const QString& title);

// What the actions ask of the window that shows them.
class KonActionView {
public:
    virtual ~KonActionView() = default;
    // The button states from the recordset's position and edit mode.
    virtual void UpdateButtons() {}
    // The record label and the scroll bar after an action.
    virtual void ShowPosition() {}
    // The data control's reposition (label, scroll bar, quick find, buttons).
    virtual void RecordSetReposition() {}
    virtual void SetScrollEnabled(bool) {}
    // The record label reads "Adding Record".
    virtual void ShowAdding() {}
    virtual void ClearStatusMessage() {}
    // Notes the current record as the one viewed last (written a moment
    // later); WriteLastViewedID writes what was noted now.
    virtual void SaveLastViewedID() {}
    virtual void WriteLastViewedID() {}
    virtual void HideHost() {}
    // Lets pending window events run (the Add action does).
    virtual void LetEventsRun() {}
    // The title of the navigator's questions and messages.
    virtual QString Title() const { return QString(); }
};

class KonActions : public QObject {
    Q_OBJECT
public:
    // The settings that steer the actions (the navigator's properties of the
    // same names).
    struct Settings {
        int DataMode = 1;
        bool ReadOnly = false;
        bool AutoSave = false;
        QString IDField = QStringLiteral("ID");
        QString TableName = QStringLiteral("Record");
        QString AppTitle = QStringLiteral("KONAVIGATE");
        bool UnloadParentFormOnExitButton = false;
        // One record, as the clerk's messages name it ("refund", "parcel").
        QString RecordName = QStringLiteral("record");
    };

    explicit KonActions(QObject* parent = nullptr);

    void setView(KonActionView* view) { view_ = view ? view : &noView_; }
    void setDataSource(lh::db::DataSource* source) { source_ = source; }
    lh::db::DataSource* dataSource() const { return source_.data(); }
    Settings& Options() { return settings_; }
    const Settings& Options() const { return settings_; }

    // ---- state
    bool Saving() const { return saving_; }
    bool AddingRecord() const { return addingRecord_; }
    // A quick-find choice made while adding leaves the new record.
    void setAddingRecord(bool on) { addingRecord_ = on; }
    bool ActionComplete() const { return actionComplete_; }
    void setActionComplete(bool on) { actionComplete_ = on; }
    QString Reply() const { return reply_; }
    void SetReply(const QString& v) { reply_ = v.toUpper(); }
    // The cached record count (GetRecordCount and Delete rewrite it).
    qint32 RecordCount() const { return recordCount_; }
    // True while a toolbar move is being processed: every action is ignored.
    bool Busy() const { return actionGuard_; }

    // Runs the action a button's tag names ("First", "Prev", "Next", "Last",
    // "Add", "Save", "Copy", "Undo", "Delete", "Find", "View", "Print",
    // "Exit"); any other tag only refreshes the position. Errors the action
    // does not handle itself reach the caller.
    void Run(const QString& tag);

    // Reads the record count and updates the buttons.
    void GetRecordCount();
    // The identifier field of the current record (empty without a recordset).
    KonIdField IdField() const;
    bool IdIsText() const;
    // Finds the record whose field holds the value; the value is bound,
    // never joined into the condition. A number text is searched as a number
    // unless `text`.
    void FindByCondition(const QString& field, const QVariant& value, bool text);
    // Shows the current record in the bound fields, dropping what was typed.
    void UpdateControls();

    // ---- showing a record again
    // The host's own boxes, saved apart from the bound fields (the refunds
    // screen's Sent): whether the clerk changed one since it was shown.
    void setHostEdits(std::function<bool()> changed) { hostEdits_ = std::move(changed); }

    // The state of the record shown, the one thing every action's question
    // is decided by (KeepOrAsk, the host's own questions before a Save):
    //   Shown     as read, nothing typed since (a new record left blank too);
    //   Typed     the clerk typed into it (a bound box, a box of the host's
    //             own, a new record);
    //   OwnWrite  an action of this screen wrote the record and its boxes
    //             show what it wrote (OwnWriteShown), nothing typed since;
    //   Saved     the clerk's Save (or Yes to the question) wrote what was
    //             typed, nothing typed since;
    //   Refused   a Save of what was typed was refused (changed or deleted
    //             elsewhere, a box its column cannot take, the host's veto,
    //             Cancel at a locked file) and what was typed is still there.
    // Typed and Refused are asked about; the others are left at once. A
    // move to another record shows it Shown. Always Shown on a read-only
    // navigator, which saves nothing.
    enum class RecordState { Shown, Typed, OwnWrite, Saved, Refused };
    RecordState State() const;
    // An action of the host wrote the record shown and its boxes show what
    // it wrote (KonBoundFields::ShowOwnWrite): the record is OwnWrite.
    void OwnWriteShown();
    // Whether the clerk changed the record shown without saving it (State
    // Typed or Refused). Never on a read-only navigator.
    bool HasPendingEdits() const;
    // The one way the boxes come to show another record, or the record read
    // again, while what was typed is not saved: nothing typed (a new record
    // left blank included), true at once; else the clerk is asked: Yes saves
    // through Save (its checks, its refusals naming their box), No drops the
    // edits (Undo; on an empty table the new record stays ready, blank),
    // Cancel keeps them. True when the caller may show the record: saved or
    // dropped; false: the record shown stays, with what was typed (Cancel),
    // or as Save's refusal left it (a refused Yes never goes on).
    //
    // With no record shown (before the first or past the last, or the
    // records gone), what is typed in the boxes belongs to no record: the
    // clerk is told so, OK drops it and goes on, Cancel stays.
    //
    // `next` says what comes once the record is left, in the question's
    // words: another record (a move, Find, Add, a record asked for), the
    // screen closed (Exit), or the host's own step (Print, View).
    enum class Next { AnotherRecord, ScreenClosed, HostStep };
    bool KeepOrAsk(Next next = Next::AnotherRecord);
    // The question KeepOrAsk asks.
    static QString KeepOrAskText(Next next = Next::AnotherRecord);
    // What KeepOrAsk says with no record shown (`recordName`: "tax group").
    static QString NoRecordTypedText(const QString& recordName);
    // What Save and Delete say with no record shown: nothing is saved or
    // deleted.
    static QString NoRecordToSaveText(const QString& recordName);
    static QString NoRecordToDeleteText(const QString& recordName);
    // Whether a record is shown: a current record, or a new one being added.
    bool RecordShown() const;
    // The record shown was deleted at another workstation: the clerk is
    // told so plainly, the records are read again and the one now at its
    // place (or the last) is shown; what was typed on it is dropped.
    void RecordDeletedElsewhere();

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
    // Save and the automatic save ask the host about what its boxes hold
    // before any bound field is written (then the bound fields are checked
    // against their columns, CheckChanges): a veto stops the save with
    // nothing written and what was typed still in its box. BeforeSave comes
    // after the write, with the record as it would be saved.
    void CheckFields(const KonIdField& id);
    void BeforeSave(const KonIdField& id);
    void AfterSave(const KonIdField& id);
    void Undo();
    void PrintButtonPressed();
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
    // A Save found the record changed at another workstation: nothing was
    // written, the bound boxes it changed show what is stored, and the host
    // shows its own boxes as stored now too (before the clerk is told),
    // adding to `typed` what was typed into each of them that shows what is
    // stored now, for the clerk's message.
    void ChangedElsewhere(QList<lh::db::TypedOver>* typed);

private:
    lh::db::Recordset& rs() const;
    QVariant idValue() const;
    void writeBoundFields();
    void handleActionError(const lh::Error& e);
    // The position refresh that ends most actions; it releases the guard.
    void positionRefresh();
    bool saveRefused();
    bool fieldsRefused();
    // A bound box or a box of the host's own changed since it was shown.
    bool typedEdits() const;
    // Notes what happened to the record shown now (State).
    void mark(RecordState state);
    // What was typed dropped (No to the question): Undo, except on an empty
    // table, whose new record stays ready with its boxes blank again.
    void dropEdits();
    // Runs the write of the record under the runner of writes as `action`
    // (Retry / Cancel at a locked file): true when it landed; a record
    // changed or deleted at another workstation is shown and told (false),
    // as is a write cancelled at the box. Other errors go on to the
    // action's own handling.
    bool writeShown(const WriteAction& action, const std::function<void()>& write);
    // After a record deleted elsewhere: the records read again and the one
    // now at its place (or the last) shown.
    void showExistingRecord(int position);
    bool preActionGuard(const QString& column, Next next = Next::AnotherRecord);
    bool AutoSaveRecord();
    void actMove(const QString& tag);
    void actAdd();
    void actSave();
    void actDelete();
    void actUndo();
    void actExit();

    QPointer<lh::db::DataSource> source_;
    KonActionView noView_;
    KonActionView* view_ = &noView_;
    Settings settings_;
    bool saving_ = false;
    bool addingRecord_ = false;
    bool actionComplete_ = false;
    bool actionGuard_ = false;
    QString reply_;
    qint32 recordCount_ = 0;
    std::function<bool()> hostEdits_;
    // What mark() noted, and the record it was noted on (Empty: no current
    // record, a new one).
    RecordState marked_ = RecordState::Shown;
    QVariant markedOn_;
};
