# kv_plugin_test_folder(PLUGINS <target>... LIBS <lib>...) makes the test
# programs of a tests/plugins/<name>/ folder (one per *_test.cpp, labelled
# "plugins") that run in a throw-away install tree (PluginInstallTree.h)
# holding the named plug-ins, the tool and reader libraries and the data
# files.
include_guard(GLOBAL)

function(kv_plugin_test_folder)
  cmake_parse_arguments(F "" "" "PLUGINS;LIBS" ${ARGN})
  kv_test_folder(plugins LIBS ${F_LIBS} kvdownloader)
  set(_files "")
  foreach(_p ${F_PLUGINS})
    list(APPEND _files "${_p}.so")
  endforeach()
  list(JOIN _files "," _files)
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  foreach(_t ${_tests})
    get_filename_component(_n ${_t} NAME_WE)
    add_dependencies(plugins_${_n} ${F_PLUGINS} KvTools KvReader KvImage options-data)
    target_compile_definitions(plugins_${_n} PRIVATE
      KV_BUILD_LIB_DIR="${PROJECT_BINARY_DIR}/lib/"
      KV_BUILD_DATA_DIR="${PROJECT_BINARY_DIR}/data/"
      KV_TEST_PLUGINS="${_files}")
  endforeach()
endfunction()

# kv_plugin_test_uses_check_tool(<test program>): the program runs
# tools/kvplugin-check, whose path it gets as KV_PLUGIN_CHECK.
function(kv_plugin_test_uses_check_tool test)
  add_dependencies(${test} kvplugin-check)
  target_compile_definitions(${test} PRIVATE KV_PLUGIN_CHECK="$<TARGET_FILE:kvplugin-check>")
endfunction()
