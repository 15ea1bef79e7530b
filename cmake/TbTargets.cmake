# One helper per kind of target. Each sets the language standard, warnings,
# Qt definitions, precompiled Qt headers and (for tests) the ctest label of
# its subsystem folder, so that every target of the tree is built alike.

set(TB_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)

# QT_NO_CAST_FROM_ASCII: a plain literal is never taken as text of an
# unstated encoding; QStringLiteral, u""_s or QLatin1String say which.
set(TB_QT_DEFINITIONS
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)

set(TB_WARNINGS -Wall -Wextra -Wpedantic)
# The test build is compiled with Clang (scripts/test), the program with GCC:
# Clang's own warnings that GCC's -Wall -Wextra have no counterpart for stay
# off, so that both compilers hold the code to the same rules.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND TB_WARNINGS -Wno-unused-lambda-capture -Wno-unused-private-field
    -Wno-string-concatenation)
endif()

# The subsystem folders of src/, lowest first (src/CMakeLists.txt adds those
# that have code). The wrappers of third-party libraries (platform/libdw, curl,
# botan) come after the foundation, which links Qt Core alone.
set(TB_SUBSYSTEMS
  platform addondata foundation platform/libdw platform/curl platform/botan platform/keychain platform/xlsxwriter
  platform/libzip platform/zint
  settings db model shopmodel app ui catalog products orders
  importexport sources connsetup transfer access sqltools automation plugins)
# The library names a dependency may give before their folder has code:
# tb_<folder> of every subsystem, the widget stand-ins and the second program.
set(TB_PLANNED_LIBRARIES tb_platform_widgets tb_panehost)
foreach(folder IN LISTS TB_SUBSYSTEMS)
  string(REPLACE "/" "_" name "tb_${folder}")
  list(APPEND TB_PLANNED_LIBRARIES ${name})
endforeach()

set(TB_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer)

# Qt headers nearly every file includes; precompiled once for all targets.
set(TB_PCH_CORE <QtCore/QString> <QtCore/QByteArray> <QtCore/QVariant>
  <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QStringList>
  <QtCore/QDateTime> <QtCore/QObject> <QtCore/QFile> <QtCore/QDir>
  <memory> <vector> <string> <functional>)
set(TB_PCH_WIDGETS ${TB_PCH_CORE} <QtWidgets/QWidget> <QtWidgets/QDialog>
  <QtWidgets/QMainWindow> <QtGui/QPainter>)

