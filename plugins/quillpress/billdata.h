#pragma once
// What a printed tax bill says, read before anything is printed: the
// parcel, its owner and address, the collector's lines, the bills of one
// tax group and fiscal year with their amounts, and the pay windows.
//
//   qint64 group = quillpress::FindTaxGroup(db, "COUNTY");     // 0: no such group
//   quillpress::BillData bill = quillpress::LoadBill(db, parid, "COUNTY", group, config, appTitle);
//
// The fiscal year is the latest one among the parcel's ordinary (not
// interim) bills of the group. Those bills are the tax lines, largest
// first; the layout has room for three. The pay windows printed are those
// of the bill whose tax type is named by the group word ("County",
// "School"), else of the first line. The face, discount and penalty totals
// are what the money engine asks for the lines on the face, discount and
// penalty start dates (each line's amount due, rounded to cents, summed).
//
// Every value goes into SQL bound; parcel fields are read by names from a
// fixed list. The collector's lines are read from the main program's
// settings, the program `appTitle` names (lh::stored::named: never
// written); any other title, or none, reads nothing.

#include "levyhall/shell/siteconfig.h"
#include "platform/db/connection.h"
#include "platform/runtime/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>

namespace quillpress {

// A bill that cannot be printed; nothing was printed. Text is shown in a
// critical message box titled with the plug-in's title.
class BillRefusal : public std::exception {
public:
    explicit BillRefusal(QString text);
    const char* what() const noexcept override { return what_.constData(); }
    QString Text;

private:
    QByteArray what_;
};

struct TaxLine {
    qint64 BillID = 0;
    qint64 TaxTypeID = 0;
    QString Type;
    lh::Currency Amount; // [Tax Amount]
    QVariant Rate;       // mills, as stored (Null when empty)
};

struct BillData {
    QString PARID;
    QString GroupWord; // "COUNTY" or "SCHOOL"
    qint64 TaxGroupID = 0;
    int FiscalYear = 0;

    // The collector's lines.
    QString tcTitle, tcAddr1, tcAddr2, tcPhone, tcHours1, tcHours2;

    QString Title;     // "SAMPLE TOWNSHIP AND COUNTY TAX 2026", "2026/2027 ... TAXES"
    QString DatedLine; // school bills: "DATED MARCH 1,2026 SAMPLE COUNTY, PENNSYLVANIA"
    QString TaxCode;
    QString CGFlag;
    QString Legal1;
    QString Owner;
    QStringList Address; // the mailing address lines, blank ones left out (the last kept)
    // Fair land, fair building, fair total, land, building, total (plain text).
    QStringList Assessed;

    QList<TaxLine> Lines;
    QDate DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd;
    lh::Currency FaceTotal, DiscountTotal, PenaltyTotal;
};

// The most tax lines a bill has room for.
inline constexpr int kMaxTaxLines = 3;

// The tax group of a group word: for "COUNTY" the first group whose name
// begins "CNTY", for "SCHOOL" the group named SCHOOL (any case); 0 when
// there is none or the word is another one.
qint64 FindTaxGroup(lh::db::Connection& db, const QString& groupWord);

// Everything the layout prints. Refuses (BillRefusal) a parcel without an
// ordinary bill of the group, a parcel number the bar code cannot carry,
// more than three tax lines, and bills without complete pay windows;
// database errors come as lh::Error.
BillData LoadBill(lh::db::Connection& db, const QString& PARID, const QString& groupWord, qint64 taxGroupId,
                  const cSiteConfig* config, const QString& appTitle);

// The names of the site configuration (empty without one or without a match).
// The district is the parcel number's first part; the district name comes
// from the last configured district of that number, the county and state
// from the first ("Sample County, Pennsylvania").
QString GetDistrictName(const cSiteConfig* config, const QString& PARID);
QString GetCountyState(const cSiteConfig* config, const QString& PARID);
// The name of the parcel's school district ([School Dist] of the parcel).
QString GetSchoolDistrictName(lh::db::Connection& db, const cSiteConfig* config, const QString& PARID);

// One field of the parcel as text ("" when empty or when there is no such
// parcel). Only the fields of the list below may be read; another name
// raises 3265.
QString GetParcelField(lh::db::Connection& db, const QString& PARID, const QString& fieldName);
const QStringList& ParcelFieldNames();

// An amount as the bill prints it, from the amount rounded to cents (halves
// away from zero): the whole dollars without separators ("1235" for
// 1234.995) and the two cent digits ("00").
QString WholeDollars(lh::Currency amount);
QString Cents(lh::Currency amount);

} // namespace quillpress
