#include "bench/countydb.h"
#include "platform/db/bench/rawsql.h"

#include "levyhall/shell/rules/schema.h"
#include "levyhall/shell/upkeep/upkeep.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

using rawsql::exec;
using Stmt = rawsql::Statement;

// The layout's stamp in the file's user_version (plus the earlier years):
// a file of another layout is never taken for this one. (4500: bills
// written as they stood, without the assessed values; 5400: bills imported
// with every column the county import writes, then paid and remitted.)
constexpr int kLayoutStamp = 5400;
constexpr int kCurrentYear = 2026;

QByteArray stamp(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(); }

const char* const kSurnames[] = {"SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "MILLER", "DAVIS", "WILSON", "ANDERSON",
                                 "TAYLOR", "THOMAS", "MOORE", "MARTIN", "JACKSON", "THOMPSON", "WHITE", "HARRIS", "CLARK"};
const char* const kStreets[] = {"MAIN ST", "RIDGE RD", "CHURCH ST", "MILL RD", "HIGH ST", "PARK AVE", "ORCHARD LN", "SPRING ST"};

QByteArray ownerName(int i)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(kSurnames[i % 18])).arg(QChar('A' + i % 26)).arg(i / 7).toUtf8();
}

// The bills of a payment: County, Municipal, School.
enum : unsigned { kCounty = 1, kMunicipal = 2, kSchool = 4 };

// One payment of a year, in payment order.
struct Payment {
    Payment(int p, unsigned b) : parcel(p), bills(b) {}
    int parcel = 0;
    unsigned bills = 0;
    QDate posted;
    bool byCheck = false;
    enum Check { OnHand, Deposited, Cleared } check = Cleared;
    qint64 groupReceipt = 0;  // County and Municipal
    qint64 schoolReceipt = 0;
    bool remitted = false;    // its cleared bills are on a remittance
};

// The face amounts of a parcel's three bills in a year.
void faces(int i, int year, double face[3])
{
    const double rise = 1.0 + 0.03 * (year - kCurrentYear);
    face[0] = std::round((100.0 + (i % 997) * 1.37) * rise * 100.0) / 100.0;
    face[1] = std::round((40.0 + (i % 311) * 0.61) * rise * 100.0) / 100.0;
    face[2] = std::round((300.0 + (i % 1499) * 2.03) * rise * 100.0) / 100.0;
}

// The period a posting date falls in: 0 discount (to March 31), 1 face (to
// June 30), 2 penalty.
int periodOf(const QDate& d) { return d.month() <= 3 ? 0 : d.month() <= 6 ? 1 : 2; }

double dueOf(double face, int type, int period)
{
    const double pct = type == 2 ? (period == 2 ? 10 : 0) : (period == 0 ? -2 : period == 2 ? 10 : 0);
    return std::round(face * (100 + pct)) / 100.0;
}

// The millage of each tax type (County, Municipal, School), as the files give it.
constexpr double kRates[3] = {5.75, 2.125, 16.5};

// A bill's assessed values as the county file gives them: the total whose
// tax at the type's rate is the face amount, a quarter of it land.
struct Assessment {
    qint64 land = 0, building = 0, total = 0;
};
Assessment assessment(double face, int type)
{
    Assessment a;
    a.total = std::llround(face * 1000.0 / kRates[type]);
    a.land = a.total / 4;
    a.building = a.total - a.land;
    return a;
}

