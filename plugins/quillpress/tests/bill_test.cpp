// The printed tax bill: what it says, read from a scratch database (amounts
// checked against the money engine), and the real plug-in program printing
// county and school bills to PDF, read back by pdftotext and zbarimg.

#include "plugins/quillpress/billdata.h"
#include "plugins/quillpress/billlayout.h"
#include "plugins/quillpress/quillpress.h"

#include "levyhall/engine/billrules.h"
#include "platform/automation/automation.h"
#include "platform/runtime/clock.h"
#include "platform/settings/settings.h"
#include "testsupport/errors.h"
#include "testsupport/printers.h"
#include "testsupport/fixedclock.h"
#include "testsupport/scratch.h"
#include "testsupport/scratchdb.h"
#include "testsupport/scriptedprompter.h"
#include "testsupport/sqltext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>

using namespace quillpress;

namespace {

// The fixture parcel: it has bills in both tax groups, and the bar code printed on its bills must
// carry exactly this text.
const QString kParcel = QStringLiteral("01-001-004.0-012.00");
// A parcel row with no assessed values at all, so LoadBill has no bill of any group to find for
// it.
const QString kBare = QStringLiteral("05-002-001.0-003.00");

// Starts an external tool, waits up to a minute and returns its standard output decoded as UTF-8.
// Standard error is never read.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished is false on a timeout and when the tool cannot start, for example when it is
    // not installed. Either way the test fails with the program's name, and the output gathered so
    // far is still returned.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The fixture parcel: a county bill of 1,234.995 and a municipal bill of
// 212.3333 for 2026, an older county bill and an interim bill beside them,
// and a school bill; discount 2 %, penalty 10 %.
void addFixture(lh::db::Connection& db)
{
    // Rows get their IDs in insertion order from 1, and later rows refer to them by number: groups
    // 1 and 2, tax types 1 to 3 and payment periods 1 to 3. Other tests rely on these IDs too:
    // types 4 and 5 are added later, and period 99 names none. Dates use the database's
    // hash-delimited literals, so the statements go through rawSql.
    for (const char* sql : {
             "Insert Into ReceiptCounters (Name, NextStampNumber) Values ('CNTY & MUNI', 1)",
             "Insert Into TaxGroups (GroupName, ReceiptCounterID) Values ('CNTY & MUNI', 1)",
             "Insert Into TaxGroups (GroupName) Values ('School')",
             "Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('County', 1, 2, 10)",
             "Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('Municipal', 1, 2, 10)",
             "Insert Into TaxTypes (Type, TaxGroupID, DiscountPercent, PenaltyPercent) Values ('School', 2, 2, 10)",
             "Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
             "Values (#03/01/2026#, #04/30/2026#, #05/01/2026#, #06/30/2026#, #07/01/2026#, #12/31/2026#)",
             "Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
             "Values (#07/01/2026#, #08/31/2026#, #09/01/2026#, #10/31/2026#, #11/01/2026#, #12/31/2026#)",
             "Insert Into PaymentPeriods (DiscountStart, DiscountEnd, FaceStart, FaceEnd, PenaltyStart, PenaltyEnd) "
             "Values (#03/01/2025#, #04/30/2025#, #05/01/2025#, #06/30/2025#, #07/01/2025#, #12/31/2025#)",
             "Insert Into Parcels (ParID, [School Dist], [Paddr 1], [Paddr 3], [Legal 1], [Tax Code], [C&G Flag]) "
             "Values ('01-001-004.0-012.00', '101', 'PO BOX 12', 'SAMPLETON PA 17000', '  LOT 12 MILL ROAD  ', 'R', '319')",
             "Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001-004.0-012.00', 'EARLIER OWNER', #01/01/2010#)",
             "Insert Into Owners (PARID, [Owner 1], EffectiveDate) Values ('01-001-004.0-012.00', 'GARROWAY MARTHA', #01/01/2020#)",
             "Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, Land, Building, Total, [Fair Land], "
             "[Fair Bldg], [Fair Total], Rate, [Tax Amount]) "
             "Values ('01-001-004.0-012.00', 1, 2026, 1, 8100, 31400, 39500, 16200, 62800, 79000, 4.75, 1234.995)",
             "Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, Land, Building, Total, Rate, [Tax Amount]) "
             "Values ('01-001-004.0-012.00', 2, 2026, 1, 8100, 31400, 39500, 1.25, 212.3333)",
             "Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, Land, Rate, [Tax Amount]) "
             "Values ('01-001-004.0-012.00', 1, 2025, 3, 99999, 4.5, 777.77)",
             "Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, Land, Rate, [Tax Amount], Interim, InterimID) "
             "Values ('01-001-004.0-012.00', 1, 2027, 1, 99999, 4.75, 666.66, 1, 1)",
             "Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, Land, Building, Total, Rate, [Tax Amount]) "
             "Values ('01-001-004.0-012.00', 3, 2026, 2, 8100, 31400, 39500, 18.5, 2345.6789)",
             "Insert Into Parcels (ParID) Values ('05-002-001.0-003.00')",
         })
        db.execute(lh::test::rawSql(QString::fromLatin1(sql)));
}

// Two districts share the number (01 and 1); the tests expect the title to come from the later one
// and the county and state from the first one. School district 101 under district 01 matches the
// parcel's [School Dist].
std::shared_ptr<cSiteConfig> siteConfig()
{
    auto c = std::make_shared<cSiteConfig>();
    c->ProcessXML(QStringLiteral(
        "<SiteConfig><Districts>"
        "<District><Number>01</Number><Name>First Name</Name><CountyName>Sample</CountyName><StateName>Pennsylvania</StateName>"
        "<SchoolDistricts><SchoolDistrict><Code>101</Code><Name>Sample Area School District</Name></SchoolDistrict></SchoolDistricts>"
        "</District>"
        "<District><Number>1</Number><Name>Sample Township</Name><CountyName>Other</CountyName><StateName>Ohio</StateName></District>"
        "<District><Number>5</Number><Name>Sampleton Borough</Name></District>"
        "</Districts></SiteConfig>"));
    // Shared so a caller can pass .get() to LoadBill or send its XML() to the plug-in process.
    return c;
}

// Parses decimal text into lh::Currency, so expected amounts are written as the clerk would read
// them.
lh::Currency money(const char* text) { return lh::Currency::parse(QString::fromLatin1(text)); }

} // namespace

