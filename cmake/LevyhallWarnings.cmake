# The compiler's warnings on the project's own sources. Qt's, GoogleTest's
# and the system's headers come in as system headers (their imported
# targets' include folders), whose warnings the compiler does not give, so
# only our own code can give one.
#
# LH_WARNINGS_AS_ERRORS (OFF): ON makes a warning in our own code stop the
# build that meets it. A user's build (a plain cmake, scripts/run.sh,
# scripts/test.sh in a new folder) leaves it off, so another compiler or
# build type that warns of something new still builds; CI (.ci/run) and the
# developers' build command (scripts/build.sh) turn it on, so none stays
# unseen. `cmake --compile-no-warning-as-error` lets one configure step go
# on past them all the same, for a look at all of them at once.
#
# An option only some compilers know is given only to those (a generator
# expression on the compiler's id): an unknown option is itself a warning.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
option(LH_WARNINGS_AS_ERRORS "A compiler warning in the project's own code fails the build" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${LH_WARNINGS_AS_ERRORS})
