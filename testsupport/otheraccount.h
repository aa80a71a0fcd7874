#pragma once
// Another account at work in the test's folders: as root, nobody of nogroup
// (setpriv, no further groups); else this user stands in for it (no other
// account can be taken), which still changes the names the program made
// but reads what this user reads.
//
//   EXPECT_EQ(lh::test::asAnotherAccount("mv \"$1\" \"$1.his\"", {path}), 0);
//   if (lh::test::anotherAccountIsReal()) EXPECT_FALSE(lh::test::anotherAccountReads(archive));

#include <QString>
#include <QStringList>

namespace lh::test {

// Whether the other account is really another (the tests run as root).
bool anotherAccountIsReal();
// Runs a shell command as the other account, its arguments as $1, $2, ...;
// its exit code (-1 when it did not end normally).
int asAnotherAccount(const QString& command, const QStringList& args = {});
// Whether the other account may read the file at `path`.
bool anotherAccountReads(const QString& path);

} // namespace lh::test
