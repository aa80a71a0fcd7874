/*
 * Plays one workstation's share of a month of office work against a shared office file, so that
 * several processes running at once exercise the engine under contention. SetUpDatabase creates
 * the file if it is missing and imports grown county and school sample files, tolerating another
 * workstation doing the same. PlayMonth runs a Month, whose play calls its steps in a fixed order:
 * a refused second import, payments, service payments, back-outs, deposits, clearing and
 * remittances. The steps count outcomes in a MonthReport and record unexpected engine results as
 * faults. Every random choice comes from one generator seeded from seed and share.
 */
#include "tests/month/month.h"

#include "levyhall/engine/choicelists.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/parcelbills.h"
#include "levyhall/engine/posting.h"
#include "levyhall/engine/services.h"
#include "levyhall/engine/remittance.h"
#include "levyhall/shell/rules/officefile.h"
#include "levyhall/shell/rules/schema.h"
#include "platform/db/sessions.h"
#include "platform/runtime/error.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>


namespace lh::month {

using lh::Currency;
using namespace lh::engine;
using namespace lh::imports;

namespace {

// A UTC time on the hour, 10:00 unless given, so each posting day maps to one fixed instant.
QDateTime at(const QDate& d, int hour = 10) { return QDateTime(d, QTime(hour, 0), Qt::UTC); }

// The sample file of the kind with `size` records: the sample's own first,
// then copies under new parcel numbers "DD-9CC-NNN.0-RRR.00" (district kept).
ImportTable GrownFile(const QString& samples, ImportKind kind, int size)
{
    const QString name = kind == ImportKind::County ? QStringLiteral("county-sample.csv") : QStringLiteral("school-sample.csv");
    const ImportTable sample = ReadImportFile(QDir(samples).filePath(name));
    const int records = sample.RecordCount();
    const int parid = sample.Column(QStringLiteral("Parid"));
    const int dist = sample.Column(QStringLiteral("Dist"));
    ImportTable grown;
    grown.FileName = sample.FileName;
    grown.Names = sample.Names;
    for (int i = 0; i < size; ++i) {
        // from cycles through the sample's records starting at 1; copy counts the completed
        // passes. With 40 records and i = 95, from is 16 and copy is 2, so the parcel becomes
        // "DD-900-002.0-016.00".
        const int from = i % records + 1;
        const int copy = i / records;
        QStringList values;
        for (int c = 0; c < sample.Names.size(); ++c) {
            QString v = sample.ValueText(c, from);
            // The first pass (copy 0) keeps the sample's own parcel numbers.
            if (c == parid && copy > 0)
                v = QStringLiteral("%1-9%2-%3.0-%4.00")
                        .arg(sample.ValueText(dist, from))
                        .arg(copy / 1000, 2, 10, QLatin1Char('0'))
                        .arg(copy % 1000, 3, 10, QLatin1Char('0'))
                        .arg(from, 3, 10, QLatin1Char('0'));
            values << v;
        }
        grown.AppendRecord(values);
        grown.Lines << i + 2;
    }
    return grown;
}

ImportChoices Choices(ImportKind kind)
{
    // Only districts "01" and "05" are taken in.
    ImportChoices c = StartingChoices(kind, QDate(kFiscalYear, 1, 25));
    c.InDistricts = [](const QString& d) { return d == QLatin1String("01") || d == QLatin1String("05"); };
    return c;
}

QString samplesOf(const MonthOptions& o)
{
    // Falls back to the MONTH_SAMPLES folder when the options give none.
    return o.samples.isEmpty() ? QStringLiteral(MONTH_SAMPLES) : o.samples;
}

// The days the month posts on: each payment window's first and last day
// (county 03/01-04/30, 05/01-06/30, 07/01-12/31; school 07/01-08/31,
// 09/01-10/31, 11/01-12/31) and a day inside.
const QList<QDate>& PostingDays()
{
    static const QList<QDate> days{QDate(kFiscalYear, 3, 1),  QDate(kFiscalYear, 4, 30), QDate(kFiscalYear, 5, 1),
                                   QDate(kFiscalYear, 6, 30), QDate(kFiscalYear, 7, 1),  QDate(kFiscalYear, 8, 31),
                                   QDate(kFiscalYear, 9, 1),  QDate(kFiscalYear, 10, 31), QDate(kFiscalYear, 11, 1),
                                   QDate(kFiscalYear, 12, 31), QDate(kFiscalYear, 7, 15)};
    return days;
}

class Month {
public:
    // The multiplier spreads the seed, and adding share gives workstations started with one seed
    // distinct seeds.
    Month(lh::db::Connection& db, const MonthOptions& o) : db_(db), o_(o), rng_(o.seed * 2654435761u + quint32(o.share)) {}