class CountyWriter {
public:
    CountyWriter(rawsql::Database& db, int parcels)
        : db_(db), parcels_(parcels),
          parcel_(db, "INSERT INTO Parcels (ParID, Dist, [Paddr 1], [Paddr 2], [Paddr 3], Location, Book, Page) VALUES (?,?,?,?,?,?,?,?)"),
          owner_(db, "INSERT INTO Owners (PARID, [Owner 1], EffectiveDate) VALUES (?,?,?)"),
          // A bill as the county and school imports write it (the rest
          // takes the schema's defaults: open, on no payment or remittance).
          bill_(db, "INSERT INTO AssessedValues (PARID, Land, Building, Total, Rate, [Fair Land], [Fair Bldg], [Fair Total], "
                    "[Tax Amount], OwnerID, TaxTypeID, EffectiveDate, PaymentPeriodID, FiscalYear) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          // An interim bill as the interim import writes it.
          interim_(db, "INSERT INTO AssessedValues (PARID, OwnerID, TaxTypeID, Land, Building, Total, [Tax Amount], EffectiveDate, "
                       "Interim, InterimID, PaymentPeriodID, FiscalYear, Rate) VALUES (?,?,?,?,?,?,?,?,1,?,?,?,?)"),
          // A bill's payment as Post writes it (and clearing after it).
          post_(db, "UPDATE AssessedValues SET Paid=?, PaymentPending=?, PaymentID=?, ReceiptNumber=?, AmountPaid=?, DiscountTaken=?, "
                    "PenaltyGiven=? WHERE ID=?"),
          // A bill's remittance as Print and Accept write it.
          remit_(db, "UPDATE AssessedValues SET ReportPage=?, RemittalID=?, Remitted=1 WHERE ID=?"),
          payment_(db, "INSERT INTO Payments (ID, DatePosted, CashAmount, ParID) VALUES (?,?,?,?)"),
          cheque_(db, "INSERT INTO Checks (PaymentID, Number, Amount, Owner, DateReceived, Deposited, ClearedBank, BankDepositID) "
                      "VALUES (?,?,?,?,?,?,?,?)"),
          deposit_(db, "INSERT INTO BankDeposits (ID, Date, CashAmount, CheckAmount, DepositNumber) VALUES (?,?,?,?,?)"),
          refund_(db, "INSERT INTO Refunds (PaymentID, Owner, Amount, Sent) VALUES (?,?,?,?)"),
          remittal_(db, "INSERT INTO Remittals (ID, Date, TaxTypeID) VALUES (?,?,?)")
    {
        // Parcel-number order: district by district, block and lot within.
        for (int d = 0; d < 20; ++d)
            for (int i = d; i < parcels; i += 20)
                order_.push_back(i);
        ownerOf_.resize(size_t(parcels));
    }

    void parcels()
    {
        for (int i : order_) {
            const QByteArray id = CountyParcelId(i).toUtf8();
            parcel_.text(1, id)
                .text(2, QByteArray::number(i % 20 + 1))
                .text(3, QStringLiteral("%1 %2").arg(i % 9000 + 1).arg(QString::fromLatin1(kStreets[i % 8])).toUtf8())
                .text(4, "")
                .text(5, QStringLiteral("LEVY TOWN PA 1%1").arg(i % 10000, 4, 10, QLatin1Char('0')).toUtf8())
                .text(6, QStringLiteral("%1 %2").arg(i % 700 + 1).arg(QString::fromLatin1(kStreets[(i / 8) % 8])).toUtf8())
                .integer(7, 100 + i % 900)
                .integer(8, i % 500 + 1)
                .run();
            ownerOf_[size_t(i)] = owner_.text(1, id).text(2, ownerName(i)).text(3, "2010-01-01 00:00:00").insert();
            if (i % 10 == 3)
                owner_.text(1, id).text(2, "NEW OWNER " + QByteArray::number(i)).text(3, "2025-06-01 00:00:00").run();
        }
    }

    // A fiscal year: its bills imported, then its payments as they came in.
    // An earlier year is paid by six parcels in ten, every payment cleared
    // and remitted on remittances firstRemittal .. +2.
    void year(int year, qint64 firstRemittal)
    {
        const bool current = year == kCurrentYear;
        std::mt19937_64 rng(45u + unsigned(year));
        std::vector<Payment> pays;
        pays.reserve(size_t(parcels_) * 6 / 5 + 1);
        for (int i = 0; i < parcels_; ++i) {
            const int r = int(rng() % 100);
            const int none = current ? 20 : 40, all = current ? 50 : 60;
            if (r < none)
                continue;
            if (r < all) {
                pays.emplace_back(i, kCounty | kMunicipal | kSchool);
            } else if (r < 90) {
                pays.emplace_back(i, kCounty | kMunicipal);
                pays.emplace_back(i, kSchool);
            } else if (r < 95) {
                pays.emplace_back(i, kSchool);
            } else {
                pays.emplace_back(i, kCounty | kMunicipal);
            }
        }
        std::shuffle(pays.begin(), pays.end(), rng);

        // Dated in payment order, receipts numbered in payment order.
        const size_t n = pays.size();
        const QDate first(year, 1, 12), last = current ? QDate(year, 9, 30) : QDate(year, 12, 20);
        const qint64 span = first.daysTo(last);
        const qint64 paymentBase = nextPayment_;
        for (size_t k = 0; k < n; ++k) {
            Payment& p = pays[k];
            p.posted = first.addDays(qint64(k) * span / qint64(std::max<size_t>(n, 1)));
            p.byCheck = rng() % 3 != 0;
            const double q = double(k) / double(n);
            p.check = !current || q < 0.92 ? Payment::Cleared : q < 0.96 ? Payment::Deposited : Payment::OnHand;
            if (p.bills & kCounty)
                p.groupReceipt = groupReceipt_++;
            if (p.bills & kSchool)
                p.schoolReceipt = schoolReceipt_++;
            p.remitted = !current || q < 0.55;
        }

        // The remittances: one per tax type for an earlier year, one per
        // tax type and month of the payments for the current one.
        std::map<int, qint64> remittalOf; // month * 3 + type -> ID (month 0 for an earlier year)
        const auto remittalKey = [current](const Payment& p, int type) { return (current ? p.posted.month() : 0) * 3 + type; };
        for (const Payment& p : pays)
            if (p.remitted && (!p.byCheck || p.check == Payment::Cleared))
                for (int t = 0; t < 3; ++t)
                    if (p.bills & (1u << t))
                        remittalOf[remittalKey(p, t)] = 0;
        qint64 nextRemittal = firstRemittal;
        for (auto& [key, id] : remittalOf) {
            id = nextRemittal++;
            const int month = key / 3;
            const QDate on = current ? QDate(year, month, 1).addMonths(1).addDays(14) : QDate(year, 12, 28);
            remittal_.integer(1, id).text(2, stamp(on)).integer(3, key % 3 + 1).run();
        }
        nextRemittal_ = nextRemittal;

        // The bills, imported in parcel-number order: the county file's
        // County and Municipal bills of each parcel, then the school file's
        // School bills, every column as the imports write it (the assessed
        // values, the rate, the owner, the effective date), open.
        const qint64 periodId = year - kCurrentYear + 100;
        exec(db_, QStringLiteral("INSERT INTO PaymentPeriods (ID, DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, "
                                 "PenaltyEnd) VALUES (%1, '%2-01-01 00:00:00', '%2-03-31 00:00:00', '%2-04-01 00:00:00', "
                                 "'%2-06-30 00:00:00', '%2-07-01 00:00:00', '%2-12-31 00:00:00')")
                      .arg(periodId)
                      .arg(year)
                      .toUtf8()
                      .constData());
        const QByteArray countyEffective = stamp(QDate(year, 1, 25)), schoolEffective = stamp(QDate(year, 6, 1));
        std::vector<qint64> billOf(size_t(parcels_) * 3); // parcel * 3 + type -> the bill's ID
        const auto importRun = [&](std::initializer_list<int> types, const QByteArray& effective) {
            for (int i : order_) {
                const QByteArray id = CountyParcelId(i).toUtf8();
                double face[3];
                faces(i, year, face);
                for (int t : types) {
                    const Assessment a = assessment(face[t], t);
                    bill_.text(1, id).integer(2, a.land).integer(3, a.building).integer(4, a.total).real(5, kRates[t]);
                    bill_.integer(6, a.land * 2).integer(7, a.building * 2).integer(8, a.total * 2).real(9, face[t]);
                    bill_.integer(10, ownerOf_[size_t(i)]).integer(11, t + 1).text(12, effective).integer(13, periodId);
                    billOf[size_t(i) * 3 + size_t(t)] = bill_.integer(14, year).insert();
                }
            }
        };
        importRun({0, 1}, countyEffective);
        importRun({2}, schoolEffective);
        // Interim County bills come later in the year, still open.
        for (int i : order_)
            if (i % 50 == 17) {
                const double tax = 25.5 + i % 40;
                const Assessment a = assessment(tax * 12 / 7, 0);
                interim_.text(1, CountyParcelId(i).toUtf8()).integer(2, ownerOf_[size_t(i)]).integer(3, 1).integer(4, a.land);
                interim_.integer(5, a.building).integer(6, a.total).real(7, tax).text(8, stamp(QDate(year, 6, 1)));
                interim_.integer(9, 1 + i % 9).integer(10, periodId).integer(11, year).real(12, kRates[0]).run();
            }

        // Each payment's bills as Post wrote them, in payment order (the
        // clearing of its checks after), so the bills' pages fill and split
        // as a year's posting leaves them.
        for (size_t k = 0; k < n; ++k) {
            const Payment& p = pays[k];
            const bool cleared = !p.byCheck || p.check == Payment::Cleared;
            const int period = periodOf(p.posted);
            double face[3];
            faces(p.parcel, year, face);
            for (int t = 0; t < 3; ++t)
                if (p.bills & (1u << t))
                    post_.integer(1, cleared).integer(2, !cleared).integer(3, paymentBase + qint64(k) + 1)
                        .integer(4, t == 2 ? p.schoolReceipt : p.groupReceipt).real(5, dueOf(face[t], t, period))
                        .integer(6, period == 0).integer(7, period == 2).integer(8, billOf[size_t(p.parcel) * 3 + size_t(t)]).run();
        }
        // Each remittance's bills as Print and Accept wrote them: in report
        // order (receipt, parcel), a page of 50 lines at a time.
        std::map<qint64, std::vector<std::pair<qint64, qint64>>> remitted; // remittance -> (receipt, bill)
        for (const Payment& p : pays)
            if (p.remitted && (!p.byCheck || p.check == Payment::Cleared))
                for (int t = 0; t < 3; ++t)
                    if (p.bills & (1u << t))
                        remitted[remittalOf.at(remittalKey(p, t))].emplace_back(t == 2 ? p.schoolReceipt : p.groupReceipt,
                                                                                billOf[size_t(p.parcel) * 3 + size_t(t)]);
        for (auto& [remittance, bills] : remitted) {
            std::sort(bills.begin(), bills.end());
            for (size_t line = 0; line < bills.size(); ++line)
                remit_.integer(1, 2 + qint64(line) / 50).integer(2, remittance).integer(3, bills[line].second).run();
        }

        // The payments as they came in, their checks deposited weekly.
        struct Batch {
            QDate on;
            double cash = 0, checks = 0;
            qint64 id = 0;
        };
        std::map<int, Batch> batches; // week -> deposit
        auto batchOf = [&](const Payment& p) -> Batch& {
            const int week = int(QDate(year, 1, 1).daysTo(p.posted) / 7);
            Batch& b = batches[week];
            if (!b.id) {
                b.id = nextDeposit_++;
                b.on = QDate(year, 1, 1).addDays(week * 7 + 6);
            }
            return b;
        };
        for (size_t k = 0; k < n; ++k) {
            const Payment& p = pays[k];
            double face[3], total = 0;
            faces(p.parcel, year, face);
            for (int t = 0; t < 3; ++t)
                if (p.bills & (1u << t))
                    total += dueOf(face[t], t, periodOf(p.posted));
            const QByteArray parId = CountyParcelId(p.parcel).toUtf8();
            const qint64 paymentId = paymentBase + qint64(k) + 1;
            payment_.integer(1, paymentId).text(2, stamp(p.posted)).real(3, p.byCheck ? 0.0 : total).text(4, parId).run();
            const bool deposited = p.byCheck ? p.check != Payment::OnHand : !current || double(k) / double(n) < 0.96;
            if (p.byCheck) {
                qint64 batch = 0;
                if (deposited) {
                    Batch& b = batchOf(p);
                    b.checks += total;
                    batch = b.id;
                }
                cheque_.integer(1, paymentId)
                    .text(2, QByteArray::number(1000 + (p.parcel * 7 + int(k)) % 9000))
                    .real(3, total)
                    .text(4, ownerName(p.parcel))
                    .text(5, stamp(p.posted))
                    .integer(6, deposited)
                    .integer(7, p.check == Payment::Cleared)
                    .integer(8, batch)
                    .run();
            } else if (deposited) {
                batchOf(p).cash += total;
            }
            if (k % 400 == 7)
                refund_.integer(1, paymentId).text(2, ownerName(p.parcel)).real(3, 1.25 + double(k % 50)).integer(4, k % 800 == 7).run();
        }
        for (const auto& [week, b] : batches)
            deposit_.integer(1, b.id)
                .text(2, stamp(b.on))
                .real(3, std::round(b.cash * 100) / 100)
                .real(4, std::round(b.checks * 100) / 100)
                .integer(5, 1000 + b.id)
                .run();
        nextPayment_ = paymentBase + qint64(n);
        std::printf("  fiscal year %d: %zu payments, %lld remittances\n", year, n, qlonglong(remittalOf.size()));
    }

    qint64 nextRemittal() const { return nextRemittal_; }

private:
    rawsql::Database& db_;
    int parcels_;
    std::vector<int> order_;
    std::vector<qint64> ownerOf_; // parcel index -> its owner row when the bills are imported
    Stmt parcel_, owner_, bill_, interim_, post_, remit_, payment_, cheque_, deposit_, refund_, remittal_;
    qint64 nextPayment_ = 0, nextDeposit_ = 1, nextRemittal_ = 1;
    qint64 groupReceipt_ = 100, schoolReceipt_ = 5000000;
};

} // namespace

