// The trust rule's kinds of path (the rows of who may change what are the
// update helper's table, levyhall/patchling/tests): a link at a program's
// name is refused, one at the database's name or a folder's is walked from
// the root again, and the folder the walk ends in is the office's unless
// the path passes through the office folder named.

#include "platform/runtime/pathtrust.h"
#include "testsupport/scratch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int chmodTrusted(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); }

} // namespace

TEST(PathTrust, EachKindEndsWhereItsPathLeads)
{
    struct Case {
        const char* what;
        const char* path; // under the scratch folder
        lh::TrustedKind kind;
        const char* office; // the office folder named, or none
        bool trusted;
        bool needsRoot = false; // the office folder given a group of others
    };
    const Case cases[] = {
        {"a program at its own name", "office/levyhall", lh::TrustedKind::Program, nullptr, true},
        {"a link at a program's name", "office/link-to-program", lh::TrustedKind::Program, nullptr, false},
        {"a link at the database's name, to a file in a trusted folder", "office/Levy.db", lh::TrustedKind::File, nullptr, true},
        {"a link at the database's name, to a file in a folder everybody may write", "office/Open.db",
         lh::TrustedKind::File, nullptr, false},
        {"a link at the database's name, to the root", "office/Root.db", lh::TrustedKind::File, nullptr, false},
        {"a folder where a file is wanted", "office/Backups", lh::TrustedKind::File, nullptr, false},
        {"a file where a folder is wanted", "office/levyhall", lh::TrustedKind::Folder, nullptr, false},
        {"a folder reached through a link", "Archives", lh::TrustedKind::Folder, nullptr, true},
        // The office's group writes the office folder: judged by that group
        // where the path passes through it, by none above a folder judged
        // alone.
        {"a folder in the office folder its group writes", "office/Backups", lh::TrustedKind::Folder, "office", true},
        {"the same folder judged alone", "office/Backups", lh::TrustedKind::Folder, nullptr, false, true},
        {"a folder outside the office folder", "elsewhere/Backups", lh::TrustedKind::Folder, "office", true},
    };
    lh::test::ScratchDir dir;
    QDir(dir.path()).mkpath("office/Backups");
    QDir(dir.path()).mkpath("store/Archives");
    QDir(dir.path()).mkpath("open");
    QDir(dir.path()).mkpath("elsewhere/Backups");
    ASSERT_EQ(chmodTrusted(dir.path(), 0755), 0);
    // The office's group writes its folder (as root, a group of others).
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(dir.path("office")).constData(), 0, 100), 0);
    }
    ASSERT_EQ(chmodTrusted(dir.path("office"), 0775), 0);
    ASSERT_EQ(chmodTrusted(dir.path("open"), 0777), 0);
    const QString program = dir.write("office/levyhall", "program");
    ASSERT_TRUE(QFile::link(program, dir.path("office/link-to-program")));
    ASSERT_TRUE(QFile::link(dir.write("store/Levy.db", "books"), dir.path("office/Levy.db")));
    ASSERT_TRUE(QFile::link(dir.write("open/Levy.db", "books"), dir.path("office/Open.db")));
    ASSERT_TRUE(QFile::link(dir.path("store/Archives"), dir.path("Archives")));
    ASSERT_TRUE(QFile::link("/", dir.path("office/Root.db")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::fprintf(stderr, "skipped (giving a folder another group needs root): %s\n", c.what);
            continue;
        }
        QString why;
        const lh::TrustedFile opened = lh::OpenTrusted(dir.path(c.path), c.kind, &why,
                                                       c.office ? dir.path(c.office) : QString());
        EXPECT_EQ(opened.isOpen(), c.trusted) << why.toStdString();
        if (!c.trusted) {
            EXPECT_TRUE(why.contains(dir.path()) || why.startsWith("'/'")) << why.toStdString();
        }
    }
}
