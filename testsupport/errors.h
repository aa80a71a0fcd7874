#pragma once
// The number of the lh::Error a call raises, or 0 when it raises none.

#include "platform/runtime/error.h"

#include <functional>

namespace lh::test {

inline long errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const lh::Error& e) {
        return e.number();
    }
    return 0;
}

} // namespace lh::test
