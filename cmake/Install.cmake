# Installing like a desktop app, and the Debian package (cpack -G DEB).
#
# Layout under the prefix:
#   lib/corvalen-tools/          the executables, the framework library, tools/ and assets/
#                                (the app finds tools/ and assets/ beside its executable)
#   bin/corvalen-tools, bin/corvalen-run   links to the executables
#   share/applications/, share/metainfo/, share/mime/packages/, share/icons/hicolor/,
#   share/man/man1/
#
# The build folder keeps its own flat layout (build/corvalen-tools, build/tools/...).
include(GNUInstallDirs)

set(CORVALEN_INSTALL_APPDIR "lib/corvalen-tools" CACHE STRING
    "Where the executables, tools/ and assets/ are installed (relative to the prefix)")
set(CORVALEN_APP_ID "com.corvalen.CorvalenTools")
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
install(FILES ${_packaging}/man/corvalen-tools.1 ${_packaging}/man/corvalen-run.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- The Debian package ----
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "corvalen-tools")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Corvalen")
set(CPACK_PACKAGE_CONTACT "Corvalen <${CORVALEN_FEEDBACK_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "toolbox for hydrographic surveyors")
set(CPACK_PACKAGE_DESCRIPTION
    "Seventeen small tools for planning and checking multibeam echo-sounder (MBES) surveys behind one window: \
MBES planning calculators, analyzers for HYSWEEP HSX survey files and SBG Systems INS configuration files with \
rotatable 3-D views of the sensor lever arms, an ASCII XYZ point-file viewer, a binary header template, and \
geodesy and GPS-time calculators. Includes corvalen-run, which drives a tool without a window.")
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
