// levyhall-import: imports a tax file into a database through the import
// plug-ins' engine, without their form.
//
//   levyhall-import --kind county|school|interim --districts 01,05
//                   [--fiscal-year YYYY] [--effective-date mm/dd/yyyy]
//                   [--sub-year XX] [--import-anyway] [--in-use] DATABASE FILE
//
// The fiscal year, the effective date and the payment periods start as the
// import forms start them (the clock's year; 01/25, or today for a school
// file). A file the engine refuses, or bills of the same year already in the
// database without --import-anyway, end the program with status 1 and
// nothing written. With --in-use the run's tax types are also ticked in use
// for posting (the Tax Types choice of Post Payment), in the same
// transaction as the bills.

#include "levyhall/shell/rules/officefile.h"
#include "platform/db/sharedwrites.h"
#include "platform/db/declaredwrites.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/convert.h"
#include "plugins/common/importengine.h"
#include "plugins/common/importfile.h"
#include "toolvane/kostring.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <cstdio>

using namespace lh::imports;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: levyhall-import --kind county|school|interim --districts LIST [--fiscal-year YYYY]\n"
                         "                       [--effective-date mm/dd/yyyy] [--sub-year XX] [--import-anyway] [--in-use]\n"
                         "                       DATABASE FILE\n");
    return 2;
}

int refuse(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "levyhall-import: %s\n", qPrintable(t));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString kindText, districts, fiscalYear, effectiveDate, subYear;
    const QHash<QString, QString*> options{{QStringLiteral("--kind"), &kindText},
                                           {QStringLiteral("--districts"), &districts},
                                           {QStringLiteral("--fiscal-year"), &fiscalYear},
                                           {QStringLiteral("--effective-date"), &effectiveDate},
                                           {QStringLiteral("--sub-year"), &subYear}};
    bool anyway = false;
    bool inUse = false;
    QStringList paths;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (QString* into = options.value(a)) {
            if (i + 1 >= args.size())
                return usage();
            *into = args.at(++i);
        } else if (a == QLatin1String("--import-anyway")) {
            anyway = true;
        } else if (a == QLatin1String("--in-use")) {
            inUse = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usage();
        } else {
            paths << a;
        }
    }
    const QHash<QString, ImportKind> kinds{{QStringLiteral("county"), ImportKind::County},
                                           {QStringLiteral("school"), ImportKind::School},
                                           {QStringLiteral("interim"), ImportKind::Interim}};
    if (!kinds.contains(kindText) || paths.size() != 2 || districts.isEmpty())
        return usage();
    const ImportKind kind = kinds.value(kindText);

    // The starting values of the form, moved to the fiscal year asked for.
    QDate today = lh::appClock().now().date();
    if (!fiscalYear.isEmpty()) {
        bool ok = false;
        const int year = fiscalYear.toInt(&ok);
        if (!ok || year < 2000 || year > 2099)
            return refuse(QStringLiteral("'%1' is not a fiscal year (2000 to 2099).").arg(fiscalYear));
        today = today.addYears(year - today.year());
    }
    ImportChoices c = StartingChoices(kind, today);
    if (!effectiveDate.isEmpty()) {
        const auto d = lh::ParseDate(effectiveDate);
        if (!d)
            return refuse(QStringLiteral("'%1' is not a date.").arg(effectiveDate));
        c.EffectiveDate = d->date();
    }
    c.FiscalSubYear = subYear;
    c.InDistricts = [districts](const QString& d) { return tv::ko::IsInRange(districts, d) != 0; };

    try {
        if (!QFileInfo(paths.at(0)).isFile())
            return refuse(QStringLiteral("the database '%1' was not found.").arg(paths.at(0)));
        if (!QFileInfo(paths.at(1)).isFile())
            return refuse(QStringLiteral("File not found! (%1)").arg(paths.at(1)));
        // A file not yet in this release's forms is refused here, before the
        // duplicates are counted or anything is written.
        lh::db::Connection db = OpenOfficeFile(paths.at(0), ImportConnectionOptions());
        const CheckedFile checked = CheckImportFile(kind, ReadImportFile(paths.at(1)), c);
        if (checked.Refusal)
            return refuse(checked.Refusal->Text);
        if (!anyway && DuplicateCount(db, checked.Duplicates()) > 0)
            return refuse(QStringLiteral("bills of the same tax type and fiscal year are in the database already; "
                                         "nothing was imported (--import-anyway imports them again)."));
        lh::db::Transaction tx(db);
        const ImportResult result = WriteCheckedFile(db, checked, anyway);
        if (inUse) {
            const lh::db::SharedWrite::Scope writing(lh::db::DeclaredWrites::TickInUse);
            const TaxStructure ts = EnforceTaxStructure(db, kind);
            db.execute("Update TaxTypes Set [Use]=1 Where ID In (?, ?, ?)", {ts.CountyID, ts.MunicipalID, ts.SchoolID});
        }
        tx.commit();
        QString text = ImportedText(result);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::printf("%s\n", qPrintable(text));
        return 0;
    } catch (const ImportRefusal& r) {
        return refuse(r.Text);
    } catch (const lh::Error& e) {
        std::fprintf(stderr, "levyhall-import: error %ld: %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
}
