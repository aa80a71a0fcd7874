#pragma once
// A county's database for the benchmarks: N parcels in 20 districts, each
// with an owner (every tenth with a second, later one), a location, and
// three bills of fiscal year 2026 (County and Municipal in one tax group,
// School in another; every fiftieth parcel also has an interim County
// bill). About 45 % of the parcels have paid: one payment each, by check
// for two thirds of them (some deposited and cleared, some pending), cash
// for the rest; a third of the paid bills are remitted over a few
// remittances. Some refunds and service checks. Written with the raw
// engine in one transaction.
//
//   BuildCountyDatabase("/tmp/county-100k.db", 100000);

#include <QString>

// Builds the file when it does not exist; returns the seconds it took (0
// when the file was there, which is then upgraded as the program would).
double BuildCountyDatabase(const QString& path, int parcels);

// The parcel number of the index-th parcel (district = index % 20 + 1).
QString CountyParcelId(int index);
