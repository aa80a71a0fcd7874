#pragma once
// The threads of this process running under a name (Linux gives each
// thread's name in /proc/self/task/<id>/comm; a QThread's is its object
// name, 15 characters at most).

#include <QDir>
#include <QFile>
#include <QString>

namespace lh::test {

inline int threadsNamed(const QString& name)
{
    int n = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            ++n;
    }
    return n;
}

} // namespace lh::test
