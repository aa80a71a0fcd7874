#pragma once
// Python 3 as an independent judge of our output: runs a program given as
// text (python3 -c) with the lines of `input` on standard input and gives
// the lines it printed. An empty list when python3 could not be run.
//
//   const QStringList expected = lh::test::python(kProgram, lines);
//   ASSERT_EQ(expected.size(), lines.size()) << "python3 did not answer";

#include <QString>
#include <QStringList>

namespace lh::test {

QStringList python(const QString& program, const QStringList& input);

} // namespace lh::test
