// A folder's handle knows what it made by device and inode, and a link at a
// name as the link itself: a name another account changed after the file
// was made is never removed, renamed or taken for the file made. (Its
// users' own tests: tests/files and the backup's in the upkeep tests.)

#include "platform/runtime/folderhandle.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FolderHandleTest, ANameChangedSinceTheFileWasMadeIsLeftAsItLies)
{
    struct Case {
        const char* what;
        std::function<void(const QString& made, const QString& aside)> change; // what another account does
        bool link;  // what lies at the name afterwards is a link
        bool holds; // the name still leads to the file made
    } cases[] = {
        {"nothing changed", [](const QString&, const QString&) {}, false, true},
        {"the file moved aside and another put at its name",
         [](const QString& made, const QString& aside) {
             ASSERT_TRUE(QFile::rename(made, aside));
             QFile other(made);
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("his");
         },
         false, false},
        {"the file moved aside and a link to it put at its name",
         [](const QString& made, const QString& aside) {
             ASSERT_TRUE(QFile::rename(made, aside));
             ASSERT_TRUE(QFile::link(aside, made));
         },
         true, false},
        {"the file gone and a link to nothing put at its name",
         [](const QString& made, const QString& aside) {
             ASSERT_TRUE(QFile::remove(made));
             ASSERT_TRUE(QFile::link(aside + QStringLiteral(".none"), made));
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lh::test::ScratchDir dir;
        const lh::FolderHandle folder = lh::FolderHandle::open(dir.path());
        ASSERT_TRUE(folder.isOpen());
        const QString name = QStringLiteral("made");
        lh::FolderHandle::File made = folder.createFile(name, lh::readersOf(lh::MadeFile::Workbook));
        ASSERT_TRUE(made.isOpen());
        ASSERT_EQ(::write(made.handle(), "ours", 4), 4);
        made.close();
        c.change(dir.path(name), dir.path(QStringLiteral("aside")));
        const QByteArray before = contentsOf(dir.path(name));

        const std::optional<lh::FileFacts> there = folder.factsAt(name);
        ASSERT_TRUE(there) << "a link to nothing is something";
        EXPECT_EQ(there->link, c.link);
        EXPECT_EQ(folder.holds(name, made.facts), c.holds);

        QString why;
        EXPECT_EQ(folder.rename(name, made.facts, QStringLiteral("placed"), &why), c.holds) << why.toStdString();
        if (c.holds) {
            EXPECT_EQ(contentsOf(dir.path(QStringLiteral("placed"))), "ours");
            continue;
        }
        EXPECT_TRUE(why.contains(QStringLiteral("changed"))) << why.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("placed"))));
        EXPECT_FALSE(folder.remove(name, made.facts, &why));
        EXPECT_EQ(QFileInfo(dir.path(name)).isSymLink(), c.link);
        EXPECT_EQ(contentsOf(dir.path(name)), before);
    }
}

} // namespace