    MonthReport play()
    {
        // Back-outs run before each deposit, while the money is still in the office. Clearing
        // follows the last deposit, so that deposits_ is complete, and remittances come last,
        // after the bounce.
        secondImportAnsweredNo();
        const QStringList parcels = myParcels();
        const int half = int(parcels.size() / 2);
        postPayments(parcels.mid(0, half));
        takeServicePayments();
        backOutSome();
        deposit(QDate(kFiscalYear, 7, 20));
        postPayments(parcels.mid(half));
        backOutSome();
        deposit(QDate(kFiscalYear, 12, 31));
        clearDeposits();
        remit(QDate(kFiscalYear, 12, 31));
        return report_;
    }

private:
    // Uniform in 0..n-1; every caller passes n of at least 1.
    int below(int n) { return int(rng_.bounded(quint32(n))); }
    // n*100 units, the same step that the /100*100 roundings below keep amounts on.
    Currency cents(qint64 n) { return Currency::fromUnits(n * 100); }

    void fault(const QString& text) { report_.faults << text; }

    // The same county file again: the engine finds its bills there already,
    // the clerk answers No, and a run pressed on without the Yes is refused
    // whole.
    void secondImportAnsweredNo()
    {
        // Only share 0 runs this check, so it happens once per month rather than once per
        // workstation.
        if (o_.share != 0)
            return;
        // The counts before and after show that the refused write changed no bills.
        const qint64 before = db_.value("Select Count(*) From AssessedValues").toLongLong();
        const CheckedFile checked = CheckImportFile(ImportKind::County, GrownFile(samplesOf(o_), ImportKind::County, o_.size),
                                                    Choices(ImportKind::County));
        if (checked.Refusal)
            throw *checked.Refusal;
        // SetUpDatabase imported this file already, so finding no duplicates is itself a fault.
        if (DuplicateCount(db_, checked.Duplicates()) == 0)
            fault(QStringLiteral("second import: no duplicate bills found"));
        try {
            // Passing false is the No answer; the write must throw ImportRefusal, and returning
            // normally is a fault.
            WriteCheckedFile(db_, checked, false);
            fault(QStringLiteral("second import answered No was written"));
        } catch (const ImportRefusal&) {
        }
        const qint64 after = db_.value("Select Count(*) From AssessedValues").toLongLong();
        if (after != before)
            fault(QStringLiteral("second import answered No changed the bills: %1 -> %2").arg(before).arg(after));
    }

    QStringList myParcels()
    {
        QStringList all;
        for (const lh::db::Row& r : db_.rows("Select ParID From Parcels Order By ParID"))
            all << r.value(0).toString();
        QStringList mine;
        // Round-robin split: with 3 shares, share 1 takes indices 1, 4, 7 and so on, so
        // workstations never post the same parcel.
        for (int i = 0; i < all.size(); ++i)
            if (i % o_.shares == o_.share)
                mine << all.at(i);
        // Shuffled, so the windows' days fall on every kind of parcel.
        for (qsizetype i = mine.size() - 1; i > 0; --i)
            mine.swapItemsAt(i, below(int(i + 1)));
        return mine;
    }

    void postPayments(const QStringList& parcels)
    {
        for (const QString& parId : parcels)
            postOne(parId);
    }