# Settings shared by every kind of target.
function(_tb_common target)
  if(TB_UNITY)
    # Batches of sources compiled as one: the headers are parsed and their
    # inline code generated once per batch instead of once per file.
    # A source of a batch counts as an included file, so GCC would take a
    # file-local type in a class of that same source for a header's type.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${TB_UNITY_BATCH_SIZE})
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_definitions(${target} PRIVATE ${TB_QT_DEFINITIONS})
  target_compile_options(${target} PRIVATE ${TB_WARNINGS})
  if(TB_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TB_SANITIZE)
    target_compile_options(${target} PRIVATE ${TB_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    # The sanitizers' data (a record per checked operation) makes millions of
    # pointers that a position-independent program relocates at every start;
    # the test programs start once per test, so they are linked at a fixed
    # address instead. The code itself stays position-independent, as Qt asks.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -no-pie)
    endif()
  endif()
endfunction()

# Our own libraries (tb_*) join the build only once their folder has code:
# a dependency on a planned library whose folder has no code yet is dropped,
# not linked as -ltb_x. Any other tb_ name that is no target fails the
# configure: a misspelling, or a library defined later (a higher one).
function(_tb_existing_deps out)
  set(result)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^tb_" AND NOT TARGET ${dep})
      if(NOT dep IN_LIST TB_PLANNED_LIBRARIES)
        message(FATAL_ERROR "Dependency ${dep}: no library of that name (misspelt?)")
      endif()
      string(REGEX REPLACE "^tb_" "" folder ${dep})
      if(NOT IS_DIRECTORY ${TB_SRC_ROOT}/${folder})
        string(REPLACE "_" "/" folder ${folder})
      endif()
      file(GLOB_RECURSE code ${TB_SRC_ROOT}/${folder}/*.cpp)
      # Code in a sub-folder that is a library of its own (a window
      # library ui/) is not the missing library's.
      file(GLOB_RECURSE own_lists ${TB_SRC_ROOT}/${folder}/*/CMakeLists.txt)
      foreach(list_file IN LISTS own_lists)
        get_filename_component(sub ${list_file} DIRECTORY)
        list(FILTER code EXCLUDE REGEX "^${sub}/")
      endforeach()
      if(code)
        message(FATAL_ERROR
          "Dependency ${dep}: its folder has code but no library yet (a higher library?)")
      endif()
      continue()
    endif()
    list(APPEND result ${dep})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Two small targets own the precompiled headers; every other target reuses
# theirs. A Debug precompiled header of these Qt headers is ~160 MB, so one per
# target would cost gigabytes of disk for the same bytes over and over. The
# owners get the same flags as every target (_tb_common); the Qt module
# definitions that differ between targets are not tested in these headers.
function(_tb_pch_owner name widgets)
  set(stub ${PROJECT_BINARY_DIR}/CMakeFiles/${name}.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// owns the shared precompiled header\n")
  endif()
  add_library(${name} OBJECT ${stub})
  _tb_common(${name})
  # Clang stamps a precompiled header with its build time, which would make
  # every user of it a cache miss.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  if(widgets)
    target_precompile_headers(${name} PRIVATE ${TB_PCH_WIDGETS})
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  else()
    target_precompile_headers(${name} PRIVATE ${TB_PCH_CORE})
    target_link_libraries(${name} PRIVATE Qt6::Core)
  endif()
endfunction()

function(_tb_pch target widgets)
  if(widgets)
    set(owner tb_pch_widgets)
  else()
    set(owner tb_pch_core)
  endif()
  if(NOT TARGET ${owner})
    _tb_pch_owner(${owner} "${widgets}")
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # A header the compiler cannot use would silently cost the whole saving.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# AUTOMOC's step reruns only when moc or a file it scanned last time changes,
# so a Q_OBJECT header that a CONFIGURE_DEPENDS glob brings into an existing
# build tree would never get its moc file (the link then lacks the vtable).
# When the globbed list of a target differs from the last configure, its
# AUTOMOC timestamp is removed and the step runs again.
function(_tb_autogen_follows_sources target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_globbed_sources.txt)
  list(JOIN ARGN "\n" current)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL current)
    file(WRITE ${list_file} "${current}")
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      set(autogen_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen)
    endif()
    file(REMOVE ${autogen_dir}/timestamp)
  endif()
endfunction()

# tb_add_library(<folder> [WIDGETS] [SHARED] [NAME target] [EXCLUDE regex]
#                [ONLY regex] [DEPS targets...] [LIBS libraries...])
# Builds every .cpp under src/<folder>/ (less those matching EXCLUDE, only
# those matching ONLY) into the static library tb_<folder> (or NAME); with
# SHARED into a shared library instead (one that add-ons link as well as the
# program). Without WIDGETS it links Qt Core only.
function(tb_add_library folder)
  cmake_parse_arguments(ARG "WIDGETS;SHARED" "NAME;EXCLUDE;ONLY" "DEPS;LIBS" ${ARGN})
  set(target tb_${folder})
  if(ARG_NAME)
    set(target ${ARG_NAME})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${TB_SRC_ROOT}/${folder}/*.cpp ${TB_SRC_ROOT}/${folder}/*.h ${TB_SRC_ROOT}/${folder}/*.qrc)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(ARG_ONLY)
    list(FILTER sources INCLUDE REGEX "${ARG_ONLY}")
  endif()
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()  # the folder has no code yet
  endif()
  _tb_existing_deps(deps ${ARG_DEPS})
  if(ARG_SHARED)
    add_library(${target} SHARED ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  _tb_autogen_follows_sources(${target} ${sources})
  _tb_common(${target})
  _tb_pch(${target} "${ARG_WIDGETS}")
  target_include_directories(${target} PUBLIC ${TB_SRC_ROOT})
  target_link_libraries(${target} PUBLIC Qt6::Core ${deps} ${ARG_LIBS})
  if(ARG_WIDGETS)
    target_link_libraries(${target} PUBLIC Qt6::Gui Qt6::Widgets)
  endif()
  set_property(GLOBAL APPEND PROPERTY TB_LIBRARIES ${target})
endfunction()

# tb_add_program(<name> [CORE] SOURCES files... [DEPS targets...])
# CORE: a program of the core libraries, without Qt Widgets.
function(tb_add_program name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;DEPS" ${ARGN})
  _tb_existing_deps(deps ${ARG_DEPS})
  add_executable(${name} ${ARG_SOURCES})
  _tb_common(${name})
  target_include_directories(${name} PRIVATE ${TB_SRC_ROOT})
  if(ARG_CORE)
    _tb_pch(${name} OFF)
    target_link_libraries(${name} PRIVATE ${deps})
  else()
    _tb_pch(${name} ON)
    target_link_libraries(${name} PRIVATE ${deps} Qt6::Widgets)
  endif()
endfunction()

# What a test holds while it runs, of the resources scripts/test hands ctest
# (a resource file with one "cpu" slot more than jobs and a "wait" slot a job): a
# test that keeps a core busy holds a cpu slot; one that mostly waits on
# another process (a started program, the bridge's polls, a server's locks)
# holds a wait slot, so the waiting ones run beside the busy ones. (Plain
# ctest, without the resource file, runs every test alike.)
set(TB_TEST_BUSY RESOURCE_GROUPS "cpu:1")
set(TB_TEST_WAITING RESOURCE_GROUPS "wait:1")

# tb_add_test(<folder> [WIDGETS] [DEPS targets...] [ENVIRONMENT k=v...]
#             [WAITING gtest-filter])
# (does nothing while tests/<folder>/ has no .cpp file)
# Builds every *.cpp in tests/<folder>/ into one GoogleTest program
# tests_<folder>; each test case becomes a ctest test labelled <folder>.
# WAITING names (as a GoogleTest filter, "Suite.*:Other.*") the tests that
# mostly wait: they hold a wait slot, and are started first, since they are
# the long ones.
function(tb_add_test folder)
  cmake_parse_arguments(ARG "WIDGETS" "WAITING" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h)
  # A folder below a subsystem's (platform/grid) makes tests_platform_grid,
  # labelled with the subsystem.
  string(REPLACE "/" "_" target_suffix ${folder})
  set(target tests_${target_suffix})
  string(REGEX REPLACE "/.*" "" label ${folder})
  string(REPLACE "/" "." test_prefix ${folder})
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  add_executable(${target} ${sources})
  _tb_autogen_follows_sources(${target} ${sources})
  _tb_common(${target})
  _tb_pch(${target} "${ARG_WIDGETS}")
  target_include_directories(${target} PRIVATE ${TB_SRC_ROOT} ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_WIDGETS)
    target_link_libraries(${target} PRIVATE tb_testsupport_gui)
  else()
    target_link_libraries(${target} PRIVATE tb_testsupport)
  endif()
  _tb_existing_deps(deps ${ARG_DEPS})
  target_link_libraries(${target} PRIVATE ${deps} GTest::gtest GTest::gmock)
  set(env QT_QPA_PLATFORM=offscreen
    TB_TEST_OUTPUT_DIR=${PROJECT_BINARY_DIR}/test-output/${target_suffix}
    TB_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${ARG_ENVIRONMENT})
  # Test discovery flattens a list-valued ENVIRONMENT property (every test
  # would get only the first variable), so the tests run under env(1).
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${env})
  if(ARG_WAITING)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${ARG_WAITING}"
      PROPERTIES LABELS ${label} ${TB_TEST_BUSY}
      TEST_PREFIX "${test_prefix}.")
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_WAITING}"
      PROPERTIES LABELS ${label} ${TB_TEST_WAITING} COST 1000
      TEST_PREFIX "${test_prefix}.")
  else()
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ${TB_TEST_BUSY}
      TEST_PREFIX "${test_prefix}.")
  endif()
endfunction()

# tb_add_benchmark(<name> SOURCES files... [DEPS targets...])
function(tb_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  _tb_existing_deps(deps ${ARG_DEPS})
  add_executable(${name} ${ARG_SOURCES})
  _tb_common(${name})
  _tb_pch(${name} OFF)
  target_include_directories(${name} PRIVATE ${TB_SRC_ROOT} ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${deps} benchmark::benchmark)
endfunction()