TEST(BillData, TheCountyBillOfTheLatestOrdinaryYearPricedByTheEngine)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addFixture(db);
    lh::test::ScratchSettings settings;
    lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QStringLiteral("tcTitle"), QStringLiteral("TAX COLLECTOR"));
    const auto config = siteConfig();
    // The lower-case word still finds group 1. PrintTaxGroupBills upper-cases the word itself, but
    // LoadBill and FindTaxGroup are given it unchanged here.
    const qint64 group = FindTaxGroup(db, QStringLiteral("county"));
    ASSERT_EQ(group, 1);
    const BillData b = LoadBill(db, kParcel, QStringLiteral("county"), group, config.get(), QStringLiteral("Levyhall"));

    EXPECT_EQ(b.FiscalYear, 2026); // not the interim bill's 2027, not 2025
    ASSERT_EQ(b.Lines.size(), 2);
    EXPECT_EQ(b.Lines.at(0).Type, QStringLiteral("County"));
    EXPECT_EQ(b.Lines.at(1).Type, QStringLiteral("Municipal"));
    EXPECT_EQ(b.DiscountStart, QDate(2026, 3, 1));
    EXPECT_EQ(b.PenaltyEnd, QDate(2026, 12, 31));
    // What posting asks on the window start dates, line by line.
    lh::Currency discount, face, penalty;
    // Each total must equal the sum of the engine's per-line amounts on that window's start date,
    // not a rounding of the summed tax amounts. For example, the discount is 1234.995 × 0.98 =
    // 1210.2951, giving 1210.30, plus 212.3333 × 0.98 = 208.0866, giving 208.09.
    for (const TaxLine& l : b.Lines) {
        discount += GetAmountDue(l.BillID, lh::naive(b.DiscountStart), db);
        face += GetAmountDue(l.BillID, lh::naive(b.FaceStart), db);
        penalty += GetAmountDue(l.BillID, lh::naive(b.PenaltyStart), db);
    }
    EXPECT_EQ(b.DiscountTotal, discount);
    EXPECT_EQ(b.FaceTotal, face);
    EXPECT_EQ(b.PenaltyTotal, penalty);
    EXPECT_EQ(b.DiscountTotal, money("1418.39")); // 1210.30 + 208.09
    EXPECT_EQ(b.FaceTotal, money("1447.33"));     // 1235.00 + 212.33
    // The penalty lines: 1234.995 × 1.10 = 1358.4945, giving 1358.49, and 212.3333 × 1.10 =
    // 233.5666, giving 233.57.
    EXPECT_EQ(b.PenaltyTotal, money("1592.06"));  // 1358.49 + 233.57

    EXPECT_EQ(b.Title, QStringLiteral("SAMPLE TOWNSHIP AND COUNTY TAX 2026")); // the later district of number 1
    EXPECT_EQ(b.Owner, QStringLiteral("GARROWAY MARTHA"));
    EXPECT_EQ(b.Address, (QStringList{QStringLiteral("PO BOX 12"), QStringLiteral("SAMPLETON PA 17000")}));
    // The fair values come first, then land, building and total. They come from the county line;
    // the municipal line has no fair values.
    EXPECT_EQ(b.Assessed, (QStringList{"16200", "62800", "79000", "8100", "31400", "39500"}));
    EXPECT_EQ(b.tcTitle, QStringLiteral("TAX COLLECTOR"));
    // tcAddr1 was never stored, so the bill carries an empty line rather than failing.
    EXPECT_EQ(b.tcAddr1, QString());

    // The school group, with an empty app title: LoadBill then reads no collector settings, which
    // is what the check on tcTitle below shows.
    const BillData s = LoadBill(db, kParcel, QStringLiteral("SCHOOL"), FindTaxGroup(db, QStringLiteral("SCHOOL")), config.get(), QString());
    EXPECT_EQ(s.Title, QStringLiteral("2026/2027 SAMPLE AREA SCHOOL DISTRICT TAXES"));
    // The county and state of the first district of the number.
    EXPECT_EQ(s.DatedLine, QStringLiteral("DATED JULY 1,2026 SAMPLE COUNTY, PENNSYLVANIA"));
    EXPECT_EQ(s.tcTitle, QString()); // no title, no settings read
    // 2345.6789 × 0.98 = 2298.7653, giving 2298.77, and 2345.6789 × 1.10 = 2580.2468, giving
    // 2580.25.
    EXPECT_EQ(s.DiscountTotal, money("2298.77"));
    EXPECT_EQ(s.PenaltyTotal, money("2580.25"));

    // The sample site configuration the run command installs names its county once.
    cSiteConfig sample;
    // The site configuration from the source tree, not the inline one, so a change to the shipped
    // sample that breaks the dated line is caught.
    QFile xml(lh::test::sourceDir() + QStringLiteral("/samples/SiteConfig.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    sample.ProcessXML(QString::fromUtf8(xml.readAll()));
    EXPECT_EQ(LoadBill(db, kParcel, QStringLiteral("SCHOOL"), FindTaxGroup(db, QStringLiteral("SCHOOL")), &sample, QString()).DatedLine,
              QStringLiteral("DATED JULY 1,2026 SAMPLE COUNTY, PENNSYLVANIA"));
}

TEST(BillData, BillsThatCannotBePrinted)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addFixture(db);
    // Returns the refusal text, or an empty string when the bill loads. Any other exception
    // escapes the lambda and fails the test.
    auto refusal = [&](const QString& parid, const char* word) {
        try {
            LoadBill(db, parid, QString::fromLatin1(word), FindTaxGroup(db, QString::fromLatin1(word)), nullptr, QString());
        } catch (const BillRefusal& r) {
            return r.Text;
        }
        return QString();
    };
    // The bare parcel has no bills, so the refusal names both the parcel and the upper-case group
    // word.
    EXPECT_EQ(refusal(kBare, "COUNTY"), QStringLiteral("Can't Find Tax Bills of Parcel '05-002-001.0-003.00' in Tax Group 'COUNTY'"));

    // A fourth line of the year does not fit the bill.
    db.execute("Insert Into TaxTypes (Type, TaxGroupID) Values ('Street Lights', 1)");
    // Two more tax types in group 1; they get IDs 4 and 5, which the inserts below name.
    db.execute("Insert Into TaxTypes (Type, TaxGroupID) Values ('Hydrant', 1)");
    db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount]) Values (?, 4, 2026, 1, 25)", {kParcel});
    // With one extra line the year has three lines, which still fits.
    EXPECT_EQ(LoadBill(db, kParcel, QStringLiteral("COUNTY"), 1, nullptr, QString()).Lines.size(), 3);
    // A fourth line for the same year and group makes LoadBill refuse the bill with a text naming
    // the room for 3 tax lines.
    db.execute("Insert Into AssessedValues (PARID, TaxTypeID, FiscalYear, PaymentPeriodID, [Tax Amount]) Values (?, 5, 2026, 1, 5)", {kParcel});
    EXPECT_TRUE(refusal(kParcel, "COUNTY").contains(QStringLiteral("room for 3 tax lines"))) << qPrintable(refusal(kParcel, "COUNTY"));

    // Bills without pay windows.
    db.execute("Update AssessedValues Set PaymentPeriodID=99 Where TaxTypeID=3");
    // The school line now points at payment period 99, which does not exist, so the bill has no
    // complete window and is refused.
    EXPECT_TRUE(refusal(kParcel, "SCHOOL").contains(QStringLiteral("no complete payment periods")));

    // A word that names no group gives 0, the value PrintTaxGroupBills treats as not found.
    EXPECT_EQ(FindTaxGroup(db, QStringLiteral("INTERIM")), 0);
}