QString CountyParcelId(int i)
{
    return QStringLiteral("%1-%2-%3.0-%4.00")
        .arg(i % 20 + 1, 2, 10, QLatin1Char('0'))
        .arg(i / 20 / 1000 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 20 % 1000, 3, 10, QLatin1Char('0'))
        .arg(i / 20 / 1000000, 3, 10, QLatin1Char('0'));
}

double BuildCountyDatabase(const QString& path, int parcels, int earlierYears)
{
    const int wanted = kLayoutStamp + earlierYears;
    if (QFileInfo::exists(path)) {
        {
            rawsql::Database raw(path, rawsql::Database::ReadOnly);
            rawsql::Statement version(raw, "PRAGMA user_version");
            const qint64 found = version.next() ? version.whole(0) : 0;
            if (found != wanted) {
                std::fprintf(stderr, "%s is not a county database of this layout (stamp %lld, not %d): remove it or name another file\n",
                             qPrintable(path), qlonglong(found), wanted);
                std::exit(2);
            }
        }
        // A file kept from an earlier run gets what the schema has gained since.
        lh::db::Connection db = lh::db::Connection::open(path);
        UpgradeDatabase(db);
        return 0;
    }
    QElapsedTimer t;
    t.start();
    std::printf("database: building %d parcels (%d earlier years) at %s\n", parcels, earlierYears, qPrintable(path));
    CreateBlankDatabase(path).close();
    rawsql::Database db(path);
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "INSERT INTO TaxGroups (ID, GroupName, ReportLine1, ReportLine2, ReceiptCounterID) VALUES "
             "(1, 'County/Muni', 'County Treasurer', 'Main St', 1), (2, 'School', 'School District', 'Elm St', 2)");
    exec(db, "INSERT INTO ReceiptCounters (ID, Name, NextStampNumber, InterimCounter) VALUES (1, 'County', 100, 0), (2, 'School', 5000000, 0)");
    exec(db, "INSERT INTO TaxTypes (ID, Type, TaxGroupID, DiscountPercent, PenaltyPercent, ReportTitle, [Use], Disabled) VALUES "
             "(1, 'County', 1, 2, 10, 'Collector''s Remittance to the County', 1, 0), "
             "(2, 'Municipal', 1, 2, 10, 'Collector''s Remittance to the Township', 1, 0), "
             "(3, 'School', 2, 0, 10, 'Collector''s Remittance to the School District', 1, 0)");
    for (int d = 1; d <= 20; ++d)
        exec(db, QStringLiteral("INSERT INTO Districts (ID, Number, Name) VALUES (%1, '%2', 'District %1')")
                     .arg(d)
                     .arg(d, 2, 10, QLatin1Char('0'))
                     .toUtf8()
                     .constData());
    {
        CountyWriter w(db, parcels);
        w.parcels();
        for (int y = kCurrentYear - earlierYears; y <= kCurrentYear; ++y)
            w.year(y, w.nextRemittal());
        // Service checks.
        for (int s = 1; s <= 200; ++s) {
            exec(db, QStringLiteral("INSERT INTO Services (ID, DateReceived, [From], Services, CashAmount) VALUES (%1, "
                                    "'2026-03-01 00:00:00', 'Title Co', 'Certification', 0)")
                         .arg(s)
                         .toUtf8()
                         .constData());
            exec(db, QStringLiteral("INSERT INTO Checks (ServiceID, Number, Amount, DateReceived, Deposited) VALUES (%1, 'S%1', 15, "
                                    "'2026-03-01 00:00:00', %2)")
                         .arg(s)
                         .arg(s % 2)
                         .toUtf8()
                         .constData());
        }
    }
    exec(db, "UPDATE ReceiptCounters SET NextStampNumber = (SELECT Max(ReceiptNumber) + 1 FROM AssessedValues WHERE TaxTypeID < 3) WHERE ID = 1");
    exec(db, "UPDATE ReceiptCounters SET NextStampNumber = (SELECT Max(ReceiptNumber) + 1 FROM AssessedValues WHERE TaxTypeID = 3) WHERE ID = 2");
    exec(db, QStringLiteral("PRAGMA user_version = %1").arg(wanted).toUtf8().constData());
    exec(db, "COMMIT");
    db.close();
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("database: %d parcels built in %.1f s (%.0f MB, %s)\n", parcels, s, double(QFileInfo(path).size()) / 1e6,
                qPrintable(path));
    std::fflush(stdout);
    return s;
}
