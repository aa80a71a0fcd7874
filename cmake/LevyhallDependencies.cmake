# The build's outside dependencies. Each one is required: when one is
# missing the configure step stops with the Debian package that provides it,
# instead of warning and failing later at link time.

function(lh_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR
      "Missing build dependency: ${what}.\n"
      "Install the Debian package ${package} (sudo apt-get install ${package}), "
      "or run scripts/install-deps.sh to install everything the build needs.")
  endif()
endfunction()

find_package(Qt6 QUIET COMPONENTS Core Gui Widgets Xml PrintSupport Test)
lh_require(Qt6_FOUND "Qt 6 (Core, Gui, Widgets, Xml, PrintSupport, Test)" qt6-base-dev)

find_package(PkgConfig QUIET)
lh_require(PKG_CONFIG_FOUND "pkg-config" pkg-config)

pkg_check_modules(SQLITE3 QUIET IMPORTED_TARGET sqlite3)
lh_require(SQLITE3_FOUND "SQLite 3 (sqlite3.pc)" libsqlite3-dev)
pkg_check_modules(LIBZIP QUIET IMPORTED_TARGET libzip)
lh_require(LIBZIP_FOUND "libzip (libzip.pc)" libzip-dev)
pkg_check_modules(XLSXWRITER QUIET IMPORTED_TARGET xlsxwriter)
lh_require(XLSXWRITER_FOUND "libxlsxwriter (xlsxwriter.pc)" libxlsxwriter-dev)

find_package(GTest QUIET)
lh_require(GTest_FOUND "GoogleTest" libgtest-dev)
if(NOT TARGET GTest::gmock)
  lh_require(FALSE "GoogleMock" libgmock-dev)
endif()