TEST(BillData, ParcelFieldsComeFromAFixedList)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addFixture(db);
    // The column name is matched regardless of case, and the stored value comes back with its
    // surrounding spaces trimmed.
    EXPECT_EQ(GetParcelField(db, kParcel, QStringLiteral("legal 1")), QStringLiteral("LOT 12 MILL ROAD"));
    // A column that is NULL, and a parcel that does not exist, both give an empty string rather
    // than an error.
    EXPECT_EQ(GetParcelField(db, kParcel, QStringLiteral("Paddr 2")), QString());
    EXPECT_EQ(GetParcelField(db, QStringLiteral("no parcel"), QStringLiteral("Tax Code")), QString());
    // Names outside the fixed list raise 3265. This includes a name shaped like SQL and the empty
    // name, so a name never reaches the query text.
    for (const char* name : {"Notes", "Legal 1] From Parcels Union Select GroupName From TaxGroups --", ""})
        EXPECT_EQ(lh::test::errorNumber([&] { GetParcelField(db, kParcel, QString::fromLatin1(name)); }), 3265) << name;
    // With no site configuration there is no district name. A district number the configuration
    // lacks gives no county and state.
    EXPECT_EQ(GetDistrictName(nullptr, kParcel), QString());
    EXPECT_EQ(GetCountyState(siteConfig().get(), QStringLiteral("07-001-001.0-001.00")), QString());
}

TEST(BillData, WholeDollarsAndCentsFromTheAmountRoundedToCents)
{
    // Each amount is rounded to cents before it is split. For example, 1234.995 becomes 1235.00,
    // giving "1235" and "00", and 1234.5049 becomes 1234.50. A negative amount keeps its sign on
    // the dollars only.
    struct Case {
        const char* amount;
        const char* dollars;
        const char* cents;
    } cases[] = {{"1234.995", "1235", "00"}, {"1234.50", "1234", "50"}, {"1234.5049", "1234", "50"},
                 {"0.004", "0", "00"},       {"0.5", "0", "50"},        {"-5.25", "-5", "25"}};
    for (const Case& c : cases) {
        EXPECT_EQ(WholeDollars(money(c.amount)), QString::fromLatin1(c.dollars)) << c.amount;
        EXPECT_EQ(Cents(money(c.amount)), QString::fromLatin1(c.cents)) << c.amount;
    }
}

TEST(BillData, TheSitesOwnPictureIsUsedWhenThereIsOne)
{
    lh::test::ScratchDir dir;
    // The built-in blank form, 1600 pixels wide, is used whenever the folder has no picture for
    // the year.
    const QImage own = BlankBillForm();
    EXPECT_EQ(own.width(), 1600);
    EXPECT_EQ(BillFormPicture(2026, dir.path()).size(), own.size());
    QImage site(800, 350, QImage::Format_RGB32);
    site.fill(Qt::white);
    // A site picture is named after its fiscal year and replaces the built-in form for that year
    // only; 2025 still gets the built-in one.
    ASSERT_TRUE(site.save(dir.path(QStringLiteral("2026 Tax Bill Blank.bmp")), "BMP"));
    EXPECT_EQ(BillFormPicture(2026, dir.path()).size(), site.size());
    EXPECT_EQ(BillFormPicture(2025, dir.path()).size(), own.size());
    dir.write(QStringLiteral("2027 Tax Bill Blank.bmp"), "not a picture");
    // A file of the right name that is not a readable picture raises 481 rather than silently
    // falling back.
    EXPECT_EQ(lh::test::errorNumber([&] { BillFormPicture(2027, dir.path()); }), 481);
}

