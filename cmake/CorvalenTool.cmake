# corvalen_add_tool_module(<id> OUTPUT_DIR <dir> SOURCES <files...> [FILE_NAME <name>] [INSTALL_DIR <dir>])
#
# Builds one tool module: an object library <id>_core with the module's code
# (tests link it directly) and the loadable module <OUTPUT_DIR>/<id>.so, a Qt
# plugin whose tool_classes() returns what the source declares with
# CORVALEN_TOOL_MODULE(...). FILE_NAME names the file when it is not <id>;
# INSTALL_DIR is relative to the installed app folder (CORVALEN_INSTALL_APPDIR).
set(CORVALEN_TOOL_MODULE_IID "com.corvalen.tools.ToolModule/1.0")
set(_corvalen_tool_cmake_dir ${CMAKE_CURRENT_LIST_DIR})

function(corvalen_add_tool_module id)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR;INSTALL_DIR;FILE_NAME" "SOURCES" ${ARGN})
  if(NOT ARG_FILE_NAME)
    set(ARG_FILE_NAME ${id})
  endif()
  set(core ${id}_core)
  add_library(${core} OBJECT ${ARG_SOURCES})
  target_link_libraries(${core} PUBLIC corvalen_framework)
  target_compile_definitions(${core} PRIVATE CORVALEN_MODULE_ENTRY=corvalen_module_entry_${id})

  set(CORVALEN_MODULE_ID ${id})
  set(CORVALEN_MODULE_ENTRY corvalen_module_entry_${id})
  set(CORVALEN_MODULE_JSON ${CMAKE_CURRENT_BINARY_DIR}/${id}_module.json)
  configure_file(${_corvalen_tool_cmake_dir}/tool_module.json.in ${CORVALEN_MODULE_JSON} @ONLY)
  configure_file(${_corvalen_tool_cmake_dir}/tool_plugin.cpp.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${id}_plugin.cpp @ONLY)

  add_library(${id} MODULE ${CMAKE_CURRENT_BINARY_DIR}/${id}_plugin.cpp)
  target_link_libraries(${id} PRIVATE ${core} corvalen_framework)
  file(RELATIVE_PATH to_base ${ARG_OUTPUT_DIR} ${CORVALEN_BASE_DIR})
  set_target_properties(${id} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${ARG_FILE_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR}
    BUILD_RPATH "$ORIGIN/${to_base}"
    INSTALL_RPATH "$ORIGIN/${to_base}/lib")
  if(ARG_INSTALL_DIR)
    install(TARGETS ${id} LIBRARY DESTINATION ${CORVALEN_INSTALL_APPDIR}/${ARG_INSTALL_DIR})
  endif()
  set(CORVALEN_TOOL_CORE ${core} PARENT_SCOPE)
endfunction()

# corvalen_tool_resources(<core target> PREFIX <prefix> FILES <files...>)
#
# Compiles images into a tool's code (its module and the tests that link
# <core target>): each file is reachable as ":/<prefix>/<file name>". An SVG
# source beside an image (x.svg for x.png or x.jpg) comes along as
# ":/<prefix>/x.svg": the window draws it at the screen's pixel ratio.
function(corvalen_tool_resources core)
  cmake_parse_arguments(ARG "" "PREFIX" "FILES" ${ARGN})
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${core}_resources.qrc)
  set(body "<RCC>\n  <qresource prefix=\"/${ARG_PREFIX}\">\n")
  foreach(f IN LISTS ARG_FILES)
    get_filename_component(alias ${f} NAME)
    string(APPEND body "    <file alias=\"${alias}\">${f}</file>\n")
    get_filename_component(dir ${f} DIRECTORY)
    get_filename_component(stem ${f} NAME_WLE)
    if(NOT f MATCHES "\\.svg$" AND EXISTS ${dir}/${stem}.svg)
      string(APPEND body "    <file alias=\"${stem}.svg\">${dir}/${stem}.svg</file>\n")
    endif()
  endforeach()
  string(APPEND body "  </qresource>\n</RCC>\n")
  file(WRITE ${qrc} "${body}")
  qt_add_resources(generated ${qrc} OPTIONS -name ${core})
  target_sources(${core} PRIVATE ${generated})
endfunction()
