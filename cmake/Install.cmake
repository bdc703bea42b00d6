# Installing like a desktop app, and the Debian package (cpack -G DEB).
#
# Layout under the prefix:
#   lib/corvalen-tools/          the executables, tools/ and assets/ (the app finds
#                                tools/ and assets/ beside its executable)
#   lib/corvalen-tools/lib/      the framework library: private, so no ldconfig call
#                                (CPack adds one for libraries right under lib/)
#   bin/corvalen-tools, bin/corvalen-run   links to the executables
#   share/applications/, share/metainfo/, share/mime/packages/, share/icons/hicolor/,
#   share/man/man1/ (made from --help by help2man), share/doc/corvalen-tools/
#
# The build folder keeps its own flat layout (build/corvalen-tools, build/tools/...).
include(GNUInstallDirs)

set(CORVALEN_INSTALL_APPDIR "lib/corvalen-tools" CACHE STRING
    "Where the executables, tools/ and assets/ are installed (relative to the prefix)")
set(CORVALEN_APP_ID "com.corvalen.CorvalenTools")
# The release of this version: the AppStream release list and the man pages' date.
set(CORVALEN_RELEASE_DATE "2026-12-15")
set(CORVALEN_SCREENSHOT_URL "${CORVALEN_WEBSITE}/screenshots/main-window.png" CACHE STRING
    "Screenshot shown by software centres (AppStream metainfo)")

set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_generated ${CMAKE_BINARY_DIR}/packaging)

# bin/ links, relative so they work under any prefix and in the package.
file(RELATIVE_PATH _to_app "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${CORVALEN_INSTALL_APPDIR}")
foreach(program corvalen-tools corvalen-run)
  file(MAKE_DIRECTORY ${_generated}/bin)
  file(CREATE_LINK ${_to_app}/${program} ${_generated}/bin/${program} SYMBOLIC)
  install(FILES ${_generated}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

configure_file(${_packaging}/${CORVALEN_APP_ID}.metainfo.xml.in ${_generated}/${CORVALEN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_packaging}/${CORVALEN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_generated}/${CORVALEN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_packaging}/${CORVALEN_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${CORVALEN_APP_ID}.xml)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CORVALEN_APP_ID}.svg)

# Man pages made from each program's --help by help2man (with the sections of
# packaging/man/<program>.h2m), so they cannot drift from the programs;
# compressed as Debian wants them. The instrumented builds make none.
find_program(CORVALEN_HELP2MAN help2man)
find_program(CORVALEN_GZIP gzip)
set(CORVALEN_MAN_PAGES OFF)
if(CORVALEN_SANITIZE OR CORVALEN_FUZZ)
  # no man pages
elseif(NOT CORVALEN_HELP2MAN OR NOT CORVALEN_GZIP)
  message(WARNING "help2man or gzip not found: no man pages are made or installed (apt-get install help2man)")
else()
  set(_pages)
  set(_name_corvalen-tools "toolbox for hydrographic surveyors")
  set(_name_corvalen-run "run a Corvalen Tools tool without a window")
  foreach(program corvalen-tools corvalen-run)
    set(_page ${_generated}/man/${program}.1)
    add_custom_command(OUTPUT ${_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_generated}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen CORVALEN_LOG=error
              SOURCE_DATE_EPOCH=1797336000
              ${CORVALEN_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
              "--name=${_name_${program}}"
              --include=${_packaging}/man/${program}.h2m --output=${_page} $<TARGET_FILE:${program}>
      COMMAND ${CORVALEN_GZIP} -9nf ${_page}
      DEPENDS ${program} ${_packaging}/man/${program}.h2m
      COMMENT "Man page of ${program} (help2man)"
      VERBATIM)
    list(APPEND _pages ${_page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${_pages})
  set(CORVALEN_MAN_PAGES ON)
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The package's copyright (machine-readable) and changelog, as Debian wants them.
install(FILES ${_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvalen-tools)
if(CORVALEN_GZIP)
  add_custom_command(OUTPUT ${_generated}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_packaging}/changelog ${_generated}/changelog
    COMMAND ${CORVALEN_GZIP} -9nf ${_generated}/changelog
    DEPENDS ${_packaging}/changelog
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${_generated}/changelog.gz)
  install(FILES ${_generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvalen-tools)
endif()

# ---- The Debian package ----
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "corvalen-tools")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Corvalen")
set(CPACK_PACKAGE_CONTACT "Corvalen <${CORVALEN_FEEDBACK_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toolbox for hydrographic surveyors")
# Lines of at most 80 columns, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION [=[
Small tools for planning and checking multibeam echo-sounder (MBES)
surveys behind one window: MBES planning calculators, analyzers for
HYSWEEP HSX survey files and SBG Systems INS configuration files with
rotatable 3-D views of the sensor lever arms, an ASCII XYZ point-file viewer,
a binary header template, and geodesy and GPS-time calculators.

Includes corvalen-run, which drives a tool without a window, for scripts.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CORVALEN_WEBSITE}")
# Libraries from Debian's shared-library packages; the report font and the
# desktop's file opener are not libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-open-sans, fonts-noto-color-emoji")
include(CPack)