TEST(PrintRun, CopyCountAnswers)
{
    struct Case {
        std::optional<QString> answer;
        int copies;
    } cases[] = {{QStringLiteral("7"), 7}, {QStringLiteral("2.6"), 3}, {QStringLiteral(""), 0},
                 {QStringLiteral("abc"), 0}, {std::nullopt, 0}, {QStringLiteral(" 4 copies"), 4}, {QStringLiteral("-2"), -2}};
    for (const Case& c : cases)
        EXPECT_EQ(CopyCountOf(c.answer), c.copies) << qPrintable(c.answer.value_or(QStringLiteral("<Cancel>")));
    // 99999 lies outside the 16-bit range that CopyCountOf checks, so it raises overflow (6).
    EXPECT_EQ(lh::test::errorNumber([] { CopyCountOf(QStringLiteral("99999")); }), 6);
}

TEST(PrintRun, AMissingGroupOrBillIsToldAndNothingIsAsked)
{
    lh::test::ScratchDatabase sdb;
    auto& db = sdb.db();
    addFixture(db);
    // Renaming group 2 to 'Schools' leaves no group for the word SCHOOL, which shows the match is
    // on the whole name.
    db.execute("Update TaxGroups Set GroupName='Schools' Where ID=2");
    lh::test::ScriptedPrompter prompter;
    // Both runs end with a message before the copy count is asked, so the prompter records exactly
    // those two messages.
    PrintTaxGroupBills(db, kParcel, QStringLiteral("school"), nullptr, QString(), {});
    PrintTaxGroupBills(db, kBare, QStringLiteral("COUNTY"), nullptr, QString(), {});
    ASSERT_EQ(prompter.asked.size(), 2);
    EXPECT_EQ(prompter.asked.at(0).text, QStringLiteral("Can't Find Tax Group 'SCHOOL'"));
    EXPECT_EQ(prompter.asked.at(0).title, QStringLiteral("Quillpress"));
    EXPECT_TRUE(prompter.asked.at(1).text.startsWith(QStringLiteral("Can't Find Tax Bills of Parcel")));
}

// Points the documents folder at `docs` for a test of printing without a
// printer; why such a test cannot run here, "" when it can.
QString withoutAPrinterInto(const lh::test::ScratchDir& docs)
{
    // With any printer installed, the run could print to it instead of taking the path without a
    // printer.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        return QStringLiteral("a printer is installed");
    // Points the XDG documents entry at the scratch folder. If the file cannot be written, the
    // check below reports that the redirection failed.
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    if (dirs.open(QIODevice::WriteOnly)) {
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(docs.path()).toUtf8());
        dirs.close();
    }
    // QStandardPaths must now report the scratch folder, or the run's PDF would land somewhere
    // else.
    if (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) != docs.path())
        return QStringLiteral("the documents folder cannot be redirected here");
    return QString();
}

TEST(PrintRun, WithoutAPrinterTheBillIsANewPdfInTheDocumentsFolderOpenedInTheViewer)
{
    lh::test::ScratchDir docs;
    if (const QString why = withoutAPrinterInto(docs); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);

    lh::test::ScratchDatabase sdb;
    addFixture(sdb.db());
    lh::test::ScratchSettings settings;
    lh::test::FixedClock clock;
    lh::test::ScriptedPrompter prompter;
    // A link planted at the name the run picks, to a file of someone else's.
    lh::test::ScratchDir elsewhere;
    const QString victim = elsewhere.write(QStringLiteral("victim.txt"), "keep");
    // The fixed clock makes the time stamp in the name known in advance, so the link can be
    // planted at the very name the run will pick.
    const QString planted = QDir(docs.path()).filePath(QStringLiteral("Tax Bill 01-001-004.0-012.00 COUNTY 2026-12-12 093000.pdf"));
    // The run's own path must match the planted name, with the lower-case word upper-cased.
    ASSERT_EQ(NoPrinterPdfPath(kParcel, QStringLiteral("county")), planted);
    // A symbolic link to the other folder's file. CreateNoPrinterPdf must treat it as a taken name
    // and move on to "(2)".
    ASSERT_TRUE(QFile::link(victim, planted));
    QStringList opened;
    qsizetype toldBeforeOpening = -1;
    // Records each path handed on, and how many messages had been shown by then. Returning true
    // reports the file as handed to the viewer.
    setViewerOpener([&](const QString& path) {
        opened << path;
        toldBeforeOpening = prompter.messages().size();
        return true;
    });
    // One copy, so a single page.
    prompter.answerInput(QStringLiteral("1"));
    PrintTaxGroupBills(sdb.db(), kParcel, QStringLiteral("COUNTY"), nullptr, QString(), {});

    // The victim file still reads "keep": the link was not followed and the file was not
    // truncated.
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    const QString saved = QDir(docs.path()).filePath(QStringLiteral("Tax Bill 01-001-004.0-012.00 COUNTY 2026-12-12 093000 (2).pdf"));
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {saved, QStringLiteral("-")}).contains(QStringLiteral("GARROWAY MARTHA")));
    EXPECT_EQ(opened, QStringList{saved});
    // The bill is handed on first; then one message tells where it is and that it was.
    EXPECT_EQ(toldBeforeOpening, 0);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("No printer is installed. The bill was saved as:\r\n") + saved +
                                               QStringLiteral("\r\n\r\nIt was handed to the desktop's PDF viewer to open.")});
    EXPECT_EQ(prompter.lastMessage()->style, lh::vbInformation);

    // It cannot even be handed on: the one message says so, and claims no viewer.
    setViewerOpener([](const QString&) { return false; });
    prompter.answerInput(QStringLiteral("1"));
    PrintTaxGroupBills(sdb.db(), kParcel, QStringLiteral("COUNTY"), nullptr, QString(), {});
    // An empty opener restores the watcher for the tests that follow.
    setViewerOpener({});
    const QString third = QDir(docs.path()).filePath(QStringLiteral("Tax Bill 01-001-004.0-012.00 COUNTY 2026-12-12 093000 (3).pdf"));
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("No printer is installed. The bill was saved as:\r\n") + third +
                                              QStringLiteral("\r\n\r\nIt could not be handed to the desktop's PDF viewer."));
    EXPECT_EQ(prompter.lastMessage()->style, lh::vbExclamation);
    EXPECT_TRUE(QFileInfo(third).isFile());
}

