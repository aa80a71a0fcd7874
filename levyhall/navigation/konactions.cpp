#include "levyhall/navigation/konactions.h"

#include "levyhall/shell/rules/columncheck.h"
#include "levyhall/shell/rules/datahelpers.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/shownrow.h"
#include "platform/ui/entryboxes.h"
#include "platform/ui/prompter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaProperty>
#include <QWidget>

#include <algorithm>

namespace {

const char* const kSource = "Levyhall.KON";

// The navigator's writes of the shared file (RunDataStep): a record
// screen's Add (a new record takes its identifier at once), Save (also the
// automatic one before a move) and Delete.
const WriteAction kAdd("KON/Add", "starting a new record");
const WriteAction kSave("KON/Save", "saving the record");
const WriteAction kDelete("KON/Delete", "deleting the record");

bool isVeto(const QString& reply)
{
    return reply == QLatin1String("NO") || reply == QLatin1String("CANCEL");
}

// The errors after which the failing step is passed over.
bool skippable(long n)
{
    return n == 3020 || n == 3021 || n == 3167 || n == 5 || n == 438;
}

// Runs one step of an action: an error of the kinds above skips the step.
template <typename F>
void step(F&& f)
{
    try {
        f();
    } catch (const lh::Error& e) {
        if (!skippable(e.number()))
            throw;
    }
}

bool isEmptyValue(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The record the boxes show: its bookmark; Empty for a new record or none.
QVariant shownKey(const lh::db::DataSource* source)
{
    if (!source || !source->hasRecordset())
        return QVariant();
    const lh::db::Recordset& r = source->recordset();
    try {
        if (r.editMode() == lh::db::EditMode::AddNew || r.bof() || r.eof())
            return QVariant();
        return r.bookmark();
    } catch (const lh::Error&) {
        return QVariant();
    }
}

} // namespace

// ---- KonIdField ----------------------------------------------------------------

QVariant KonIdField::Value() const
{
    try {
        if (!rs_.isOpen() || rs_.bof() || rs_.eof())
            return QVariant();
        return rs_.value(name_);
    } catch (const lh::Error&) {
        return QVariant();
    }
}

// ---- KonBoundFields ------------------------------------------------------------

KonBoundFields::KonBoundFields(lh::db::DataSource* source) : QObject(source), source_(source)
{
    setObjectName(QStringLiteral("KonBoundFields"));
    connect(source, &lh::db::DataSource::currentChanged, this, &KonBoundFields::UpdateControls);
    connect(source, &lh::db::DataSource::refreshed, this, &KonBoundFields::UpdateControls);
    connect(source, &lh::db::DataSource::editModeChanged, this, [this](lh::db::EditMode m) {
        // A new record shows its buffer, and the record shows again when
        // the new record is given up. An edit of the record itself leaves
        // what the clerk typed alone: Save writes it.
        const lh::db::EditMode was = lastMode_;
        lastMode_ = m;
        if (m == lh::db::EditMode::AddNew || (m == lh::db::EditMode::None && was == lh::db::EditMode::AddNew))
            UpdateControls();
    });
}

void KonBoundFields::speakAsColumn(QWidget* box, const QString& field)
{
    // What a bound box cannot read is told as its column tells it.
    lh::WordEntry(box, [this, box, field](const QString& caption) -> std::optional<QString> {
        try {
            if (!source_ || !source_->hasRecordset())
                return std::nullopt;
            const QMetaProperty up = box->metaObject()->userProperty();
            return ColumnRefusal(box, up.isValid() ? up.read(box) : QVariant(), source_->recordset().field(field), caption);
        } catch (const lh::Error&) {
            return std::nullopt;
        }
    });
}

KonBoundFields* KonBoundFields::of(lh::db::DataSource* source)
{
    if (!source)
        return nullptr;
    if (auto* b = source->findChild<KonBoundFields*>(QString(), Qt::FindDirectChildrenOnly))
        return b;
    return new KonBoundFields(source);
}

void KonBoundFields::bind(QWidget* w, const QString& field)
{
    bindings_.append({w, field, QVariant(), QVariant()});
    if (lh::EntryOf(w))
        speakAsColumn(w, field);
    UpdateControls();
}

void KonBoundFields::UpdateControls()
{
    for (Binding& b : bindings_) {
        if (!b.widget)
            continue;
        QVariant v;
        try {
            const lh::db::Recordset& rs = source_->recordset();
            if (rs.editMode() == lh::db::EditMode::AddNew || (!rs.bof() && !rs.eof()))
                v = rs.value(b.field);
        } catch (const lh::Error&) {
        }
        show(b, v);
    }
}

void KonBoundFields::show(Binding& b, const QVariant& v)
{
    const QMetaProperty up = b.widget->metaObject()->userProperty();
    if (!up.isValid())
        return;
    QVariant shown = v;
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr)
        shown = up.typeId() == QMetaType::Bool ? QVariant(false) : QVariant(QString());
    up.write(b.widget, shown);
    b.shown = up.read(b.widget);
    b.read = v;
}

