#pragma once
// The reading state of one pass over definition text.

#include <QList>
#include <QPair>
#include <QString>

namespace gw {

struct DefState {
    bool inField = false;
    QString name;
    QString type, value, enabled, min, max, title, initDir, filter, db, table, listField, valueField;
    int size = 0;
    bool inItems = false;
    QList<QPair<QString, QString>> items;
    int autoKey = 0; // shared by every combo list of one reading
};

} // namespace gw