TEST(PrintRun, AParcelNumberTheBarCodeCannotCarryIsRefusedBeforeTheCopyCount)
{
    lh::test::ScratchDatabase sdb;
    addFixture(sdb.db());
    // A tab inside the parcel number, written into both tables so the bills still belong to the
    // parcel.
    const QString tabbed = QStringLiteral("01-001-004.0\t012.00");
    sdb.db().execute("Update Parcels Set ParID=? Where ParID=?", {tabbed, kParcel});
    sdb.db().execute("Update AssessedValues Set PARID=? Where PARID=?", {tabbed, kParcel});
    lh::test::ScratchSettings settings;
    lh::test::ScriptedPrompter prompter;
    lh::test::ScratchDir out;
    Destination to;
    to.PdfFile = out.path(QStringLiteral("bill.pdf"));
    PrintTaxGroupBills(sdb.db(), tabbed, QStringLiteral("COUNTY"), nullptr, QString(), to);
    // The refusal comes from loading the bill, before the copy count is asked, so the only thing
    // asked is the message.
    ASSERT_EQ(prompter.asked.size(), 1); // no copy count asked
    EXPECT_TRUE(prompter.asked.first().text.startsWith(
        QStringLiteral("The parcel number '%1' cannot be printed as the bill's bar code: it holds a control character (code 9).").arg(tabbed)))
        << qPrintable(prompter.asked.first().text);
    // The run stopped before it made the destination, so no empty PDF is left behind.
    EXPECT_FALSE(QFileInfo::exists(to.PdfFile));
}

// Every parcel number the import takes (up to the column's 25 characters)
// prints a bar code that scans from the bill's own room: the printable
// area's left edge to the description box at 3.4 inches, a quiet zone of 10
// modules on either side inside it. An ordinary number keeps modules of
// 0.012 inch.
TEST(PrintRun, TheLongestParcelNumbersScanWithTheirQuietZonesInsideTheBill)
{
    lh::test::ScratchDatabase sdb;
    addFixture(sdb.db());
    lh::test::ScratchSettings settings;
    lh::test::ScratchDir out;
    struct Case {
        QString parid;
        bool ordinary; // modules of 0.012 inch
    } cases[] = {
        {kParcel, true},
        {QStringLiteral("01-001-002.0-002.00-00001"), false}, // 25 characters, as the import takes them
        {QString(25, u'W'), false},
        {QString(25, u'9'), false},
        {QString(24, u'8'), false},
    };
    // Each case renames the parcel from the previous case's number, so the fixture's bills follow
    // it through the cases.
    QString previous = kParcel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parid.toStdString());
        sdb.db().execute("Update Parcels Set ParID=? Where ParID=?", {c.parid, previous});
        sdb.db().execute("Update AssessedValues Set PARID=? Where PARID=?", {c.parid, previous});
        previous = c.parid;
        lh::test::ScriptedPrompter prompter;
        prompter.answerInput(QStringLiteral("1"));
        Destination to;
        to.PdfFile = out.path(QStringLiteral("bill.pdf"));
        PrintTaxGroupBills(sdb.db(), c.parid, QStringLiteral("COUNTY"), nullptr, QString(), to);
        // No messages means the bill was neither refused nor failed.
        ASSERT_EQ(prompter.messages(), QStringList());

        // The first copy's room left of the description box's line at 3.4
        // inches, at 300 dots an inch: from the quarter-inch margin, 3.39
        // inches across.
        const QString png = out.path(QStringLiteral("room"));
        // At 300 dots an inch, x and y of 75 are the quarter-inch margin. The width of 1017 dots
        // is 3.39 inches and the height of 1050 dots is 3.5 inches, one copy place.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-x"), QStringLiteral("75"), QStringLiteral("-y"), QStringLiteral("75"),
                                         QStringLiteral("-W"), QStringLiteral("1017"), QStringLiteral("-H"), QStringLiteral("1050"),
                                         to.PdfFile, png});
        // --raw prints only the decoded data, so it can be compared directly with the parcel
        // number.
        EXPECT_EQ(run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--nodbus"),
                                                  png + QStringLiteral(".png")})
                      .trimmed(),
                  c.parid);

        // The bar code's row: the one that changes between dark and light
        // most often. Its first and last bar give the module.
        const QImage room(png + QStringLiteral(".png"));
        ASSERT_FALSE(room.isNull());
        // The row with the most dark and light changes is taken to run through the bars, not
        // through the text above or below them.
        int bestRow = 0, bestChanges = -1;
        for (int y = 0; y < room.height(); ++y) {
            int changes = 0;
            for (int x = 1; x < room.width(); ++x)
                changes += (qGray(room.pixel(x, y)) < 128) != (qGray(room.pixel(x - 1, y)) < 128);
            if (changes > bestChanges) {
                bestChanges = changes;
                bestRow = y;
            }
        }
        // The first and last dark pixel on that row bound the bar code.
        int first = -1, last = -1;
        for (int x = 0; x < room.width(); ++x)
            if (qGray(room.pixel(x, bestRow)) < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        // (A dot of the picture is a third of a module: the edges are found
        // to within one.)
        const double module = double(last - first + 1) / (11 * c.parid.size() + 35);
        // first + 1 counts the dots left of the first bar and allows one dot for the edge
        // uncertainty. The same 10-module margin is required on the right.
        EXPECT_GE(first + 1, 10 * module) << "left quiet zone";
        EXPECT_GE(room.width() - last, 10 * module) << "right quiet zone";
        // An ordinary number keeps 3.6 dots per module, give or take 0.05. The long numbers must
        // shrink their modules to fit their quiet zones.
        if (c.ordinary) {
            EXPECT_NEAR(module, 0.012 * 300, 0.05);
        } else {
            EXPECT_LT(module, 0.012 * 300);
        }
    }
}

