# Third-party libraries, all from Debian 12 packages (see tools/install-deps.sh).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
find_package(SQLite3 REQUIRED)
# oneTBB: the one task pool for parallel work.
find_package(TBB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
# The saved workbook is read back: its archive through minizip (the zip library libxlsxwriter
# writes with), its parts through expat.
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(EXPAT REQUIRED)

# libcsv ships neither a CMake package nor a pkg-config file.
find_path(CSV_INCLUDE_DIR NAMES csv.h REQUIRED)
find_library(CSV_LIBRARY NAMES csv REQUIRED)
if(NOT TARGET csv::csv)
  add_library(csv::csv UNKNOWN IMPORTED)
  set_target_properties(csv::csv PROPERTIES
    IMPORTED_LOCATION "${CSV_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CSV_INCLUDE_DIR}")
endif()
