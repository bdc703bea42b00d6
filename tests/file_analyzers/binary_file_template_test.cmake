# A copy of the template (tests/file_analyzers/binary_file_template_test/) built
# as a module of its own under the test tree, never into tools/.
set(derived_tools ${CMAKE_CURRENT_BINARY_DIR}/derived_tools)
corvalen_add_tool_module(fx_sounding_log OUTPUT_DIR ${derived_tools} FILE_NAME sounding_log
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binary_file_template_test/sounding_log.cpp)
# The template's headers (not its module entry) for the copy's code, and the
# template's code linked into the copy's module.
target_include_directories(${CORVALEN_TOOL_CORE} PRIVATE
  $<TARGET_PROPERTY:binary_file_template_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(fx_sounding_log PRIVATE binary_file_template_core)
add_dependencies(${name} fx_sounding_log)
target_compile_definitions(${name} PRIVATE
  DERIVED_MODULE="${derived_tools}/sounding_log${CMAKE_SHARED_MODULE_SUFFIX}")