// ---- the real plug-in program ------------------------------------------------

class QuillpressProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The collector's title and hours are stored under the main program's settings, where the
        // bill reads them, so they show on every page.
        addFixture(sdb.db());
        for (const auto& [key, value] : {std::pair{"tcTitle", "SAMPLE TOWNSHIP TAX COLLECTOR"}, {"tcHours1", "MON-FRI 9-4"}})
            lh::test::storeSetting(QStringLiteral("Levyhall"), QStringLiteral("Settings"), QString::fromLatin1(key), QString::fromLatin1(value));
    }
    // Unsets the driver script so it cannot reach tests outside this fixture.
    void TearDown() override { qunsetenv("LH_PLUGIN_DRIVER"); }

    // Calls Method1 or Method2 with the copy-count answer; the bill goes to
    // `pdf` in place of the printer.
    bool call(int method, const QJsonValue& answer, const QString& pdf, const lh::automation::CallOptions& options = {})
    {
        // The plug-in answers its input boxes from "inputs" in order, writes each message to
        // "log", and prints to "printTo". An empty printTo leaves the run on the printer path or
        // the path without a printer.
        QJsonObject script{{QStringLiteral("inputs"), QJsonArray{answer}},
                           {QStringLiteral("log"), dir.path(QStringLiteral("messages.txt"))},
                           {QStringLiteral("printTo"), pdf}};
        dir.write(QStringLiteral("driver.json"), QJsonDocument(script).toJson());
        qputenv("LH_PLUGIN_DRIVER", dir.path(QStringLiteral("driver.json")).toLocal8Bit());
        // The database path is HTML-escaped because it sits inside the XML parameters.
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><Parameters><DBLocation>%1</DBLocation><PARID>%2</PARID>"
                                           "<DISTRICTS>01,1,5</DISTRICTS><DefaultDistrict>99</DefaultDistrict><AppTitle>Levyhall</AppTitle></Parameters>")
                                .arg(sdb.path().toHtmlEscaped(), kParcel);
        // The plug-in is called through its class name, with the parameters and the site
        // configuration's XML as the two arguments.
        return lh::automation::PluginObject(QStringLiteral("Quillpress.PF"))
            .call(QStringLiteral("Method%1").arg(method), {xml, siteConfig()->XML()}, options);
    }
    // One logged message per line: title, a tab, the text, and for an input box a tab and the
    // offered default. Line breaks appear as the two characters \n.
    QStringList messages() const { return linesOf(dir.path(QStringLiteral("messages.txt"))); }
    static QStringList linesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // The text of each page.
    QStringList pages(const QString& pdf) const
    {
        // pdftotext ends each page with a form feed, so splitting leaves an empty last piece,
        // which is dropped.
        QStringList p = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
        if (!p.isEmpty() && p.last().trimmed().isEmpty())
            p.removeLast();
        return p;
    }
    // The bar code zbarimg reads in each of the three copy places of each
    // page ("" where it reads none). A copy place is 3.5 inches of the
    // letter page below its quarter-inch margin.
    QList<QStringList> barCodes(const QString& pdf, int pageCount) const
    {
        QList<QStringList> result;
        for (int n = 1; n <= pageCount; ++n) {
            QStringList page;
            for (int copy = 0; copy < 3; ++copy) {
                // Each crop is the full 8.5 inches across (2550 dots) and one 3.5-inch copy place
                // tall (1050 dots). It starts 75 dots down for the margin, plus 1050 dots per copy
                // place above it.
                const QString png = dir.path(QStringLiteral("page%1-%2").arg(n).arg(copy));
                run(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n), QStringLiteral("-x"),
                     QStringLiteral("0"), QStringLiteral("-y"), QString::number(75 + 1050 * copy), QStringLiteral("-W"),
                     QStringLiteral("2550"), QStringLiteral("-H"), QStringLiteral("1050"), pdf, png});
                page << run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("--nodbus"),
                                                        png + QStringLiteral(".png")})
                            .trimmed();
            }
            result << page;
        }
        return result;
    }
    // The expected scans: the parcel number in the first `copies` places and nothing in the rest.
    static QStringList scanned(int copies)
    {
        QStringList s;
        for (int c = 0; c < 3; ++c)
            s << (c < copies ? kParcel : QString());
        return s;
    }
    // The copy count the run stored, read back from the plug-in's own settings.
    QString copyCount() const { return lh::test::storedSetting(QStringLiteral("Quillpress"), QStringLiteral("Settings"), QStringLiteral("CopyCount")); }

    lh::test::ScratchSettings settings;
    lh::test::ScratchDir dir;
    lh::test::ScratchDatabase sdb;
};

