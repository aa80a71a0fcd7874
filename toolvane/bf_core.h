#pragma once
// The object's own state, shared by every group of BrennaFunctions members.

#include <QString>

namespace tv {

class BfCore {
public:
    virtual ~BfCore() = default;

    QString AppTitle;
};

} // namespace tv