bool KonBoundFields::DataChanged() const { return !changes().isEmpty(); }

bool KonBoundFields::Changed(const QWidget* box) const
{
    for (const auto& [b, now] : changes())
        if (b->widget == box)
            return true;
    return false;
}

QList<std::pair<QWidget*, QString>> KonBoundFields::Bound() const
{
    QList<std::pair<QWidget*, QString>> out;
    for (const Binding& b : bindings_)
        if (b.widget)
            out.append({b.widget.data(), b.field});
    return out;
}

QVariant KonBoundFields::ShownFrom(const QWidget* box) const
{
    for (const Binding& b : bindings_)
        if (b.widget == box)
            return b.read;
    return QVariant();
}

std::optional<QVariantList> KonBoundFields::storedNow() const
{
    if (!source_->hasRecordset())
        return std::nullopt;
    const lh::db::Recordset& rs = source_->recordset();
    try {
        if (rs.editMode() == lh::db::EditMode::AddNew || rs.bof() || rs.eof())
            return std::nullopt;
        // A cursor of its own, on the same record, reads it as stored now; the
        // recordset keeps the row it read, and the clerk's edit.
        lh::db::Recordset now = rs.clone();
        now.resync();
        QVariantList stored;
        for (const Binding& b : bindings_)
            stored << (b.widget ? now.value(b.field) : QVariant());
        return stored;
    } catch (const lh::Error&) {
        return std::nullopt; // gone or unreadable: the save itself reports it
    }
}

namespace {

bool sameRead(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.typeId() == QMetaType::Nullptr;
    const bool bNull = !b.isValid() || b.typeId() == QMetaType::Nullptr;
    return aNull || bNull ? aNull == bNull : a == b;
}

} // namespace

QList<lh::db::TypedOver> KonBoundFields::ShowChangedElsewhere()
{
    QList<lh::db::TypedOver> dropped;
    const std::optional<QVariantList> stored = storedNow();
    if (!stored)
        return dropped;
    for (int i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (!b.widget || sameRead(stored->at(i), b.read))
            continue;
        const QMetaProperty up = b.widget->metaObject()->userProperty();
        if (up.isValid() && up.read(b.widget) != b.shown)
            dropped << lh::db::TypedOver{lh::BoxCaption(b.widget, b.field), up.read(b.widget).toString(), b.shown.toString()};
        show(b, stored->at(i));
    }
    return dropped;
}

