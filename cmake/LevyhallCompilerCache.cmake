# The compiler cache, when ccache is installed. It is told to ignore the
# clone's folder (paths below the source folder are hashed relative to it,
# the working folder not at all), so a second clone elsewhere reuses what
# the first one compiled. Debug information and __FILE__ name the sources
# relative to the clone for the same reason (a batched test source is
# included by its absolute path). The build's own test of its warnings
# (cmake/tests/warnings) compiles through it too, as the tree does.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(LH_CCACHE env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=time_macros ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${LH_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${LH_CCACHE})
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
endif()
