// importread_probe FILE: reads a tax file as the import does and prints
// the number of records it took (-1 when it was refused or could not be
// read) and the process's peak memory in kilobytes ("2 5120"), then the
// refusal or error on a line of its own, for the reading tests to measure
// what the reading holds.

#include "plugins/common/importfile.h"

#include "platform/runtime/error.h"

#include <QCoreApplication>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    int records = -1;
    QString why;
    try {
        records = lh::imports::ReadImportFile(QString::fromLocal8Bit(argv[1])).RecordCount();
    } catch (const lh::imports::ImportRefusal& r) {
        why = r.Text;
    } catch (const lh::Error& e) {
        why = e.description();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%d %ld\n%s\n", records, usage.ru_maxrss, qPrintable(why));
    return 0;
}