TEST_F(QuillpressProcess, SevenCountyBillsMakeThreePagesThatReadBackAndScan)
{
    const QString pdf = dir.path(QStringLiteral("county.pdf"));
    // Seven copies print three to a page, which makes 3, 3 and 1. The offered default is 3 because
    // no count was stored yet; afterwards 7 is stored.
    EXPECT_FALSE(call(1, QStringLiteral("7"), pdf));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Print County & Township Bills\tCopy Count?\t3")});
    EXPECT_EQ(copyCount(), QStringLiteral("7"));
    const QStringList text = pages(pdf);
    ASSERT_EQ(text.size(), 3);
    const int copies[] = {3, 3, 1};
    const QList<QStringList> codes = barCodes(pdf, 3);
    for (int p = 0; p < 3; ++p) {
        const QString& t = text.at(p);
        EXPECT_EQ(t.count(QStringLiteral("GARROWAY MARTHA")), copies[p]) << p;
        EXPECT_EQ(codes.at(p), scanned(copies[p])) << p;
        EXPECT_EQ(t.count(QStringLiteral("MUNICIPAL")), copies[p]) << p;
        // Amounts are printed as whole dollars and cents apart, so the face total of 1447.33 shows
        // as "1447" and "33".
        for (const char* s : {"SAMPLE TOWNSHIP TAX COLLECTOR", "MON-FRI 9-4", "SAMPLE TOWNSHIP AND COUNTY TAX 2026", "PO BOX 12",
                              "SAMPLETON PA 17000", "LOT 12 MILL ROAD", "Clean and Green Act 319", "COUNTY", "1418.39", "1592.06",
                              "1447", "1235", "212", "33", "Mar 1 - Apr 30", "May 1 - Jun 30", "Jul 1 - Dec 31", "4.75", "1.25", "79000"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(s))) << s << " on page " << p + 1;
        // Neither the older year's nor the interim bill is printed.
        for (const char* s : {"777", "666", "99999", "EARLIER OWNER"})
            EXPECT_FALSE(t.contains(QString::fromLatin1(s))) << s;
    }
}

// Whether a process of this id is still there.
bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the process exists. EPERM means it exists but belongs to another
    // user.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

qint64 pidIn(const QString& path)
{
    QFile f(path);
    // 0 when the pid file is missing or still empty, which the waits below read as not yet
    // started.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toLongLong() : 0;
}

// The desktop's file opener, played by scripts first on the path. The call
// answers once the bill is saved and the clerk told where; the opener, and
// any viewer it starts, runs on by itself, and a failure of the opener,
// however late it comes, is told by the watcher the run left behind.
TEST_F(QuillpressProcess, WithoutAPrinterTheCallAnswersOnceTheBillIsSavedAndTheOpenerRunsOnItsOwn)
{
    lh::test::ScratchDir docs;
    if (const QString why = withoutAPrinterInto(docs); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    const QString handled = dir.path(QStringLiteral("handled.txt"));
    const QString go = dir.path(QStringLiteral("go"));
    const QString openerPid = dir.path(QStringLiteral("opener.pid"));
    const QString watcherPid = dir.path(QStringLiteral("watcher.pid"));
    const QString viewerPid = dir.path(QStringLiteral("viewer.pid"));
    // What stands for "for ever": as long as the test's folder is there.
    const QString forEver = QStringLiteral("while [ -d '%1' ]; do sleep 0.1; done").arg(dir.path());
    // A viewer run in the foreground, as a plain desktop's opener runs it.
    const QString viewer =
        dir.write(QStringLiteral("viewer"), QStringLiteral("#!/bin/sh\necho $$ >'%1'\n%2\n").arg(viewerPid, forEver).toUtf8());
    QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    enum Then { Ends, KillOpener, Go, KillViewer };
    const struct {
        const char* name;
        QString work; // the opener's work after noting itself and the file; empty: no opener at all
        Then then;    // what the test does once the call has answered
        const char* told; // the watcher's reason, nullptr: nothing told
    } cases[] = {
        {"hands the file to a running viewer", QStringLiteral("exit 0"), Ends, nullptr},
        {"never ends", forEver, KillOpener, "the desktop's file opener xdg-open stopped unexpectedly"},
        {"fails after a delay", QStringLiteral("while [ ! -e '%1' ] && [ -d '%2' ]; do sleep 0.05; done; exit 4").arg(go, dir.path()),
         Go, "the desktop's file opener xdg-open ended with exit code 4"},
        {"waits for its viewer", QStringLiteral("'%1'; exit 0").arg(viewer), KillViewer, nullptr},
        {"none installed", QString(), Ends, "the desktop's file opener xdg-open could not be started"},
    };
    const QByteArray path = qgetenv("PATH");
    QStringList before;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files from the previous case, so no wait below reads a stale pid or message.
        for (const QString& f : {handled, go, openerPid, watcherPid, viewerPid, dir.path(QStringLiteral("messages.txt"))})
            QFile::remove(f);
        const QString bin = dir.path(QStringLiteral("bin%1").arg(++n));
        QDir().mkpath(bin);
        if (!c.work.isEmpty()) {
            // The file handled is noted before the pids the test waits for.
            const QString script = dir.write(QStringLiteral("bin%1/xdg-open").arg(n),
                                             QStringLiteral("#!/bin/sh\necho \"$1\" >>'%3'\necho $$ >'%1'\necho $PPID >'%2'\n%4\n")
                                                 .arg(openerPid, watcherPid, handled, c.work)
                                                 .toUtf8());
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("PATH", bin.toLocal8Bit() + ':' + path);
        } else {
            // A folder with nothing in it as the whole path, so xdg-open cannot be started at all.
            qputenv("PATH", bin.toLocal8Bit()); // nothing on the path opens files
        }
        // A call that waited for the opener would never answer: it fails here instead of hanging.
        lh::automation::CallOptions options;
        options.timeoutMs = 120000;
        // An empty printTo sends the run down the path without a printer. The child process has no
        // test opener set, so it starts the real watcher.
        const bool answer = call(1, QStringLiteral("1"), QString(), options);
        // The watcher took its PATH when it started, so the path can be restored at once.
        qputenv("PATH", path);
        EXPECT_FALSE(answer);

        // Each case must add exactly one new PDF; the earlier ones are listed in `before`.
        QStringList pdfs = QDir(docs.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        for (const QString& old : std::as_const(before))
            pdfs.removeAll(old);
        ASSERT_EQ(pdfs.size(), 1);
        before << pdfs.first();
        const QString saved = QDir(docs.path()).filePath(pdfs.first());
        EXPECT_TRUE(pages(saved).first().contains(QStringLiteral("GARROWAY MARTHA")));
        // Told where the bill is as it was saved, before the opener's end is known.
        const QString savedAs = QStringLiteral("The bill was saved as:\\n") + saved;
        const QString toldAtAnswer = QStringLiteral("Quillpress\tNo printer is installed. ") + savedAs +
                                     QStringLiteral("\\n\\nIt was handed to the desktop's PDF viewer to open.");
        if (c.then != Ends) {
            // Checked here only where the case acts on the opener next. In the other cases a
            // watcher that fails at once may log its message first, so those cases are checked
            // only by the contains test at the end.
            EXPECT_EQ(messages().mid(1), QStringList{toldAtAnswer}); // after the copy count
        }

        if (!c.work.isEmpty()) {
            // Both pids are there only once the script has run, which also proves that the watcher
            // started the opener.
            ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn(watcherPid) > 0 && pidIn(openerPid) > 0; }, 60000));
            EXPECT_EQ(linesOf(handled), QStringList{saved});
        }
        switch (c.then) {
        case Ends: break;
        case KillOpener:
            EXPECT_TRUE(processAlive(pidIn(openerPid))) << "the opener ended with the call";
            ::kill(pid_t(pidIn(openerPid)), SIGKILL);
            break;
        case Go:
            // The watcher waits however long the opener takes: seconds on,
            // both still wait.
            QTest::qWait(3000);
            EXPECT_TRUE(processAlive(pidIn(openerPid))) << "the opener was not waited for";
            EXPECT_TRUE(processAlive(pidIn(watcherPid))) << "the watcher gave up on the opener";
            // The go file lets the script leave its loop and exit with code 4.
            dir.write(QStringLiteral("go"), "");
            break;
        case KillViewer:
            ASSERT_TRUE(QTest::qWaitFor([&] { return pidIn(viewerPid) > 0; }, 60000));
            EXPECT_TRUE(processAlive(pidIn(viewerPid))) << "the viewer ended with the call";
            EXPECT_TRUE(processAlive(pidIn(openerPid)));
            ::kill(pid_t(pidIn(viewerPid)), SIGKILL);
            break;
        }
        // The watcher tells what it has to tell and ends. An opener that
        // cannot start at all is told of as soon as the watcher is, maybe
        // before the run's own message.
        if (c.told) {
            // More than two lines: the copy count, the run's message and the watcher's message.
            ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() > 2; }, 60000)) << qPrintable(messages().join(QLatin1Char('|')));
            const QStringList after = messages().mid(1);
            // The watcher's message is whichever of the two is not the run's own; it may come
            // first or second.
            const QString told = after.value(after.indexOf(toldAtAnswer) == 0 ? 1 : 0);
            EXPECT_TRUE(told.startsWith(QStringLiteral("Quillpress\tNo program could show the bill: ") + QString::fromLatin1(c.told)))
                << qPrintable(told);
            EXPECT_TRUE(told.endsWith(QStringLiteral(".\\n\\n") + savedAs)) << qPrintable(told);
        }
        if (!c.work.isEmpty()) {
            // The watcher ends only after its opener ends, and it must not linger after that.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !processAlive(pidIn(watcherPid)); }, 60000));
        }
        EXPECT_TRUE(messages().mid(1).contains(toldAtAnswer)) << qPrintable(messages().join(QLatin1Char('|')));
        EXPECT_EQ(messages().size(), c.told ? 3 : 2) << qPrintable(messages().join(QLatin1Char('|')));
    }
}

