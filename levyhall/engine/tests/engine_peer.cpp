// A second workstation for the money engine's tests: runs engine routines
// on the database in its own process.
//
//   engine_peer toggle PATH CHECKID N   N times: flips the check's cleared flag
//                                       (one transaction), then updates the paid
//                                       state of its payment; prints "done"
//   engine_peer deposit PATH N          N times: a deposit of the first two checks no
//                                       deposit holds; prints "accepted A refused R"
//   engine_peer clearing PATH CHECKID N N times: un-clears, then clears the check
//                                       (each in its own transaction); prints "done"
//   engine_peer backout PATH PAYMENTID  backs the payment out; prints "done" or
//                                       "refused:" and the refusal's number
//   engine_peer exonerate PATH PARID GROUP YEAR
//                                       enters an exoneration (all values 1000) for
//                                       the parcel's bills of the group and year,
//                                       from the values it read as it began;
//                                       prints "done" or "refused:" and the check's number,
//                                       after "waiting" when another workstation held
//                                       the database as it began (it then waits for it)
//
// An error prints its number and ends with exit code 1 (testsupport/peer.h).

#include "levyhall/engine/billrules.h"
#include "levyhall/engine/deposits.h"
#include "levyhall/engine/exoneration.h"
#include "levyhall/engine/parcelbills.h"
#include "platform/runtime/clock.h"
#include "testsupport/peer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    lh::test::Peer peer(argc, argv);
    const QStringList& a = peer.args();
    if (a.size() < 3)
        return 2;
    const QString cmd = a.at(1);
    try {
        auto db = peer.open(a.at(2));
        if (cmd == QLatin1String("toggle") && a.size() >= 5) {
            const qint64 check = a.at(3).toLongLong();
            const int n = a.at(4).toInt();
            for (int i = 0; i < n; ++i) {
                db.execute("Update Checks Set ClearedBank = 1 - coalesce(ClearedBank, 0) Where ID=?", {check});
                UpdatePaymentPaidStatus(check, db);
            }
            std::printf("done\n");
            return 0;
        }
        if (cmd == QLatin1String("deposit") && a.size() >= 4) {
            int accepted = 0, refused = 0;
            for (int i = 0, n = a.at(3).toInt(); i < n; ++i) {
                lh::engine::DepositDraft draft;
                draft.load(db);
                for (int k = 0; k < 2 && k < draft.checks().size(); ++k)
                    draft.setSelected(draft.checks()[k].id, true);
                draft.setDate(QDate(2026, 3, 2));
                (lh::engine::AcceptDeposit(db, draft.request()).status == lh::engine::AcceptOutcome::Accepted ? accepted
                                                                                                             : refused)++;
            }
            std::printf("accepted %d refused %d\n", accepted, refused);
            return 0;
        }
        if (cmd == QLatin1String("backout") && a.size() >= 4) {
            const lh::engine::BackoutCheck c = lh::engine::BackoutPayment(a.at(3).toLongLong(), db);
            if (c.done)
                std::printf("done\n");
            else
                std::printf("refused:%d\n", int(c.refusal));
            return 0;
        }
        if (cmd == QLatin1String("exonerate") && a.size() >= 6) {
            lh::engine::ExonerationRequest r;
            r.parId = a.at(3);
            r.taxGroupId = a.at(4).toLongLong();
            r.fiscalYear = a.at(5).toLongLong();
            r.newValues = {1000, 1000, 2000, 1000, 1000, 2000};
            r.effectiveDate = lh::naive(QDate(2026, 4, 1), QTime(0, 0));
            r.enteredLine = QStringLiteral("Exoneration Entered: peer");
            // The values the peer's clerk is shown, before the test's own write.
            const lh::engine::ExonerationValues shown =
                lh::engine::CurrentExonerationValues(r.parId, r.taxGroupId, r.fiscalYear, db);
            // Tells the test that the lock is held elsewhere, so it knows this
            // side reached it before it lets go.
            db.setBusyTimeout(0);
            try {
                lh::db::Transaction probe(db);
            } catch (const lh::Error&) {
                peer.say(QStringLiteral("waiting"));
            }
            db.setBusyTimeout(lh::db::OpenOptions().busyTimeoutMs);
            const lh::engine::ExonerationCheck c = lh::engine::EnterExoneration(r, shown, db);
            if (c == lh::engine::ExonerationCheck::Entered)
                std::printf("done\n");
            else
                std::printf("refused:%d\n", int(c));
            return 0;
        }
        if (cmd == QLatin1String("clearing") && a.size() >= 5) {
            const qint64 check = a.at(3).toLongLong();
            for (int i = 0, n = a.at(4).toInt(); i < n; ++i) {
                lh::engine::SetCheckCleared(db, check, false, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
                lh::engine::SetCheckCleared(db, check, true, QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC));
            }
            std::printf("done\n");
            return 0;
        }
        if (cmd == QLatin1String("cash") && a.size() >= 5) {
            const qint64 deposit = a.at(3).toLongLong();
            int raised = 0, refused = 0;
            const auto cash = [&](const lh::Currency& to) {
                lh::engine::DepositChange c;
                c.depositId = deposit;
                c.cash = {db.value("Select CashAmount From BankDeposits Where ID=?", {deposit}), to};
                return lh::engine::ChangeAcceptedDeposit(db, c).status;
            };
            for (int i = 0, n = a.at(4).toInt(); i < n; ++i) {
                cash(lh::Currency());
                (cash(lh::Currency::fromWhole(60)) == lh::engine::DepositChangeOutcome::Saved ? raised : refused)++;
            }
            std::printf("raised %d refused %d\n", raised, refused);
            return 0;
        }
    } catch (const lh::Error& e) {
        return peer.failed(e);
    }
    return 2;
}
