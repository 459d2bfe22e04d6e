# kv_subsystem_library(name folder) builds one static, position-independent
# library from every source file of a subsystem folder.
function(kv_subsystem_library name)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# kv_test(name LABEL label SOURCES ... LIBS ...) builds one GoogleTest program
# over the tests' support library (tests/common) and registers each of its
# tests with ctest under the label.
function(kv_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kvtestsupport GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  set(_env "")
  if(KV_SANITIZE STREQUAL "address")
    # fontconfig, under the image library, keeps its caches behind offsets the
    # leak checker cannot follow; the tools a test runs inherit this too.
    set(_env ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  elseif(KV_SANITIZE STREQUAL "thread")
    # pango starts fontconfig on a thread of its own, and fontconfig's locking
    # lies outside the instrumented code.
    set(_env ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABEL}" ${_env}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    EXTRA_ARGS --gtest_brief=1)
endfunction()

# kv_test_folder(prefix LIBS ...) makes one test program per *_test.cpp file of
# the current folder, named <prefix>_<file> and labelled <prefix>; files whose
# name says "thread" are labelled <prefix>_threads, which the ThreadSanitizer
# run selects with the label pattern "threads".
function(kv_test_folder prefix)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    set(_label ${prefix})
    if(_n MATCHES "thread")
      set(_label ${prefix}_threads)
    endif()
    kv_test(${prefix}_${_n} LABEL ${_label} SOURCES ${_t} LIBS ${F_LIBS})
  endforeach()
endfunction()

# kv_tests_use_reader(prefix) lets every <prefix>_*_test program of the
# current folder read and write files through the built libKvReader.so: it is
# built first and its folder is KV_READER_LIB_DIR.
function(kv_tests_use_reader prefix)
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    add_dependencies(${prefix}_${_n} KvReader)
    target_compile_definitions(${prefix}_${_n} PRIVATE KV_READER_LIB_DIR="${PROJECT_BINARY_DIR}/lib/")
  endforeach()
endfunction()

# kv_late_library(target define pkg-target name) lets target open the
# library lib<name> of an imported pkg-config target at run time instead of
# linking it: target gets the package's headers and compile flags, and the
# compile definition <define>="<the library's soname>" to hand to
# KvLateLibrary (core/KvLateLibrary.h). The soname is read from the library
# file that the package would link.
function(kv_late_library target define pkgtarget name)
  get_target_property(_libs ${pkgtarget} INTERFACE_LINK_LIBRARIES)
  set(_lib "")
  foreach(_l ${_libs})
    get_filename_component(_file "${_l}" NAME)
    if(_file MATCHES "^lib${name}\\.so")
      set(_lib "${_l}")
    endif()
  endforeach()
  set(_dump "")
  if(_lib)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${_lib}" OUTPUT_VARIABLE _dump ERROR_QUIET)
  endif()
  string(REGEX MATCH "SONAME +([^\n ]+)" _match "${_dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "kv_late_library: no soname of lib${name} in ${pkgtarget} (${_libs})")
  endif()
  set(_soname "${CMAKE_MATCH_1}")
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${pkgtarget},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${pkgtarget},INTERFACE_COMPILE_OPTIONS>)
  target_compile_definitions(${target} PRIVATE ${define}="${_soname}")
  # dpkg-shlibdeps sees only linked libraries: the Debian package names the
  # package of this one itself (KV_LATE_LIBRARY_PACKAGES).
  find_program(KV_DPKG dpkg)
  if(KV_DPKG)
    get_filename_component(_real "${_lib}" REALPATH)
    execute_process(COMMAND ${KV_DPKG} -S "${_real}" OUTPUT_VARIABLE _owner ERROR_QUIET)
    string(REGEX MATCH "^[^:,\n]+" _package "${_owner}")
    if(_package)
      set_property(GLOBAL APPEND PROPERTY KV_LATE_LIBRARY_PACKAGES "${_package}")
    endif()
  endif()
endfunction()
