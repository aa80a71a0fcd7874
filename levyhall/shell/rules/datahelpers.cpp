#include "levyhall/shell/rules/datahelpers.h"

#include "platform/db/datasource.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/values.h"
#include "platform/runtime/convert.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/format.h"
#include "platform/runtime/variant.h"
#include "platform/ui/prompter.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <cmath>
#include <optional>

namespace {

lh::db::Connection& programDb()
{
    static lh::db::Connection db;
    return db;
}

QString valueText(const QVariant& v)
{
    if (!v.isValid() || lh::IsNull(v))
        return QString();
    if (v.typeId() == qMetaTypeId<lh::Currency>())
        return v.value<lh::Currency>().toString();
    if (v.typeId() == QMetaType::QDateTime)
        return lh::GeneralDate(v.toDateTime());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::Double)
        return lh::NumberText(v.toDouble());
    return v.toString();
}

QString itemText(const QVariant& v, lh::db::FieldType type)
{
    using lh::db::FieldType;
    switch (type) {
    case FieldType::Boolean:
        return valueText(v) == QLatin1String("True") ? QStringLiteral("-1") : QStringLiteral("0");
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Date:
        return valueText(v).trimmed();
    case FieldType::Unknown:
        // an expression: text stays text, everything else is a number
        if (v.typeId() == QMetaType::QString)
            return v.toString().trimmed();
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        [[fallthrough]];
    default:
        return lh::NumberText(lh::Val(valueText(v))).trimmed();
    }
}

void raiseNoDatabase()
{
    lh::MsgBox(QStringLiteral("GetSQLValue Error: No DB set!"), lh::vbCritical, QStringLiteral("GetSQLValue Error!"));
}

} // namespace

lh::db::Connection& ProgramDatabase()
{
    return programDb();
}

void SetProgramDatabase(const lh::db::Connection& db)
{
    programDb() = db;
}

QString LookupText(const lh::db::Row& row, const QList<lh::db::FieldType>& types)
{
    QStringList items;
    for (int i = 0; i < row.size(); ++i)
        items << itemText(row.value(i), i < types.size() ? types.at(i) : lh::db::FieldType::Unknown);
    return items.join(QLatin1Char('|')).trimmed();
}

LookupResult TryGetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params)
{
    LookupResult r;
    if (!db.isOpen()) {
        r.status = LookupResult::Failed;
        r.error = lh::Error::objectNotSet(QStringLiteral("GetSQLValue"));
        return r;
    }
    try {
        lh::db::Statement st(db, sql);
        st.bindAll(params);
        if (!st.step()) {
            r.status = LookupResult::NoRow;
            return r;
        }
        QList<lh::db::FieldType> types;
        for (int i = 0; i < st.columnCount(); ++i)
            types << st.columnType(i);
        r.text = LookupText(st.row(), types);
        r.status = LookupResult::Found;
    } catch (const lh::Error& e) {
        r.status = LookupResult::Failed;
        r.error = e;
        r.text.clear();
    }
    return r;
}

QVariant GetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params)
{
    if (!db.isOpen()) {
        raiseNoDatabase();
        return QVariant();
    }
    while (true) {
        const LookupResult r = TryGetSQLValue(sql, db, params);
        if (r.ok())
            return r.text;
        // Never a box while a transaction is open: the error goes to the
        // caller, whose transaction rolls back before anyone is asked.
        if (db.inTransaction())
            throw r.error;
        // A failure ends the whole lookup: Abort and Ignore give the empty
        // result, never a row with pieces missing.
        if (ShowDataError(r.error) != lh::vbRetry)
            return QString();
    }
}

QVariant GetSQLValue(const lh::db::SqlText& sql, lh::db::Connection& db)
{
    return GetSQLValue(sql, db, QVariantList());
}

QVariant GSV(const lh::db::SqlText& sql, lh::db::Connection& db)
{
    return GetSQLValue(sql, db, QVariantList());
}

QVariant GSV(const lh::db::SqlText& sql, lh::db::Connection& db, const QVariantList& params)
{
    return GetSQLValue(sql, db, params);
}

bool IsRecordsetEmpty(const lh::db::Recordset& rs)
{
    try {
        if (!rs.isOpen())
            return true;
        return rs.bof() && rs.eof();
    } catch (const lh::Error& e) {
        return e.number() == 91;
    }
}

