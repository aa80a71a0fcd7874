#pragma once
// The registered screens (levyhall/shell/screenregistry.h) that are record
// screens a clerk may save (not read-only), in the registry's order: what
// the modules' tests of shown records go through, each screen once.

#include "levyhall/records/recordscreen.h"
#include "levyhall/shell/screenregistry.h"

#include <QStringList>

namespace lh::test {

inline QStringList EditableRecordScreens()
{
    QStringList out;
    for (const QString& name : Screens::Names()) {
        const auto* s = qobject_cast<RecordScreen*>(Screens::Instance(name));
        if (s && !s->Setup().readOnly)
            out << name;
    }
    return out;
}

} // namespace lh::test