    void postOne(const QString& parId)
    {
        PaymentPosting pay(db_);
        pay.StartNewPayment();
        // Switches every tax type on, so all of the parcel's bills load.
        for (const TaxTypeInUse& t : pay.TaxTypes())
            if (!t.use)
                pay.SetTaxTypeUse(t.id, true);
        const QDateTime when = at(PostingDays().at(below(int(PostingDays().size()))));
        ParcelLoad load = pay.AddParcel(parId, BillsToLoad::All, when);
        // A receipt number already in use (taken by another workstation) is retried up to five
        // times; after that it is reported as a fault.
        for (int tries = 0; load.status == ParcelLoad::ReceiptNumberUsed && tries < 5; ++tries)
            pay.ContinueLoad(load);
        if (load.status != ParcelLoad::Added) {
            if (load.status == ParcelLoad::ReceiptNumberUsed)
                fault(QStringLiteral("parcel %1: the receipt counter gave a number in use (%2)").arg(parId).arg(load.usedNumber));
            pay.StartNewPayment();
            return;
        }
        QList<WorkLine> lines = pay.Lines(when);
        if (lines.isEmpty())
            return; // paid already (a month taken up again)
        // Now and then only some of the bills.
        if (lines.size() > 1 && below(4) == 0) {
            for (int i = 1; i < lines.size(); ++i)
                if (below(2) == 0)
                    pay.SetLineUse(lines.at(i).id, false);
        }
        const Currency tax = pay.Totals(Currency()).taxSubTotal;
        if (tax <= Currency()) {
            pay.StartNewPayment();
            return;
        }

        Currency cash;
        const QString owner = parId;
        // Cases 4 and 5 both fall to the over-payment branch, so about a third of payments carry a
        // refund.
        switch (below(6)) {
        case 0: // cash
            cash = tax;
            break;
        case 1: // one check
            pay.AddCheck(QStringLiteral("%1").arg(1000 + below(9000)), tax);
            break;
        case 2: { // two or three checks
            const int n = 2 + below(2);
            Currency left = tax;
            for (int i = 0; i < n; ++i) {
                // Each part but the last is rounded down to a multiple of 100 units, and the last
                // takes the remainder. For tax 1000100 units split three ways: 333300, 333400,
                // 333400. If a part rounds to zero, it takes all that is left.
                Currency part = i == n - 1 ? left : Currency::fromUnits((left.units() / (n - i)) / 100 * 100);
                if (part <= Currency())
                    part = left;
                if (part <= Currency())
                    break;
                pay.AddCheck(QStringLiteral("%1-%2").arg(2000 + below(7000)).arg(i), part);
                left -= part;
            }
            break;
        }
        case 3: { // cash and a check
            // A third of the tax, rounded down, is paid in cash; the check is the rest, so the two
            // always sum to the tax.
            const Currency inCash = Currency::fromUnits((tax.units() / 3) / 100 * 100);
            cash = inCash;
            pay.AddCheck(QStringLiteral("%1").arg(3000 + below(6000)), tax - inCash);
            break;
        }
        default: { // over-paid by check, the difference refunded
            // Over-payment between cents(1) and cents(5000).
            const Currency over = cents(1 + below(5000));
            pay.AddCheck(QStringLiteral("%1").arg(5000 + below(4000)), tax + over);
            // One time in three, cents(100) moves to cash and the check is replaced by a smaller
            // one, so cash plus the check still equals tax + over.
            if (below(3) == 0) {
                cash = cents(100);
                pay.ClearChecks();
                pay.AddCheck(QStringLiteral("%1").arg(5000 + below(4000)), tax + over - cash);
            }
            // Refunding exactly the over-payment makes cash + checks equal bills + refunds, the
            // rule CheckLedger ties out.
            RefundDetails refund = pay.RefundPrefill(over);
            pay.SaveRefund(refund);
            ++report_.refunds;
            break;
        }
        }
        const PostingTotals totals = pay.Totals(cash);
        // Every branch above balances, so an imbalance here is a fault; a refusal from Post itself
        // is only counted.
        if (!totals.canPost()) {
            fault(QStringLiteral("parcel %1: a balanced payment cannot be posted (imbalance %2)")
                      .arg(parId, totals.imbalance ? totals.imbalance->toString() : QStringLiteral("none")));
            pay.StartNewPayment();
            return;
        }
        const PostOutcome out = pay.Post(when, cash);
        if (out.status == PostOutcome::Posted) {
            ++report_.posted;
            // Remembered so that backOutSome can choose among this workstation's own payments.
            posted_ << out.paymentId;
        } else {
            ++report_.refused;
            pay.StartNewPayment();
        }
    }

