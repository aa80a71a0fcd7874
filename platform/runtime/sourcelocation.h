#pragma once
// Where a call was written, as the compiler gives it to a default argument:
//
//   void execute(const QString& sql, lh::SourceLocation where = lh::SourceLocation::current());
//
// It is std::source_location where the standard library has one. Debian's
// clang 14 cannot compile the <source_location> of GCC 12's library (it
// lacks the built-in that header needs), so there it is a class of the same
// members over the compiler's own built-ins, which both compilers have.

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>

namespace lh {
using SourceLocation = std::source_location;
} // namespace lh

#else

namespace lh {

class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION()) noexcept
    {
        SourceLocation here;
        here.file_ = file;
        here.line_ = line;
        here.function_ = function;
        return here;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return function_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
    const char* function_ = "";
};

} // namespace lh

#endif
