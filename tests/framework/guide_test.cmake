# The guide is the test: builds the code blocks of docs/DEVELOPING.md marked
# "<!-- guide-test: <category>/<file> -->" into a scratch tool tree, with
# src/tools/CMakeLists.txt as it is and against this build's framework, then
# checks that corvalen-run lists their tools and runs them.
#
# cmake -DSOURCE_DIR=<repo> -DINPUTS=<generated paths> -DWORK=<scratch folder>
#       -DCXX=<compiler> [-DLAUNCHER=<ccache>] [-DEXTRA_FLAGS=<flags>] -P guide_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${INPUTS})  # FRAMEWORK, RUNNER, TEMPLATE_OBJECTS

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src/tools ${WORK}/base/tools)

# The marked blocks, each written to the tool tree under its marked path.
file(READ ${SOURCE_DIR}/docs/DEVELOPING.md guide)
set(marker "<!-- guide-test: ")
set(units)
set(binary_readers 0)
while(TRUE)
  string(FIND "${guide}" "${marker}" at)
  if(at EQUAL -1)
    break()
  endif()
  string(LENGTH "${marker}" n)
  math(EXPR at "${at} + ${n}")
  string(SUBSTRING "${guide}" ${at} -1 guide)
  string(FIND "${guide}" " -->" end)
  string(SUBSTRING "${guide}" 0 ${end} path)
  # The fence opens on the next line and closes at the next line starting with ```.
  string(FIND "${guide}" "\n```" open)
  math(EXPR open "${open} + 4")
  string(SUBSTRING "${guide}" ${open} -1 guide)
  string(FIND "${guide}" "\n" eol)
  math(EXPR eol "${eol} + 1")
  string(SUBSTRING "${guide}" ${eol} -1 guide)
  string(FIND "${guide}" "\n```" close)
  if(close EQUAL -1)
    fail("docs/DEVELOPING.md: the block of ${path} is not closed")
  endif()
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${guide}" 0 ${close} code)
  string(SUBSTRING "${guide}" ${close} -1 guide)
  file(WRITE ${WORK}/src/tools/${path} "${code}")
  if(path MATCHES "\\.cpp$")
    list(APPEND units ${path})
    if(code MATCHES "BinaryFormatTool<")
      math(EXPR binary_readers "${binary_readers} + 1")
    endif()
  endif()
endwhile()
list(LENGTH units unit_count)
if(unit_count LESS 2 OR binary_readers LESS 1)
  fail("docs/DEVELOPING.md: expected a calculator block and a binary reader block marked guide-test, found ${units}")
endif()
configure_file(${SOURCE_DIR}/src/tools/CMakeLists.txt ${WORK}/src/tools/CMakeLists.txt COPYONLY)

# A project standing in for the top level: the same settings and helpers,
# the framework and the template's code taken from this build.
file(WRITE ${WORK}/src/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(GuideModules LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
find_package(fmt REQUIRED)
list(APPEND CMAKE_MODULE_PATH /usr/share/cmake/geographiclib)
find_package(GeographicLib REQUIRED)
set(CORVALEN_BASE_DIR ${WORK}/base)
set(CORVALEN_INSTALL_APPDIR lib/guide)
include(${SOURCE_DIR}/cmake/CorvalenTool.cmake)
add_library(corvalen_framework SHARED IMPORTED)
set_target_properties(corvalen_framework PROPERTIES
  IMPORTED_LOCATION ${FRAMEWORK}
  INTERFACE_INCLUDE_DIRECTORIES ${SOURCE_DIR}/src
  INTERFACE_LINK_LIBRARIES \"Qt6::Core;Qt6::Gui;Qt6::Widgets;fmt::fmt\")
add_library(binary_file_template_core OBJECT IMPORTED)
set_target_properties(binary_file_template_core PROPERTIES
  IMPORTED_OBJECTS \"${TEMPLATE_OBJECTS}\"
  INTERFACE_INCLUDE_DIRECTORIES ${SOURCE_DIR}/src/tools/file_analyzers
  INTERFACE_LINK_LIBRARIES corvalen_framework)
add_custom_target(corvalen-tools)
add_custom_target(corvalen-run)
add_subdirectory(tools)
")

set(configure ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_MODULE_LINKER_FLAGS=${EXTRA_FLAGS}")
if(LAUNCHER)
  list(APPEND configure -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
execute_process(COMMAND ${configure} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("configuring the guide's modules failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -j2 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("building the guide's modules failed:\n${out}")
endif()

# The runner beside the scratch tools/ (it finds tools/ beside itself).
file(COPY ${RUNNER} DESTINATION ${WORK}/base)
get_filename_component(runner_name ${RUNNER} NAME)
get_filename_component(framework_name ${FRAMEWORK} NAME)
file(CREATE_LINK ${FRAMEWORK} ${WORK}/base/${framework_name} SYMBOLIC)
set(run ${WORK}/base/${runner_name})

execute_process(COMMAND ${run} --list RESULT_VARIABLE rc OUTPUT_VARIABLE listed ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("corvalen-run --list exited ${rc}: ${err}")
endif()
foreach(unit IN LISTS units)
  file(STRINGS ${WORK}/src/tools/${unit} name_line REGEX "NAME = \"[^\"]+\"")
  string(REGEX REPLACE ".*NAME = \"([^\"]+)\".*" "\\1" name "${name_line}")
  string(FIND "${listed}" "\t${name}\n" found)
  if(found EQUAL -1)
    fail("${unit}: \"${name}\" is not in corvalen-run --list (the module did not load):\n${listed}${err}")
  endif()
  # On its defaults: a report, or a refusal the user can act on; never an unexpected error.
  execute_process(COMMAND ${run} "${name}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (rc EQUAL 0 OR rc EQUAL 1))
    fail("corvalen-run \"${name}\" exited ${rc}:\n${out}${err}")
  endif()
  message(STATUS "${unit}: \"${name}\" listed, its run on the defaults exited ${rc}")
endforeach()

# The binary reader reads a file of its format: the magic, two records and a cut-off one.
string(FIND "${listed}" "\tSonar Log Reader\n" found)
if(NOT found EQUAL -1)
  file(WRITE ${WORK}/line.slg "SLG1ABCDEFGHIJ")
  execute_process(COMMAND ${run} "Sonar Log Reader" filepath=${WORK}/line.slg show_raw=1
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[    0\\]  41424344\n  \\[    1\\]  45464748\n")
    fail("Sonar Log Reader on line.slg exited ${rc}:\n${out}${err}")
  endif()
endif()
