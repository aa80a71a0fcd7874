// Qt's headers, whose own warnings do not count: this builds.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

QString describe(const QVariant& v) { return v.toString() + QDateTime::currentDateTime().toString(); }
