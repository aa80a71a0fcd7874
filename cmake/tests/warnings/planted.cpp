// One warning in our own code: this fails to build.
#include <QString>

int planted(const QString& s)
{
    int unused = 0;
    return int(s.size());
}
