# The compiler's warnings on the project's own sources, and a warning as an
# error: a warning fails the build that meets it (CI's among them), so none
# stays unseen. Qt's, GoogleTest's and the system's headers come in as system
# headers (their imported targets' include folders), whose warnings the
# compiler does not give, so only our own code can fail it.
#
# LH_WARNINGS_AS_ERRORS (ON): OFF keeps the warnings and lets the build go
# on, for a look at all of them at once (cmake -DLH_WARNINGS_AS_ERRORS=OFF,
# or cmake --compile-no-warning-as-error for one configure step).
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
option(LH_WARNINGS_AS_ERRORS "A compiler warning in the project's own code fails the build" ON)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${LH_WARNINGS_AS_ERRORS})
