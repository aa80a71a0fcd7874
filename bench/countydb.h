#pragma once
// A county's database for the benchmarks, laid out as a county's file is:
// the bills of a year imported together in parcel-number order, and the
// payments coming in over the year in no parcel order at all, so that a
// remittance's bills, read in receipt order, lie all over the table.
//
// N parcels in 20 districts, each with an owner (every tenth with a second,
// later one) and three bills a fiscal year (County and Municipal in one tax
// group, School in another; every fiftieth parcel also has an open interim
// County bill). A year's bills are imported as the imports write them, with
// every column they write (the assessed and fair values, the rate, the
// owner, the effective date): the county file's County and Municipal bills
// in parcel-number order, then the school file's School bills, then the
// interim bills; each payment is then written to its bills as Post writes
// it, in payment order, and each remittance as Print and Accept write it,
// so the bills' pages fill and split as a year's work leaves them.
// The current year is 2026:
//   - parcels pay in shuffled order from January to September: three in ten
//     pay their three bills at once, four in ten pay County and Municipal
//     at once and School another day, one in twenty pays School only and
//     one in twenty County and Municipal only, two in ten pay nothing (1.2
//     payments a parcel: 360,000 at 300,000 parcels);
//   - each tax group numbers its receipts in payment order;
//   - two payments in three are by check; checks are deposited in weekly
//     batches (with the week's cash), those of the last 4 % of the payments
//     are on hand (about 10,000 at 300,000 parcels) and those of the 4 %
//     before them deposited and not cleared (their bills pending);
//   - the cleared bills paid in the first 55 % of the payments are remitted
//     on monthly remittances, one per tax type and month, so a year's first
//     County remittance of the rest lists about 0.3 x N bills (90,000 at
//     300,000 parcels), as many Municipal;
//   - some refunds, and 200 checks taken for services.
// With earlierYears, as many fiscal years before 2026 come first (bills
// imported, then paid in shuffled order: six parcels in ten pay, every
// payment cleared), each remitted whole on one remittance per tax type;
// those remittances are numbered first (1, 2, 3 for the year before 2026
// when it is the only one). Written with the raw engine in one transaction.
//
//   BuildCountyDatabase("/tmp/county-100000.db", 100000);
//   BuildCountyDatabase(path, 300000, 1);   // 2025 remitted, then 2026

#include <QString>

// Builds the file when it does not exist; returns the seconds it took (0
// when the file was there, which is then upgraded as the program would).
// A file there of another layout (the stamp in its user_version) ends the
// program with a message: it is never replaced.
double BuildCountyDatabase(const QString& path, int parcels, int earlierYears = 0);

// The parcel number of the index-th parcel (district = index % 20 + 1).
QString CountyParcelId(int index);
