#pragma once
// pdftotext as an independent reader of our printed reports: the pages of
// a PDF file as `pdftotext -layout` lays them out (one text per page, the
// columns of a line kept apart by blanks). An empty list when the file
// cannot be read.
//
//   const QStringList pages = lh::test::pdfPages(pdf);
//   EXPECT_EQ(lh::test::linesWith(pages[0], {"C1001", "$ 1,250.00"}).size(), 1);

#include <QString>
#include <QStringList>

namespace lh::test {

QStringList pdfPages(const QString& pdf);
// The lines of a page that hold every one of the texts.
QStringList linesWith(const QString& page, const QStringList& texts);

} // namespace lh::test