    // Money for services: in cash, by check, or both.
    void takeServicePayments()
    {
        // Payment 0 is cash only, payment 1 is a check only and payment 2 is both, dated July 2, 3
        // and 4.
        for (int i = 0; i < 3; ++i) {
            ServicePayment p;
            p.from = QStringLiteral("Payer %1-%2").arg(o_.share).arg(i);
            p.services = QStringLiteral("Copy of deed");
            if (i != 1)
                p.cash = cents(500 + below(2000));
            if (i != 0) {
                p.checkAmount = cents(1000 + below(4000));
                p.checkNumber = QString::number(7000 + below(2000));
            }
            p.dateReceived = at(QDate(kFiscalYear, 7, 2 + i));
            if (AcceptServicePayment(db_, p).accepted())
                ++report_.services;
            else
                fault(QStringLiteral("service payment %1 refused").arg(i));
        }
    }

    // A few of this workstation's payments undone while their money is
    // still in the office.
    void backOutSome()
    {
        // One in forty of the remembered payments, at least one; 120 posted gives 3. IDs are
        // removed when tried, so a refused one is never tried again.
        const int n = std::max(1, int(posted_.size() / 40));
        for (int i = 0; i < n && !posted_.isEmpty(); ++i) {
            const qint64 id = posted_.takeAt(below(int(posted_.size())));
            if (!CheckBackout(id, db_).allowed())
                continue;
            if (BackoutPayment(id, db_).done)
                ++report_.backouts;
        }
    }

    // Every check not deposited yet and most of the cash on hand.
    void deposit(const QDate& day)
    {
        // Each try rebuilds the draft from the file as it stands now.
        for (int tries = 0; tries < 10; ++tries) {
            DepositDraft draft;
            draft.load(db_);
            draft.selectAll();
            const Currency onHand = draft.cashOnHand();
            // Deposits 50% to 100% of the cash, rounded down to 100 units. With 1234567 on hand
            // and 70%: 1234567/100 = 12345, then 12345*70 = 864150, then 864150/100 = 8641, then
            // 8641*100 = 864100.
            draft.setCash(Currency::fromUnits(onHand.units() / 100 * (50 + below(51)) / 100 * 100)); // dollars and cents
            draft.setDate(day);
            // Any state other than Ready ends the step without a fault.
            if (draft.figures().blocked != DepositFigures::Ready)
                return;
            const AcceptOutcome out = AcceptDeposit(db_, draft.request());
            if (out.status == AcceptOutcome::Accepted) {
                ++report_.deposits;
                deposits_ << out.depositId;
                const auto stored = ReadDeposit(db_, out.depositId);
                // The stored CheckAmount must equal the check total that was sent.
                if (!stored || stored->storedCheckAmount != draft.request().checkTotal)
                    fault(QStringLiteral("deposit %1 does not hold the checks accepted").arg(out.depositId));
                return;
            }
            // Another workstation took checks or cash meanwhile: look again.
        }
        fault(QStringLiteral("no deposit accepted in ten tries"));
    }

    // The bank clears this workstation's deposits; one check of the first
    // bounces (its payment's bills go back to pending).
    void clearDeposits()
    {
        // All of this workstation's deposits clear at 9:00 on December 31; the count added is what
        // MarkAllChecksCleared returns.
        const QDateTime when = at(QDate(kFiscalYear, 12, 31), 9);
        for (qint64 id : std::as_const(deposits_))
            report_.cleared += MarkAllChecksCleared(db_, id, when);
        if (deposits_.isEmpty())
            return;
        const auto first = ReadDeposit(db_, deposits_.first());
        if (!first || first->checks.isEmpty())
            return;
        // A random check of the first deposit is set back to not cleared.
        const qint64 bounced = first->checks.at(below(int(first->checks.size()))).id;
        if (SetCheckCleared(db_, bounced, false, when) == ClearOutcome::Done)
            ++report_.bounced;
    }

