/*
 * Runs the zip module's writers and readers against the system unzip tool, which checks the
 * archives independently. The tests cover the stored bytes, the deflate level, the archive
 * comment, replacing an archive, failures raised as lh::Error, a write stopped part way, and
 * ItemList parsing. The unzip binary must be on the PATH.
 */
#include "platform/zip/zip.h"
#include "platform/runtime/error.h"
#include "testsupport/scratch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace lh;

TEST(Zip, ArchiveHoldsTheFileAndPassesUnzip)
{
    test::ScratchDir dir;
    // About 20000 numbered lines make data that deflate really compresses, so the unzip round trip
    // exercises compression rather than near-stored bytes.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i) + ",Parcel\n";
    const QString db = dir.write("Tax Data.db", big);
    zip::ZipComponent z;
    z.ZIPFile = dir.path("Levyhall 12-12-26 9 AM Backup.ZIP");
    // The path holds a blank, so it is quoted; parseItemList then keeps it as one path.
    z.ItemList = "\"" + db + "\"";
    // Only action 4 is accepted, and it writes the archive before returning, so the file can be
    // checked at once.
    z.setActionDZ(4);

    QProcess unzip;
    // unzip -t checks every entry's CRC and exits with 0 only when all of them match.
    unzip.start("unzip", {"-t", z.ZIPFile});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAll().toStdString();
    // Entry is stored under its bare file name, without the scratch folder, because ZipComponent
    // leaves nameInArchive empty.
    EXPECT_EQ(zip::entryNames(z.ZIPFile), QStringList{"Tax Data.db"});

    // What unzip reads out of it is the file stored.
    QProcess out;
    // With -p, unzip writes the entry's bytes to standard output, so they can be compared with the
    // source byte for byte.
    out.start("unzip", {"-p", z.ZIPFile, "Tax Data.db"});
    ASSERT_TRUE(out.waitForFinished(20000));
    EXPECT_EQ(out.readAllStandardOutput(), big);
}

TEST(Zip, DefaultLevelAndTheArchiveComment)
{
    test::ScratchDir dir;
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += QByteArray::number(i * 7919) + ";row\n";
    const QString file = dir.write("Tax.db", data);
    const QString archive = dir.path("a.zip");
    zip::writeArchive(archive, {{file, QString()}}, "Levyhall backup of /srv/tax/Tax.db");
    // unzip names the deflate level it finds: N(ormal), not X (maximum).
    QProcess unzip;
    unzip.start("unzip", {"-v", archive});
    ASSERT_TRUE(unzip.waitForFinished(20000));
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    // Defl:N is the level writeArchive sets on each entry, replacing libzip's own default.
    EXPECT_TRUE(listing.contains("Defl:N")) << listing.toStdString();
    EXPECT_EQ(zip::archiveComment(archive), "Levyhall backup of /srv/tax/Tax.db");
    // Rewriting without a comment truncates the archive, so the earlier comment is not carried
    // over.
    zip::writeArchive(archive, {{file, QString()}});
    EXPECT_EQ(zip::archiveComment(archive), QString());
}

TEST(Zip, RenamedEntryAndReplacedArchive)
{
    test::ScratchDir dir;
    const QString a = dir.write("snapshot.tmp", "one");
    const QString archive = dir.path("copy.zip");
    zip::writeArchive(archive, {{a, "Tax.db"}});
    // ZIP_TRUNCATE makes the second write start from nothing, so only Other.db remains.
    zip::writeArchive(archive, {{a, "Other.db"}}); // replaces, does not add
    EXPECT_EQ(zip::entryNames(archive), QStringList{"Other.db"});
}

TEST(Zip, FailuresAreErrorsAndLeaveNoArchive)
{
    test::ScratchDir dir;
    // Sources are checked before libzip opens anything, so no archive file appears.
    EXPECT_THROW(zip::writeArchive(dir.path("x.zip"), {{dir.path("missing.db"), {}}}), Error);
    EXPECT_FALSE(QFile::exists(dir.path("x.zip")));
    const QString f = dir.write("f.db", "x");
    // A missing target folder is raised before libzip is called.
    EXPECT_THROW(zip::writeArchive(dir.path("no/such/folder/x.zip"), {{f, {}}}), Error);
    dir.write("notzip.zip", "plain text");
    // ZIP_CHECKCONS makes opening refuse a file that is not an archive.
    EXPECT_THROW(zip::entryNames(dir.path("notzip.zip")), Error);
}

// Writing stopped part way (the program closes during a backup) leaves no
// archive and no partial file, and says why.
TEST(Zip, AWritingStoppedPartWayLeavesNothing)
{
    test::ScratchDir dir;
    QByteArray data;
    // 400000 rows make a file large enough that the callback is asked more than twice before
    // writing ends.
    for (int i = 0; i < 400000; ++i)
        data += QByteArray::number(i * 2654435761u) + ";parcel row\n";
    const QString source = dir.write("Levy.db", data);
    QDir().mkpath(dir.path("out"));
    int asked = 0;
    try {
        // The callback answers false twice and true from its third call on.
        zip::writeArchive(dir.path("out/Levy Backup.ZIP"), {{source, QString()}}, QString(), [&] { return ++asked > 2; });
        ADD_FAILURE() << "written whole";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), 18);
    }
    EXPECT_GT(asked, 2);
    // Hidden entries are listed too, so a leftover temporary file would also fail the test.
    EXPECT_TRUE(QDir(dir.path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Zip, ItemListParsing)
{
    EXPECT_EQ(zip::ZipComponent::parseItemList("\"/a b/c.db\""), QStringList{"/a b/c.db"});
    // A quoted path followed by a bare word gives two items.
    EXPECT_EQ(zip::ZipComponent::parseItemList("\"/x.db\" /y.db"), (QStringList{"/x.db", "/y.db"}));
}
