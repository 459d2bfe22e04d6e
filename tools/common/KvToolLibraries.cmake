# kv_tool_uses_build_libraries(target): the tool finds the build's library
# folder from its own place when QUORVANE_INSTALL_DIR is unset
# (tools/common/KvToolLibraries.h).
function(kv_tool_uses_build_libraries target)
  file(RELATIVE_PATH _rel "${CMAKE_CURRENT_BINARY_DIR}" "${PROJECT_BINARY_DIR}/lib")
  target_compile_definitions(${target} PRIVATE KV_TOOL_BUILD_LIBRARIES="${_rel}/")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools")
endfunction()
