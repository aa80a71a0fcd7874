// The table of the declared writes of the shared file
// (platform/db/declaredwrites.h), as a reviewer reads it, held to the
// program: its rows as the header's text spells them are the declarations
// the program links (SharedWrite::All(), the tests' planted ones left out),
// none more and none less; each row says what keeps it (a guard; the tables
// of the schema it may write, or every table for upkeep and a write of new
// rows in a caller's table, the rows compared for the data layer's own
// shown-row writes; a rechecked write's comparison; why); and each is run
// in its home, where a rechecked one's comparison names itself.

#include "levyhall/shell/rules/schema.h"
#include "platform/db/declaredwrites.h"
#include "testsupport/scratch.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString sourceText(const QString& path)
{
    QFile f(QDir(lh::test::sourceDir()).filePath(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(DeclaredWrites, EachRowSaysWhatKeepsItAndIsMadeInItsHome)
{
    using lh::db::SharedWrite;
    using lh::db::WriteGuard;
    // The rows as the table spells them: the member, the write's name, its home.
    static const QRegularExpression row(QStringLiteral(R"x(static inline const SharedWrite (\w+)\{\s*"([^"]+)",\s*"([^"]+)")x"));
    QHash<QString, std::pair<QString, QString>> spelled; // name -> member, home
    for (auto it = row.globalMatch(sourceText(QStringLiteral("platform/db/declaredwrites.h"))); it.hasNext();) {
        const auto m = it.next();
        EXPECT_FALSE(spelled.contains(m.captured(2))) << "two rows named " << m.captured(2).toStdString();
        spelled.insert(m.captured(2), {m.captured(1), m.captured(3)});
    }
    ASSERT_GT(spelled.size(), 30) << "the table's rows were not read";

    QSet<QString> schema;
    for (const lh::db::TableDef& t : SchemaTables())
        schema.insert(t.name.toLower());
    QSet<QString> linked;
    for (const SharedWrite* w : SharedWrite::All()) {
        if (w->planted())
            continue;
        const QString name = QString::fromUtf8(w->name());
        SCOPED_TRACE(name.toStdString());
        linked.insert(name);
        ASSERT_TRUE(spelled.contains(name)) << "a declared write the table's text does not hold";
        const auto& [member, home] = spelled.value(name);
        EXPECT_EQ(QString::fromUtf8(w->home()), home);
        EXPECT_STRNE(w->why(), "");
        // The guard's claim: a comparison for a rechecked write alone.
        EXPECT_EQ(w->comparison() != nullptr, w->guard() == WriteGuard::Rechecked);
        // Its tables: the schema's, or the two kinds that are no one table,
        // each for the guards it fits.
        EXPECT_FALSE(w->tables().isEmpty());
        for (const QString& t : w->tables()) {
            if (t == QLatin1String(SharedWrite::kEveryTable)) {
                EXPECT_TRUE(w->guard() == WriteGuard::Upkeep || w->guard() == WriteGuard::NewRows)
                    << "every table for a " << lh::db::guardName(w->guard());
            } else if (t == QLatin1String(SharedWrite::kRowsCompared)) {
                EXPECT_EQ(w->guard(), WriteGuard::ShownRow);
            } else {
                EXPECT_TRUE(schema.contains(t.toLower())) << t.toStdString() << " is no table of the schema";
            }
        }
        // Run in its home, where a rechecked write's comparison is made.
        const QString code = sourceText(home);
        ASSERT_FALSE(code.isEmpty()) << "no home " << home.toStdString();
        EXPECT_TRUE(code.contains(QStringLiteral("DeclaredWrites::") + member)) << home.toStdString() << " runs no " << member.toStdString();
        if (w->comparison()) {
            EXPECT_TRUE(code.contains(QStringLiteral("ComparedAgain(")) &&
                        code.contains(QLatin1Char('"') + QString::fromUtf8(w->comparison()) + QLatin1Char('"')))
                << home.toStdString() << " makes no comparison \"" << w->comparison() << '"';
        }
    }
    for (auto it = spelled.cbegin(); it != spelled.cend(); ++it)
        EXPECT_TRUE(linked.contains(it.key())) << it.key().toStdString() << ": a row of the text that the program does not link";
}

} // namespace