    // One remittance per tax type of the paid bills.
    void remit(const QDate& day)
    {
        // For each tax type: Build, MarkAll, Print, Accept. A failed print or accept cancels and
        // retries with a fresh builder up to five times; Build returning not Ready, or zero bills,
        // ends that type.
        for (const TaxTypeChoice& type : ReadTaxTypeChoices(db_)) {
            for (int tries = 0; tries < 5; ++tries) {
                RemittanceBuilder builder(db_);
                RemittanceCriteria c;
                c.taxTypeId = type.id;
                c.fiscalYear = kFiscalYear;
                c.kind = BillKind::AllBills;
                const RemittanceBuildOutcome built = builder.Build(c);
                if (built.status != RemittanceFilterOutcome::Ready || built.count == 0)
                    break;
                builder.MarkAll(true);
                const RemittancePrintOutcome printed = builder.Print(day);
                if (printed.status != RemittancePrintOutcome::Printed) {
                    builder.Cancel();
                    continue;
                }
                const RemittanceAcceptOutcome accepted = builder.Accept(day);
                if (accepted.status != RemittanceAcceptOutcome::Accepted) {
                    builder.Cancel();
                    continue; // another workstation remitted some of them
                }
                ++report_.remittances;
                const auto summary = ReadRemittance(db_, accepted.remittalId);
                // The stored remittance must match the total and count that Accept reported.
                if (!summary || summary->total != accepted.total || summary->count != accepted.count)
                    fault(QStringLiteral("remittance %1 accepted %2 in %3 bills but holds other bills")
                              .arg(accepted.remittalId).arg(accepted.total.toString()).arg(accepted.count));
                break;
            }
        }
    }

    // The caller's connection, which must outlive the Month.
    lh::db::Connection& db_;
    MonthOptions o_;
    QRandomGenerator rng_;
    MonthReport report_;
    // Posted payment IDs not yet tried for a back-out.
    QList<qint64> posted_;
    // IDs of this workstation's accepted deposits, in order; clearDeposits bounces a check of the
    // first one.
    QList<qint64> deposits_;
};

} // namespace

QString MonthReport::summary() const
{
    return QStringLiteral("%1 posted, %2 refused, %3 refunds, %4 services, %5 backed out, %6 deposits, %7 checks cleared, "
                          "%8 bounced, %9 remittances")
        .arg(posted).arg(refused).arg(refunds).arg(services).arg(backouts).arg(deposits).arg(cleared).arg(bounced)
        .arg(remittances);
}

void SetUpDatabase(const QString& path, const MonthOptions& options)
{
    if (!QFileInfo::exists(path)) {
        // Built aside and moved in whole, so a power cut never leaves half a
        // schema. The aside file is this process's own: two workstations
        // started on a missing file each build one, the first moved in stays
        // and the other is dropped (the move never replaces a file).
        const QString aside = QStringLiteral("%1.%2.new").arg(path).arg(QCoreApplication::applicationPid());
        // Clears a leftover aside file from an earlier process that had the same pid.
        QFile::remove(aside);
        {
            // The block ends the connection before its lock file is removed and the file is moved.
            lh::db::Connection db = CreateBlankDatabase(aside);
            LoadSampleLookups(db, samplesOf(options));
            db.close();
        }
        // Removed so that no lock file under the aside name stays behind after the move.
        QFile::remove(lh::db::lockFilePath(aside));
        const bool moved = QFile::rename(aside, path);
        // A failed move is fine when another process's file is already in place; otherwise error
        // 75 is thrown.
        if (!moved) {
            QFile::remove(aside);
            if (!QFileInfo::exists(path))
                throw lh::Error(75, QStringLiteral("month"), QStringLiteral("cannot move %1 into place").arg(aside));
        }
    }
    lh::db::Connection db = OpenOfficeFile(path);
    // 60000 ms.
    db.setBusyTimeout(60000); // the other workstation's import of a large file
    for (ImportKind kind : {ImportKind::County, ImportKind::School}) {
        const CheckedFile checked = CheckImportFile(kind, GrownFile(samplesOf(options), kind, options.size), Choices(kind));
        if (checked.Refusal)
            throw *checked.Refusal;
        // Any duplicate means this kind was imported before, by this or another workstation.
        if (DuplicateCount(db, checked.Duplicates()) > 0)
            continue; // imported before
        try {
            WriteCheckedFile(db, checked, false);
        } catch (const ImportRefusal&) {
            // A refusal followed by duplicates means another workstation won the race; a refusal
            // with none is rethrown.
            if (DuplicateCount(db, checked.Duplicates()) == 0)
                throw;
            // another workstation imported the file meanwhile
        }
    }
    db.close();
}

MonthReport PlayMonth(lh::db::Connection& db, const MonthOptions& options)
{
    // A fresh Month per call, so the report, the generator and the remembered IDs start over;
    // SetUpDatabase must have prepared the file.
    Month month(db, options);
    return month.play();
}

} // namespace lh::month
