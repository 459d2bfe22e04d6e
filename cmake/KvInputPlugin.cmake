# kv_input_plugin(name SOURCES ... LIBS ...) makes the input plug-in <name>.so:
# a MODULE of the export file(s) in SOURCES over the plug-in's static
# libraries, exporting only Attach, Detach, GetInputSource and GetFileInfo,
# written to <build>/lib/Plugins and installed to Plugins/. A deliverable
# folder includes this file and calls it once.
include_guard(GLOBAL)

function(kv_input_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  # Set here, not beside the guard: a second plug-in folder that includes
  # this file does not see the variables of the first one's scope.
  set(KV_INPUT_PLUGIN_MAP "${PROJECT_SOURCE_DIR}/plugins/common/KvInputPlugin.map")
  add_library(${name} MODULE ${P_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${P_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
  # The compiled-in copies of the lower libraries keep process-wide
  # singletons, so a host that uses the plug-in keeps it mapped once loaded
  # (KvLibrary::KV_LOAD_KEEP); a load only to register it is given back, so
  # the first start of a version does not keep every plug-in resident.
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined"
                      "LINKER:--version-script=${KV_INPUT_PLUGIN_MAP}")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${KV_INPUT_PLUGIN_MAP}")
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib/Plugins")
  install(TARGETS ${name} LIBRARY DESTINATION Plugins)
endfunction()