TEST_F(QuillpressProcess, TheSchoolBillAndTheCopyCountAnswers)
{
    struct Case {
        QJsonValue answer;
        int pages;       // 0: nothing printed
        int copies;      // bar codes on the first page
        const char* stored;
        const char* offered;
    } cases[] = {
        {QStringLiteral(""), 0, 0, "", "3"},
        {QStringLiteral("abc"), 0, 0, "", "3"},
        {QJsonValue::Null, 0, 0, "", "3"}, // Cancel
        {QStringLiteral("2.6"), 1, 3, "3", "3"},
        {QStringLiteral("1"), 1, 1, "1", "3"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new PDF name for each case, so a case that prints nothing can be seen to leave no
        // file.
        const QString pdf = dir.path(QStringLiteral("school%1.pdf").arg(++n));
        EXPECT_FALSE(call(2, c.answer, pdf));
        // The offered default is 3 in every case. The first three answers store nothing, 2.6
        // stores 3, and that 3 is what the last case is offered.
        EXPECT_EQ(messages().last(), QStringLiteral("Print School Bills\tCopy Count?\t") + QString::fromLatin1(c.offered));
        EXPECT_EQ(copyCount(), QString::fromLatin1(c.stored)) << n;
        if (c.pages == 0) {
            // The run returns on a count of zero or less before it opens its destination.
            EXPECT_FALSE(QFileInfo::exists(pdf)) << n;
            continue;
        }
        const QStringList text = pages(pdf);
        ASSERT_EQ(text.size(), c.pages) << n;
        EXPECT_EQ(barCodes(pdf, 1).first(), scanned(c.copies)) << n;
        // 2345.6789 prints as the dollars 2345 and the cents 68. The rate 18.5 is printed with two
        // decimals.
        for (const char* s : {"2026/2027 SAMPLE AREA SCHOOL DISTRICT TAXES", "DATED JULY 1,2026 SAMPLE COUNTY, PENNSYLVANIA",
                              "GARROWAY MARTHA", "SCHOOL", "2345", "68", "2298.77", "2580.25", "Jul 1 - Aug 31", "18.50"})
            EXPECT_TRUE(text.first().contains(QString::fromLatin1(s))) << s;
        // The municipal type belongs to the county group, so it never appears on the school bill.
        EXPECT_FALSE(text.first().contains(QStringLiteral("MUNICIPAL")));
    }
}