int GetRecordsetCount(const lh::db::Recordset& rs)
{
    try {
        if (!rs.isOpen())
            return 0;
        lh::db::Recordset c = rs.clone();
        if (IsRecordsetEmpty(c))
            return 0;
        QVariant mark;
        try {
            mark = c.bookmark();
        } catch (const lh::Error&) {
        }
        c.moveFirst();
        c.moveLast();
        if (mark.isValid()) {
            try {
                c.setBookmark(mark);
            } catch (const lh::Error&) {
            }
        }
        return c.recordCount();
    } catch (...) {
        return 0;
    }
}

void SetDataControls(QObject* form, const QString& path, const QString& tag)
{
    if (!form)
        return;
    const QList<lh::db::DataSource*> sources = form->findChildren<lh::db::DataSource*>();
    for (lh::db::DataSource* src : sources) {
        if (src->tag().toUpper() == QLatin1String("DON'T SET"))
            continue;
        if (!tag.isEmpty() && src->tag().compare(tag, Qt::CaseInsensitive) != 0)
            continue;
        lh::db::Connection& program = ProgramDatabase();
        if (path.isEmpty() || (program.isOpen() && path == program.path())) {
            if (program.isOpen())
                src->setConnection(program);
            else
                src->setDatabaseName(program.path());
        } else {
            src->setDatabaseName(path);
        }
        src->refresh();
    }
}

bool TableExists(lh::db::Connection& db, const QString& table)
{
    if (!db.isOpen())
        return false;
    try {
        return lh::db::tableExists(db, table);
    } catch (const lh::Error&) {
        return false;
    }
}

bool FieldExists(lh::db::Connection& db, const QString& table, const QString& field)
{
    if (!db.isOpen())
        return false;
    try {
        return lh::db::fieldExists(db, table, field);
    } catch (const lh::Error&) {
        return false;
    }
}

void AddFieldIfMissing(lh::db::Connection& db, const QString& table, const QString& field, int type, int size)
{
    try {
        if (!db.isOpen() || FieldExists(db, table, field))
            return;
        lh::db::FieldDef f = lh::db::FieldDef::of(field, lh::db::FieldType(type));
        if (size != -1)
            f.size = size;
        else if (f.type == lh::db::FieldType::Text)
            f.size = 255;
        f.allowZeroLength = true;
        lh::db::addField(db, table, f);
    } catch (...) {
        // a missing table or a failing append leaves the database as it was
    }
}

int ShowDataError(const lh::Error& e)
{
    const QString text = e.description() + QStringLiteral("\r\rSource: ") + e.source();
    return lh::MsgBox(text, lh::vbAbortRetryIgnore | lh::vbCritical, QStringLiteral("Error:") + QString::number(e.number()));
}