namespace {

bool lineBreakAt(const QString& text, qsizetype i)
{
    return i >= 0 && i < text.size() && (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r'));
}

bool endsWithLineBreak(const QString& text) { return lineBreakAt(text, text.size() - 1); }

// What an own write and the clerk's typing make together, as the box shows
// them: the write only added whole lines around what the box was shown from
// (`was` stands in `now` as whole lines: it begins where a line begins and
// ends where a line ends), and the clerk's text takes that place, the last
// one where the same lines stand more than once. Text shown empty stands
// at the start of any line: the clerk's text goes last, below what the
// write put there (an exoneration's note above the notes). Nothing when
// the lines shown are no longer there whole (another workstation changed
// them, or the write did): the clerk's words are never put into a line
// they were not typed over.
std::optional<QString> bothStand(const QString& was, const QString& typed, const QString& now)
{
    qsizetype at = now.lastIndexOf(was);
    auto whole = [&](qsizetype i) {
        const bool begins = i == 0 || lineBreakAt(now, i - 1);
        const bool ends = was.isEmpty() || i + was.size() == now.size() || lineBreakAt(now, i + was.size());
        return begins && ends;
    };
    while (at >= 0 && !whole(at))
        at = at > 0 ? now.lastIndexOf(was, at - 1) : -1;
    if (at < 0)
        return std::nullopt;
    // Typed in place of nothing, before a line that stays: a line of its own.
    const QString apart =
        was.isEmpty() && at < now.size() && !typed.isEmpty() && !endsWithLineBreak(typed) ? QStringLiteral("\n") : QString();
    return now.left(at) + typed + apart + now.mid(at + was.size());
}

// The lines the clerk added kept below what is stored now: a line each in a
// box of lines (a line feed between them, as such a box breaks its lines),
// after a blank in a box of one line.
QString keptBelow(const QWidget* box, const QString& now, const QStringList& added)
{
    if (qobject_cast<const QLineEdit*>(box))
        return (now.isEmpty() ? QString() : now + QLatin1Char(' ')) + added.join(QLatin1Char(' '));
    const QString apart = now.isEmpty() || endsWithLineBreak(now) ? QString() : QStringLiteral("\n");
    return now + apart + added.join(QLatin1Char('\n'));
}

} // namespace

void KonBoundFields::ShowOwnWrite(const QStringList& fields, const KeepTyped& keepTyped)
{
    const std::optional<QVariantList> stored = storedNow();
    if (!stored)
        return;
    for (int i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (!b.widget || !fields.contains(b.field, Qt::CaseInsensitive) || sameRead(stored->at(i), b.read))
            continue;
        const QMetaProperty up = b.widget->metaObject()->userProperty();
        if (!up.isValid())
            continue;
        const QVariant typed = up.read(b.widget);
        const QString was = b.shown.toString();
        show(b, stored->at(i)); // what the write stored is what the box is shown from now
        if (typed == was || typed == b.shown)
            continue; // nothing typed, or typed what was written
        const QString now = b.shown.toString();
        if (typed.typeId() != QMetaType::QString) {
            // A tick or a choice cannot stand beside another.
            if (keepTyped && keepTyped(b.widget, lh::BoxCaption(b.widget, b.field), typed.toString(), now))
                up.write(b.widget, typed);
            continue;
        }
        if (const std::optional<QString> merged = bothStand(was, typed.toString(), now)) {
            up.write(b.widget, *merged);
            continue;
        }
        // What the clerk added is kept, when asked for, below what is stored:
        // never over what the write put there.
        const QStringList added = lh::db::AddedLines(was, typed.toString());
        if (added.isEmpty())
            continue;
        if (keepTyped && keepTyped(b.widget, lh::BoxCaption(b.widget, b.field), added.join(QStringLiteral("\r\n")), now))
            up.write(b.widget, keptBelow(b.widget, now, added));
    }
}

void KonBoundFields::ShowStoredKeepingEdits()
{
    const std::optional<QVariantList> stored = storedNow();
    if (!stored)
        return;
    for (int i = 0; i < bindings_.size(); ++i) {
        Binding& b = bindings_[i];
        if (!b.widget || sameRead(stored->at(i), b.read))
            continue;
        const QMetaProperty up = b.widget->metaObject()->userProperty();
        if (up.isValid() && up.read(b.widget) == b.shown)
            show(b, stored->at(i)); // what was typed stays, with what it was shown from
    }
}

QList<KonBoundFields::Change> KonBoundFields::changes() const
{
    QList<Change> changed;
    for (const Binding& b : bindings_) {
        if (!b.widget)
            continue;
        const QMetaProperty up = b.widget->metaObject()->userProperty();
        if (!up.isValid())
            continue;
        QVariant now = up.read(b.widget);
        if (now != b.shown)
            changed.append({&b, std::move(now)});
    }
    return changed;
}

void KonBoundFields::WriteChanges(lh::db::Recordset& rs)
{
    for (const auto& [b, now] : changes()) {
        if (rs.editMode() == lh::db::EditMode::None)
            rs.edit();
        rs.setShown(b->field, b->read);
        rs.setValue(b->field, ColumnValue(now, rs.field(b->field)));
    }
}

std::optional<KonBoundFields::Refusal> KonBoundFields::CheckTyped() const
{
    for (const auto& [b, now] : changes())
        if (auto why = lh::EntryProblem(b->widget))
            return Refusal{b->widget, *why};
    return std::nullopt;
}

void KonBoundFields::SetShownOn(lh::db::Recordset& rs) const
{
    for (const Binding& b : bindings_)
        if (b.widget)
            rs.setShown(b.field, b.read);
}

std::optional<KonBoundFields::Refusal> KonBoundFields::CheckChanges(const lh::db::Recordset& rs) const
{
    for (const auto& [b, now] : changes()) {
        lh::db::FieldInfo field;
        try {
            field = rs.field(b->field);
        } catch (const lh::Error&) {
            continue; // a field the records lack: the write reports it
        }
        // Typed text the box cannot read is told as the box tells it (the
        // one wording of every box); a value the column cannot take, as the
        // column does.
        if (auto why = lh::EntryProblem(b->widget))
            return Refusal{b->widget, *why};
        if (auto why = ColumnRefusal(b->widget, now, field, b->field))
            return Refusal{b->widget, *why};
    }
    return std::nullopt;
}

void TellChangedElsewhere(const QString& recordName, const QList<lh::db::TypedOver>& typed, const QString& title)
{
    const QString kept = lh::db::TypedOverClipboardText(typed);
    if (!kept.isEmpty())
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(kept);
    lh::MsgBox(lh::db::ChangedElsewhereText(recordName, typed), lh::vbExclamation, title);
}

// ---- KonActions ----------------------------------------------------------------

KonActions::KonActions(QObject* parent) : QObject(parent) {}

lh::db::Recordset& KonActions::rs() const
{
    if (!source_ || !source_->hasRecordset())
        throw lh::Error::objectNotSet(QString::fromLatin1(kSource));
    return source_->recordset();
}

KonIdField KonActions::IdField() const
{
    if (!source_ || !source_->hasRecordset())
        return KonIdField();
    return KonIdField(source_->recordset(), settings_.IDField);
}

QVariant KonActions::idValue() const
{
    return rs().value(settings_.IDField);
}

bool KonActions::IdIsText() const
{
    return rs().field(settings_.IDField).type == lh::db::FieldType::Text;
}

void KonActions::UpdateControls()
{
    if (!source_)
        throw lh::Error::objectNotSet(QString::fromLatin1(kSource));
    if (KonBoundFields* b = KonBoundFields::of(source_))
        b->UpdateControls();
}

KonActions::RecordState KonActions::State() const
{
    // What is typed on a read-only navigator is never saved: nothing to keep.
    if (settings_.ReadOnly || !source_ || !source_->hasRecordset())
        return RecordState::Shown;
    // What was noted holds for the record it was noted on.
    const RecordState noted = markedOn_ == shownKey(source_) ? marked_ : RecordState::Shown;
    if (typedEdits())
        return noted == RecordState::Refused ? RecordState::Refused : RecordState::Typed;
    // A refusal that left nothing typed (each typed box shows what is
    // stored) leaves the record as stored: nothing to ask about.
    return noted == RecordState::Refused ? RecordState::Shown : noted;
}

void KonActions::mark(RecordState state)
{
    marked_ = state;
    markedOn_ = shownKey(source_);
}

void KonActions::OwnWriteShown() { mark(RecordState::OwnWrite); }

bool KonActions::HasPendingEdits() const
{
    const RecordState state = State();
    return state == RecordState::Typed || state == RecordState::Refused;
}

QString KonActions::KeepOrAskText(Next next)
{
    const QString before = next == Next::ScreenClosed ? QStringLiteral("before this screen closes")
                           : next == Next::HostStep   ? QStringLiteral("first")
                                                      : QStringLiteral("before another record is shown");
    return QStringLiteral("The changes typed on the record shown are not saved.\r\n\r\n"
                          "Do you want to save them %1?\r\n\r\n"
                          "Yes saves them, No drops them, Cancel stays on this record with them.")
        .arg(before);
}

QString KonActions::NoRecordTypedText(const QString& recordName)
{
    return QStringLiteral("No %1 is shown, so what is typed in the boxes belongs to no %1 and cannot be saved.\r\n\r\n"
                          "OK leaves it unsaved and goes on; Cancel stays with it.")
        .arg(recordName);
}

QString KonActions::NoRecordToSaveText(const QString& recordName)
{
    return QStringLiteral("No %1 is shown, so nothing was saved.\r\n\r\n"
                          "Move to a %1, or Add a new one, and type into it there.")
        .arg(recordName);
}

QString KonActions::NoRecordToDeleteText(const QString& recordName)
{
    return QStringLiteral("No %1 is shown, so nothing was deleted.").arg(recordName);
}

bool KonActions::RecordShown() const
{
    if (!source_ || !source_->hasRecordset())
        return false;
    try {
        const lh::db::Recordset& r = source_->recordset();
        return r.editMode() == lh::db::EditMode::AddNew || (!r.bof() && !r.eof());
    } catch (const lh::Error&) {
        return false;
    }
}

bool KonActions::typedEdits() const
{
    if (settings_.ReadOnly || !source_)
        return false;
    const auto* bound = source_->findChild<KonBoundFields*>(QString(), Qt::FindDirectChildrenOnly);
    return (bound && bound->DataChanged()) || (hostEdits_ && hostEdits_());
}

bool KonActions::KeepOrAsk(Next next)
{
    // Nothing typed (a new record left blank included), an own write or a
    // save shown: nothing to ask, the record is left as a move always left it.
    if (!HasPendingEdits())
        return true;
    if (!RecordShown()) {
        // Typed into the boxes of no record: nothing Save could write.
        if (lh::MsgBox(NoRecordTypedText(settings_.RecordName), lh::vbOKCancel | lh::vbExclamation, view_->Title()) != lh::vbOK)
            return false;
        UpdateControls();
        mark(RecordState::Shown);
        return true;
    }
    const int answer = lh::MsgBox(KeepOrAskText(next), lh::vbYesNoCancel | lh::vbQuestion, view_->Title());
    if (answer == lh::vbYes) {
        actSave(); // Save's own checks: a refusal names its box
        // Refused, the record stays as the refusal left it, however much of
        // what was typed it had to show as stored.
        return State() == RecordState::Saved;
    }
    if (answer == lh::vbNo) {
        dropEdits();
        return true;
    }
    return false; // Cancel: the record shown stays, with what was typed
}

void KonActions::dropEdits()
{
    lh::db::Recordset& r = rs();
    if (r.editMode() == lh::db::EditMode::AddNew && r.recordCount() == 0) {
        // An empty table keeps its new record ready: only what was typed goes.
        emit Undo();
        UpdateControls();
        mark(RecordState::Shown);
        return;
    }
    actUndo();
}

void KonActions::writeBoundFields()
{
    if (KonBoundFields* b = KonBoundFields::of(source_))
        b->WriteChanges(rs());
}

void KonActions::FindByCondition(const QString& field, const QVariant& value, bool text)
{
    lh::db::Recordset& r = rs();
    QVariant v = value;
    if (text) {
        v = value.toString();
    } else {
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            v = n;
    }
    r.findFirst(lh::db::quoteName(field) + "=?", {v});
}

void KonActions::GetRecordCount()
{
    recordCount_ = qint32(rs().recordCount());
    view_->UpdateButtons();
}

void KonActions::positionRefresh()
{
    view_->ShowPosition();
    actionGuard_ = false;
}

// ---- the action handler -----------------------------------------------------------

void KonActions::Run(const QString& tag)
{
    if (actionGuard_)
        return;
    try {
        const QString& t = tag;
        if (t == QLatin1String("First") || t == QLatin1String("Prev") || t == QLatin1String("Next") || t == QLatin1String("Last"))
            actMove(t);
        else if (t == QLatin1String("Add"))
            actAdd();
        else if (t == QLatin1String("Save"))
            actSave();
        else if (t == QLatin1String("Delete"))
            actDelete();
        else if (t == QLatin1String("Undo"))
            actUndo();
        else if (t == QLatin1String("Exit"))
            actExit();
        else if (t == QLatin1String("Find") || t == QLatin1String("Print") || t == QLatin1String("View")) {
            if (!preActionGuard(QStringLiteral("find"), t == QLatin1String("Find") ? Next::AnotherRecord : Next::HostStep))
                return;
            if (t == QLatin1String("Find"))
                emit Find();
            else if (t == QLatin1String("Print"))
                emit PrintButtonPressed();
            else
                emit View();
            positionRefresh();
        } else if (t == QLatin1String("Copy")) {
            emit CopyRecord();
            positionRefresh();
        } else {
            positionRefresh();
        }
    } catch (const lh::Error& e) {
        actionGuard_ = false;
        handleActionError(e);
    } catch (...) {
        actionGuard_ = false; // released however the action ends
        throw;
    }
}

void KonActions::handleActionError(const lh::Error& e)
{
    const long n = e.number();
    if (n == 91 || n == 398 || skippable(n))
        return;
    if (n == 444 || n == 3426) {
        lh::MsgBox(QStringLiteral("An error occured while trying to write the data.\rPlease check data and try again."),
                   lh::vbOKOnly, QString());
        return;
    }
    if (n == 3058) {
        lh::MsgBox(QStringLiteral("Index Can't be null or empty"), lh::vbOKOnly, QString());
        return;
    }
    if (n == 3316) {
        lh::MsgBox(QStringLiteral("Error:") + QString::number(n) + QStringLiteral("\rData Field Validation Rule: ") + e.description()
                       + QStringLiteral("\rData was not saved!"),
                   lh::vbOKOnly, settings_.AppTitle);
        return;
    }
    throw e;
}

// Settles the record shown before an action; false when the automatic
// save was refused and the action must end.
bool KonActions::preActionGuard(const QString& column, Next next)
{
    const bool move = column == QLatin1String("move");
    const bool find = column == QLatin1String("find");
    const bool exit = column == QLatin1String("exit");
    const bool add = column == QLatin1String("add");
    const int mode = settings_.DataMode;
    if (mode == 1 && add) {
        if (!source_)
            throw lh::Error::objectNotSet(QString::fromLatin1(kSource));
        source_->setReadOnly(false);
    }
    if (mode == 1 && settings_.ReadOnly && (move || find || exit))
        step([&] { UpdateControls(); });
    if (mode == 1 && (move || find || add || (exit && source_))) {
        if (settings_.AutoSave) {
            // Without a current record (an empty table) the save is a step
            // passed over like any other, and the action goes on.
            bool saved = true;
            step([&] { saved = AutoSaveRecord(); });
            if (!saved)
                return false;
        } else {
            // What was typed is never dropped unasked.
            if (!KeepOrAsk(next))
                return false;
            step([&] { UpdateControls(); });
        }
    }
    if (mode == 2 && settings_.ReadOnly && (move || find))
        step([&] { rs().resync(); });
    if (mode == 2 && !settings_.AutoSave && find)
        step([&] { rs().resync(); });
    return true;
}

// Asks the host through BeforeSave; true when the navigator writes nothing:
// the host vetoed the save (the record is Refused), or saved the record
// itself ("SAVED": the record is Saved). The reply is cleared again.
bool KonActions::saveRefused()
{
    reply_.clear();
    emit BeforeSave(IdField());
    if (reply_ == QLatin1String("SAVED")) {
        reply_.clear();
        mark(RecordState::Saved);
        return true;
    }
    if (!isVeto(reply_))
        return false;
    reply_.clear();
    mark(RecordState::Refused);
    return true;
}

bool KonActions::writeShown(const WriteAction& action, const std::function<void()>& write)
{
    long failed = 0;
    std::optional<lh::Error> error;
    // A locked file is met at the box (Retry writes again); a record changed
    // or deleted elsewhere is told below; any other error goes on to the
    // action's own handling.
    const int ran = RunDataStep(action, [&] {
        failed = 0;
        error.reset();
        try {
            write();
        } catch (const lh::Error& e) {
            if (e.number() == lh::db::ErrLocked)
                throw;
            failed = e.number();
            error = e;
        }
    });
    if (ran == lh::vbOK && error && failed != lh::db::ErrChangedElsewhere && failed != lh::db::ErrRecordDeleted)
        throw *error;
    if (ran != lh::vbOK) {
        // Abandoned at the box: nothing written, what was typed stays.
        if (source_->recordset().editMode() == lh::db::EditMode::Edit)
            source_->recordset().cancelUpdate();
        return false;
    }
    if (failed == lh::db::ErrChangedElsewhere) {
        // Each box the other workstation changed shows what it stored; what
        // the clerk had typed there stays in the message.
        QList<lh::db::TypedOver> typed;
        if (KonBoundFields* b = KonBoundFields::of(source_))
            typed = b->ShowChangedElsewhere();
        emit ChangedElsewhere(&typed);
        TellChangedElsewhere(settings_.RecordName, typed, view_->Title());
        return false;
    }
    if (failed == lh::db::ErrRecordDeleted) {
        RecordDeletedElsewhere();
        return false;
    }
    return true;
}

void KonActions::RecordDeletedElsewhere()
{
    int position = 0;
    step([&] { position = rs().absolutePosition(); });
    lh::MsgBox(lh::db::DeletedElsewhereText(settings_.RecordName), lh::vbExclamation, view_->Title());
    showExistingRecord(position);
}

void KonActions::showExistingRecord(int position)
{
    lh::db::Recordset& r = rs();
    if (r.editMode() != lh::db::EditMode::None)
        r.cancelUpdate();
    addingRecord_ = false;
    view_->SetScrollEnabled(true);
    source_->refresh();
    recordCount_ = qint32(r.recordCount());
    if (recordCount_ > 0)
        step([&] { r.setAbsolutePosition(std::clamp(position, 0, recordCount_ - 1)); });
    UpdateControls();
    mark(RecordState::Shown);
    step([&] { view_->SaveLastViewedID(); });
    view_->RecordSetReposition();
    step([&] { view_->UpdateButtons(); });
}

// Asks the host about its boxes (CheckFields), then checks each changed
// bound field against its column; a refusal leaves everything typed in its
// box and writes nothing.
bool KonActions::fieldsRefused()
{
    // Typed text a box cannot read is named first, in the box's own words,
    // before the host's checks of what the boxes hold.
    if (KonBoundFields* bound = KonBoundFields::of(source_))
        if (const std::optional<KonBoundFields::Refusal> typed = bound->CheckTyped()) {
            lh::RefuseAtBox(typed->box, typed->text, view_->Title());
            return true;
        }
    reply_.clear();
    emit CheckFields(IdField());
    if (isVeto(reply_)) {
        reply_.clear();
        return true;
    }
    reply_.clear();
    KonBoundFields* bound = KonBoundFields::of(source_);
    const std::optional<KonBoundFields::Refusal> refusal = bound ? bound->CheckChanges(rs()) : std::nullopt;
    if (!refusal)
        return false;
    // Under the screen's title, as the screen's own refusals of a box are.
    lh::RefuseAtBox(refusal->box, refusal->text, view_->Title());
    return true;
}

bool KonActions::AutoSaveRecord()
{
    lh::db::Recordset& r = rs();
    // A box its column cannot take has been named to the clerk.
    if (fieldsRefused())
        return false;
    // A new record still pending is saved as the new record it is: an edit
    // begun now would give it up and write what the clerk typed for it over
    // the record that was current before the Add.
    const bool adding = r.editMode() == lh::db::EditMode::AddNew;
    if (!adding)
        r.edit();
    // The host is asked about the record as it would be saved.
    writeBoundFields();
    if (saveRefused()) {
        if (!adding) // a refused new record stays pending, with what was typed
            r.cancelUpdate();
        lh::MsgBox(QStringLiteral("You have the AutoSave function enabled for this form, \r"
                                  "however, there was a problem when trying to save the data.\r\r"
                                  "Your current action has been canceled"),
                   lh::vbOKOnly | lh::vbInformation, QStringLiteral("Action Canceled"));
        return false;
    }
    if (adding) {
        QVariant id = idValue();
        if (!writeShown(kSave, [&] { r.update(); })) {
            mark(RecordState::Refused);
            return false;
        }
        if (isEmptyValue(id)) {
            lh::db::Recordset c = r.clone();
            c.setBookmark(r.lastModified());
            id = c.value(settings_.IDField);
        }
        addingRecord_ = false;
        view_->SetScrollEnabled(true);
        recordCount_ = qint32(r.recordCount());
        emit AfterAdd(id); // the host hears of the new record as after a Save
    } else {
        if (!writeShown(kSave, [&] { r.update(); })) {
            mark(RecordState::Refused);
            return false;
        }
        emit AfterSave(IdField());
    }
    UpdateControls();
    mark(RecordState::Saved);
    return true;
}

void KonActions::actMove(const QString& tag)
{
    emit BeforeMove(IdField());
    if (tag == QLatin1String("First"))
        emit BeforeMoveFirst(IdField());
    else if (tag == QLatin1String("Prev"))
        emit BeforeMovePrev(IdField());
    else if (tag == QLatin1String("Next"))
        emit BeforeMoveNext(IdField());
    else
        emit BeforeMoveLast(IdField());
    if (!preActionGuard(QStringLiteral("move")))
        return;
    actionGuard_ = true;
    // From the record shown as it stands in the list now (a Yes to the
    // question saved it, and the list, read again, may hold it elsewhere),
    // stopping at the ends: a move always shows a record.
    step([&] {
        lh::db::Recordset& r = rs();
        if (tag == QLatin1String("First")) {
            r.moveFirst();
        } else if (tag == QLatin1String("Prev")) {
            r.movePrevious();
            if (r.bof() && !r.eof())
                r.moveFirst();
        } else if (tag == QLatin1String("Next")) {
            r.moveNext();
            if (r.eof() && !r.bof())
                r.moveLast();
        } else {
            r.moveLast();
        }
    });
    step([&] { view_->SaveLastViewedID(); });
    step([&] { view_->UpdateButtons(); });
    if (tag == QLatin1String("First")) {
        emit AfterMoveFirst(IdField());
        emit AfterMove(IdField());
    } else {
        emit AfterMove(IdField());
        if (tag == QLatin1String("Prev"))
            emit AfterMovePrev(IdField());
        else if (tag == QLatin1String("Next"))
            emit AfterMoveNext(IdField());
        else
            emit AfterMoveLast(IdField());
    }
    positionRefresh();
}

void KonActions::actAdd()
{
    if (!preActionGuard(QStringLiteral("add")))
        return;
    lh::db::Recordset& r = rs();
    bool begun = true;
    if (settings_.DataMode == 2 && r.bof() && r.eof()) {
        step([&] { begun = writeShown(kAdd, [&] { r.addNew(); }); });
    } else {
        view_->SetScrollEnabled(false);
        if (r.editMode() != lh::db::EditMode::None)
            return;
        emit AddButtonPressed();
        step([&] { begun = writeShown(kAdd, [&] { r.addNew(); }); });
    }
    if (!begun) { // cancelled at a locked file: the record shown stays
        view_->SetScrollEnabled(true);
        return;
    }
    view_->LetEventsRun();
    step([&] { view_->UpdateButtons(); });
    addingRecord_ = true;
    view_->ShowAdding();
    reply_.clear();
    emit BeforeAdd();
    if (isVeto(reply_)) {
        Run(QStringLiteral("Undo"));
        reply_.clear();
    }
}

void KonActions::actSave()
{
    saving_ = true;
    struct Done {
        bool& saving;
        ~Done() { saving = false; }
    } done{saving_};
    lh::db::Recordset& r = rs();
    // Typed into the boxes of no record: said so, nothing written.
    if (!RecordShown()) {
        lh::MsgBox(NoRecordToSaveText(settings_.RecordName), lh::vbExclamation, view_->Title());
        return;
    }
    // Nothing is written while a box holds what its column cannot take.
    if (fieldsRefused()) {
        mark(RecordState::Refused);
        return;
    }
    QVariant id;
    if (r.editMode() == lh::db::EditMode::AddNew) {
        // What the clerk typed goes into the new record first: its
        // identifier may be one of the bound fields.
        writeBoundFields();
        step([&] { id = idValue(); });
        if (saveRefused())
            return;
        if (!writeShown(kSave, [&] { r.update(); })) {
            mark(RecordState::Refused);
            return;
        }
        if (isEmptyValue(id)) {
            // The identifier the engine gave the row just added, not the
            // one of the record that stays current after the update.
            step([&] {
                lh::db::Recordset c = r.clone();
                c.setBookmark(r.lastModified());
                id = c.value(settings_.IDField);
            });
        }
        GetRecordCount();
        emit AfterAdd(id);
        view_->SetScrollEnabled(true);
    } else {
        step([&] { id = idValue(); });
        // A record gone meanwhile is told as such, never written.
        if (settings_.DataMode != 2 && !writeShown(kSave, [&] { r.edit(); })) {
            mark(RecordState::Refused);
            return;
        }
        writeBoundFields();
        if (saveRefused())
            return;
        // Only what was written is compared with what was shown of it.
        if (r.editMode() != lh::db::EditMode::None && !writeShown(kSave, [&] { r.update(); })) {
            mark(RecordState::Refused);
            return;
        }
        emit AfterSave(IdField());
        view_->SetScrollEnabled(true);
        step([&] { rs().moveFirst(); });
    }
    addingRecord_ = false;
    source_->refresh();
    if (settings_.DataMode == 1)
        step([&] { UpdateControls(); });
    step([&] {
        if (!isEmptyValue(id))
            FindByCondition(rs().field(settings_.IDField).name, id, IdIsText());
    });
    step([&] { view_->UpdateButtons(); });
    mark(RecordState::Saved);
    saving_ = false;
    positionRefresh();
}

void KonActions::actDelete()
{
    if (!RecordShown()) {
        lh::MsgBox(NoRecordToDeleteText(settings_.RecordName), lh::vbExclamation, view_->Title());
        return;
    }
    reply_.clear();
    emit DeleteRecord(IdField());
    actionComplete_ = false;
    view_->ClearStatusMessage();
    bool doDelete = false;
    if (isVeto(reply_)) {
        reply_.clear();
        return;
    }
    if (reply_ == QLatin1String("FORCEDELETE") || reply_ == QLatin1String("OK") || reply_ == QLatin1String("YES")) {
        reply_.clear();
        doDelete = true;
    } else {
        doDelete = lh::MsgBox(QStringLiteral("Are you sure you want to delete this ") + settings_.TableName + QLatin1Char('?'),
                              lh::vbYesNo | lh::vbQuestion | lh::vbDefaultButton2, QStringLiteral("Delete?"))
            == lh::vbYes;
    }
    if (doDelete) {
        lh::db::Recordset& r = rs();
        const int mode = settings_.DataMode;
        int noted = 0;
        QVariant id;
        step([&] {
            noted = mode == 1 ? r.absolutePosition() : r.absolutePosition() + 1;
            id = idValue();
        });
        // The record deleted is the one the clerk was shown.
        if (KonBoundFields* b = KonBoundFields::of(source_))
            step([&] { b->SetShownOn(r); });
        if (!writeShown(kDelete, [&] { r.deleteRecord(); }))
            return;
        recordCount_ = qint32(r.recordCount());
        if (recordCount_ > 0) {
            step([&] {
                if (noted == 0)
                    r.moveFirst();
                else if (r.recordCount() == noted - (mode == 2 ? 1 : 0))
                    r.movePrevious();
                else
                    r.moveNext();
            });
        }
        if (r.recordCount() == 0)
            return;
        emit AfterDelete(id);
    }
    view_->UpdateButtons();
    actionComplete_ = true;
    positionRefresh();
}

void KonActions::actUndo()
{
    view_->SetScrollEnabled(true);
    emit Undo();
    lh::db::Recordset& r = rs();
    if (r.editMode() == lh::db::EditMode::None) {
        if (settings_.DataMode != 2)
            step([&] { r.edit(); });
        step([&] { r.cancelUpdate(); });
    } else {
        if (r.recordCount() == 0) {
            // The new record of an empty table stays ready, its boxes blank again.
            step([&] { UpdateControls(); });
            mark(RecordState::Shown);
            emit ExitScreen();
            emit AfterExitScreen();
            return;
        }
        emit Undo();
        if (settings_.DataMode == 1)
            step([&] { UpdateControls(); });
        step([&] { r.cancelUpdate(); });
    }
    step([&] {
        r.move(0);
        UpdateControls();
    });
    view_->RecordSetReposition();
    step([&] { view_->UpdateButtons(); });
    addingRecord_ = false;
    mark(RecordState::Shown);
    positionRefresh();
}

void KonActions::actExit()
{
    if (!preActionGuard(QStringLiteral("exit"), Next::ScreenClosed))
        return;
    step([&] {
        view_->SaveLastViewedID();
        view_->WriteLastViewedID(); // Exit leaves the place written, whether the form goes or stays
    });
    reply_.clear();
    emit ExitScreen();
    emit AfterExitScreen();
    if (isVeto(reply_))
        return;
    if (settings_.UnloadParentFormOnExitButton)
        view_->HideHost();
}
