// A workstation that takes payments, for the two-workstation posting test:
//
//   posting_peer PATH MACHINE PAYMENTS SEED PARCELS [type]
//
// opens the database, and takes PAYMENTS payments one after the other, each
// for one or two parcels picked at random among the first PARCELS, paid in
// turn all in cash, by a check and cash, or by two checks over the amount
// with the rest refunded. A payment whose bill the other workstation took
// meanwhile is refused by Post and dropped. With "type", every other
// payment's receipt numbers are typed (Change Receipt Number): numbers the
// counters handed out a moment ago, likely on another workstation's payment
// not posted yet; a number refused when typed, or by Post, is typed again
// as the counter's next one. Prints one line at the end:
//   posted N refused N empty N checks N receipts N
// (receipts: Posts refused for a receipt number) and exits 0; a refusal it
// does not expect prints "error ..." and exits 1, an error its number
// (testsupport/peer.h).

#include "levyhall/engine/posting.h"
#include "platform/runtime/clock.h"
#include "testsupport/peer.h"

#include <QRandomGenerator>
#include <QSet>
#include <cstdio>

using namespace lh::engine;

namespace {
QString parcel(int i) { return QStringLiteral("01-001-001.0-%1.00").arg(i, 3, 10, QLatin1Char('0')); }

// Types a number for the receipt of the line: `back` numbers below the
// counter's next one (0: the next one itself). False when none was taken.
bool typeNumber(PaymentPosting& pay, const WorkLine& line, qint64 back)
{
    lh::db::Connection& db = pay.connection();
    const qint64 counterId = db.value("SELECT TG.ReceiptCounterID FROM TaxGroups TG WHERE TG.ID = ?",
                                      {line.taxGroupId}).toLongLong();
    for (int tries = 0; tries < 20; ++tries, back = 0) {
        const qint64 next = db.value("SELECT NextStampNumber FROM ReceiptCounters WHERE ID = ?", {counterId}).toLongLong();
        const qint64 n = std::max<qint64>(1, next - back);
        const ReceiptChange change = pay.ChangeReceiptNumber(line.id, QString::number(n));
        if (change.status == ReceiptChange::Changed)
            return true;
        if (change.status != ReceiptChange::NumberUsed)
            return false;
    }
    return false;
}

// The first line of each parcel's receipt.
QList<WorkLine> receiptLines(PaymentPosting& pay, const QDateTime& date)
{
    QList<WorkLine> out;
    QSet<QString> seen;
    for (const WorkLine& l : pay.Lines(date))
        if (!seen.contains(l.parId + QString::number(l.taxGroupId))) {
            seen.insert(l.parId + QString::number(l.taxGroupId));
            out << l;
        }
    return out;
}
}

int main(int argc, char** argv)
{
    lh::test::Peer peer(argc, argv);
    const QStringList& a = peer.args();
    if (a.size() < 6)
        return 2;
    const int payments = a.at(3).toInt();
    QRandomGenerator random(a.at(4).toUInt());
    const int parcels = a.at(5).toInt();
    const bool typing = a.size() > 6 && a.at(6) == QLatin1String("type");
    const QDateTime date = lh::naive(QDate(2026, 5, 1));
    int posted = 0, refused = 0, empty = 0, checks = 0, receipts = 0;
    try {
        lh::db::Connection db = peer.open(a.at(1), a.at(2));
        PaymentPosting pay(db);
        for (int i = 0; i < payments; ++i) {
            pay.StartNewPayment();
            const int n = 1 + int(random.bounded(2));
            for (int k = 0; k < n; ++k) {
                const ParcelLoad load = pay.AddParcel(parcel(1 + int(random.bounded(parcels))), BillsToLoad::All, date);
                if (load.status != ParcelLoad::Added && load.status != ParcelLoad::AlreadyInPayment) {
                    std::printf("error load %d\n", int(load.status));
                    return 1;
                }
            }
            const PostingTotals t = pay.Totals(lh::Currency());
            if (t.linesInUse == 0) {
                ++empty;
                continue;
            }
            const lh::Currency due = t.taxSubTotal;
            lh::Currency cash;
            int made = 0;
            switch (i % 3) {
            case 0:
                cash = due;
                break;
            case 1:
                pay.AddCheck(QStringLiteral("%1-%2").arg(a.at(2)).arg(i), due - lh::Currency::fromWhole(1));
                cash = lh::Currency::fromWhole(1);
                made = 1;
                break;
            default:
                pay.AddCheck(QStringLiteral("%1-%2a").arg(a.at(2)).arg(i), due);
                pay.AddCheck(QStringLiteral("%1-%2b").arg(a.at(2)).arg(i), lh::Currency::fromWhole(7));
                pay.SaveRefund({a.at(2), QString(), QString(), lh::Currency::fromWhole(7)});
                made = 2;
                break;
            }
            if (typing && i % 2 == 0)
                for (const WorkLine& l : receiptLines(pay, date))
                    if (!typeNumber(pay, l, 1 + random.bounded(4))) {
                        std::printf("error typing a receipt number\n");
                        return 1;
                    }
            PostOutcome done = pay.Post(date, cash);
            // The clerk numbers the refused parcel again and posts again.
            for (int tries = 0; done.status == PostOutcome::ReceiptNumberUsed && tries < 20; ++tries) {
                ++receipts;
                for (const WorkLine& l : receiptLines(pay, date))
                    if (l.parId == done.parId && l.receiptNumber == done.receiptNumber && !typeNumber(pay, l, 0)) {
                        std::printf("error typing a receipt number again\n");
                        return 1;
                    }
                done = pay.Post(date, cash);
            }
            if (done.status == PostOutcome::Posted) {
                ++posted;
                checks += made;
            } else if (done.status == PostOutcome::BillNotOpen) {
                ++refused;
            } else {
                std::printf("error post %d\n", int(done.status));
                return 1;
            }
        }
    } catch (const lh::Error& e) {
        return peer.failed(e);
    }
    std::printf("posted %d refused %d empty %d checks %d receipts %d\n", posted, refused, empty, checks, receipts);
    return 0;
}