namespace {

QList<const WriteAction*>& writeActions()
{
    static QList<const WriteAction*> all;
    return all;
}

thread_local int t_writeActionDepth = 0;

// The step's first try waits for another workstation's lock this long; then
// the clerk is shown the wait while it is tried again, each try waiting a
// moment only, so that the wait's Cancel answers at once.
constexpr int kFirstWaitMs = 500;
constexpr int kTryAgainEveryMs = 250;
constexpr int kTryWaitMs = 50;
// A transaction's BEGIN or COMMIT handed over to the wait (LockWaitHandover)
// is tried again with hardly a pause: the write keeps its place at the
// COMMIT (its pending lock lets no new reader in), and at the BEGIN it
// stands ready for the file as the engine's own busy wait would; the wait
// window answers between two tries.
constexpr int kPlaceKeptEveryMs = 25;
constexpr int kPlaceKeptTryMs = 20;

// One run of the step, as a write action when it is one, its waits for a
// lock bounded by `waitMs`; the error it raised, if any.
std::optional<lh::Error> tryStep(const WriteAction* action, const std::function<void()>& step, int waitMs)
{
    try {
        int& depth = t_writeActionDepth;
        const QScopedValueRollback inAction(depth, depth + (action ? 1 : 0));
        const lh::db::BusyWaitBound bound(waitMs);
        step();
        return std::nullopt;
    } catch (const lh::Error& e) {
        return e;
    }
}

int runStep(const WriteAction* action, const std::function<void()>& step, bool* boxOpen, DataErrors others)
{
    // The whole wait for a locked file before the box: a connection's busy timeout.
    const int patience = lh::db::OpenOptions().busyTimeoutMs;
    // Set while the wait or a box is up, back as it was however it ends.
    bool ignored = false;
    bool& shown = boxOpen ? *boxOpen : ignored;
    while (true) {
        const QScopedValueRollback open(shown);
        // Met at the BEGIN or the COMMIT of the step's transaction, the lock
        // is waited for where the step stands, the wait shown to the clerk
        // over it: at the COMMIT the write keeps its place in the queue
        // (readers reading one after another never go first again), and
        // Cancel there rolls the transaction back as the step ends.
        int placeKept = lh::vbOK;
        bool handedOver = false;
        std::optional<lh::Error> failed;
        const lh::db::LockWaitHandover::Wait waitInPlace = [&](const std::function<bool()>& tryAgain) {
            handedOver = true;
            shown = true;
            lh::WaitRequest wait{WaitingText(action), LockedFileTitle(), kPlaceKeptEveryMs, patience - kFirstWaitMs};
            wait.keepsItsPlace = true;
            placeKept = lh::prompter().waitBox(wait, [&] {
                const lh::db::BusyWaitBound bound(kPlaceKeptTryMs);
                return tryAgain();
            });
            return placeKept == lh::vbOK;
        };
        {
            // A write action's step; a read or a compaction is tried again whole.
            std::optional<lh::db::LockWaitHandover> handover;
            if (action)
                handover.emplace(waitInPlace);
            failed = tryStep(action, step, kFirstWaitMs);
        }
        // A transaction still open on the program's database must end
        // before anything is shown: the caller's handler rolls it back.
        if (failed && ProgramDatabase().inTransaction())
            throw *failed;
        if (failed && failed->number() == lh::db::ErrLocked && placeKept == lh::vbCancel)
            return lh::vbCancel;
        if (failed && failed->number() == lh::db::ErrLocked && !handedOver) {
            // The file held by another workstation elsewhere in the step: the
            // clerk sees that it waits for it, and for what, while the whole
            // step is tried again.
            shown = true;
            const int waited = lh::prompter().waitBox({WaitingText(action), LockedFileTitle(), kTryAgainEveryMs, patience - kFirstWaitMs},
                                                      [&] {
                                                          failed = tryStep(action, step, kTryWaitMs);
                                                          return !failed || failed->number() != lh::db::ErrLocked;
                                                      });
            if (waited == lh::vbCancel)
                return lh::vbCancel;
            if (failed && ProgramDatabase().inTransaction())
                throw *failed;
        }
        if (!failed)
            return lh::vbOK;
        const bool locked = failed->number() == lh::db::ErrLocked;
        if (!locked && others == DataErrors::PassOn)
            throw *failed;
        shown = true;
        const int answer = locked ? lh::MsgBox(LockedFileText(action), lh::vbRetryCancel | lh::vbExclamation, LockedFileTitle())
                                  : ShowDataError(*failed);
        if (answer == lh::vbRetry)
            continue;
        if (locked)
            return lh::vbCancel;
        return answer == lh::vbIgnore ? lh::vbIgnore : lh::vbAbort;
    }
}

} // namespace

WriteAction::WriteAction(const char* name, const char* doing) : name_(name), doing_(doing)
{
    writeActions().append(this);
}

WriteAction::~WriteAction() { writeActions().removeOne(this); }

QList<const WriteAction*> WriteAction::All() { return writeActions(); }

int RunDataStep(const WriteAction& action, const std::function<void()>& step, bool* boxOpen, DataErrors others)
{
    return runStep(&action, step, boxOpen, others);
}

int RunDataStep(const std::function<void()>& step, bool* boxOpen) { return runStep(nullptr, step, boxOpen, DataErrors::Box); }

bool InWriteAction() { return t_writeActionDepth > 0; }

QString LockedFileText(const WriteAction* action)
{
    QString what = action ? action->doing() : QStringLiteral("what you asked for");
    if (!what.isEmpty())
        what[0] = what.at(0).toUpper();
    return what + QStringLiteral(" was not done: another workstation is writing to the database file just now "
                                 "(it may be posting a payment, printing a remittance or making a backup).\r\r"
                                 "Retry to do it once that workstation is finished, or Cancel to leave everything as it was.");
}

QString LockedFileTitle() { return QStringLiteral("Database File in Use"); }

QString WaitingText(const WriteAction* action)
{
    return QStringLiteral("Another workstation is writing to the database file just now (it may be posting a payment, "
                          "printing a remittance or making a backup).\r\rWaiting for it to finish, to go on with %1...\r\r"
                          "Cancel leaves everything as it was.")
        .arg(action ? action->doing() : QStringLiteral("what you asked for"));
}
