# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]     (make install / make uninstall)
#   cpack -G DEB --config build/CPackConfig.cmake   (make deb)
#
# Installs the timer under both its names, its launcher, the results desk,
# the manual pages (gzip-compressed), the desktop entry and icon, and
# /usr/share/doc/talvorn (copyright, changelogs, the README with what it links
# to beside it, as in the source tree: docs/, packaging/README-install.md, the
# results desk's manual page source and LICENSE; and examples/, a sample
# entry list with a results file to try the results desk on).
# Everything is installed by plain install() rules so that the install
# manifest lists every file; `make install` keeps a copy of it for
# `make uninstall`.

include(GNUInstallDirs)

# The version the program reports with --version.
target_compile_definitions(talvorn_timer PRIVATE TALVORN_VERSION="${PROJECT_VERSION}")

set(TALVORN_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TALVORN_STAGE_DIR ${CMAKE_BINARY_DIR}/packaging)

# The second names are relative symbolic links made once at configure time,
# so installing them needs no build step and they stay valid under any prefix.
file(MAKE_DIRECTORY ${TALVORN_STAGE_DIR})
file(CREATE_LINK talvorn2 ${TALVORN_STAGE_DIR}/talvorn SYMBOLIC)
file(CREATE_LINK talvorn2.1.gz ${TALVORN_STAGE_DIR}/talvorn.1.gz SYMBOLIC)
file(CREATE_LINK talvorn2.1.gz ${TALVORN_STAGE_DIR}/talvorn-launch.1.gz SYMBOLIC)

# Manual pages and changelogs are installed gzip-compressed, as Debian wants;
# -n leaves out the name and time stamp so the package is reproducible. Every
# packaging/*.1 is a manual page of its own.
find_program(TALVORN_GZIP gzip REQUIRED)
file(GLOB TALVORN_MAN_PAGES CONFIGURE_DEPENDS ${TALVORN_PACKAGING_DIR}/*.1)
set(TALVORN_COMPRESSED "")
foreach(source IN LISTS TALVORN_MAN_PAGES ITEMS ${TALVORN_PACKAGING_DIR}/changelog
                                               ${TALVORN_PACKAGING_DIR}/changelog.Debian)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${TALVORN_STAGE_DIR}/${name}.gz
    COMMAND ${TALVORN_GZIP} -9 -n -c ${source} > ${TALVORN_STAGE_DIR}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND TALVORN_COMPRESSED ${TALVORN_STAGE_DIR}/${name}.gz)
endforeach()
add_custom_target(talvorn_compressed_docs ALL DEPENDS ${TALVORN_COMPRESSED})
set(TALVORN_COMPRESSED_MAN_PAGES "")
foreach(source IN LISTS TALVORN_MAN_PAGES)
  get_filename_component(name ${source} NAME)
  list(APPEND TALVORN_COMPRESSED_MAN_PAGES ${TALVORN_STAGE_DIR}/${name}.gz)
endforeach()

install(TARGETS talvorn2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TALVORN_STAGE_DIR}/talvorn DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${TALVORN_PACKAGING_DIR}/talvorn-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TALVORN_COMPRESSED_MAN_PAGES} ${TALVORN_STAGE_DIR}/talvorn.1.gz
              ${TALVORN_STAGE_DIR}/talvorn-launch.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TALVORN_PACKAGING_DIR}/copyright
              ${TALVORN_STAGE_DIR}/changelog.gz ${TALVORN_STAGE_DIR}/changelog.Debian.gz
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links are relative, so what they name sits beside it as in the tree.
file(GLOB TALVORN_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${TALVORN_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${TALVORN_PACKAGING_DIR}/README-install.md ${TALVORN_PACKAGING_DIR}/talvorn-results.1
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/packaging)
# The licence's text is the system's own copy (base-files), not a second one.
file(CREATE_LINK ../../common-licenses/GPL-3 ${TALVORN_STAGE_DIR}/LICENSE SYMBOLIC)
install(FILES ${TALVORN_STAGE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB TALVORN_EXAMPLES CONFIGURE_DEPENDS ${TALVORN_PACKAGING_DIR}/examples/*)
install(FILES ${TALVORN_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The results desk beside the timer; its manual page is one of packaging/*.1.
install(TARGETS talvorn-results RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TALVORN_PACKAGING_DIR}/talvorn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TALVORN_PACKAGING_DIR}/talvorn.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# --- Debian package --------------------------------------------------------

# The project's own no-reply address: mail about the package goes to the
# project's issue tracker, not to a person.
# Not a cache entry: a build directory configured before this field was set
# must not keep an older maintainer.
set(TALVORN_MAINTAINER "Talvorn <noreply@talvorn.org>")
# The Debian revision of this packaging of the upstream version.
set(TALVORN_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME talvorn)
set(CPACK_PACKAGE_VENDOR "Talvorn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TALVORN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finish-line timer for cross-country races")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TALVORN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvorn.org/")
set(CPACK_DEBIAN_PACKAGE_NAME talvorn)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVORN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Talvorn times the finishers of a cross-country running race from a
terminal window of 80 x 25 characters. The operator starts the race clock,
presses SPACE as each runner crosses the line and clicks the runner's bib
number on a grid; unidentified runners are recorded with the Unk markers.
.
Wrong times and bibs can be deleted or replaced while the race runs. The
results are saved as a plain text file, in the current directory or on a
USB stick standing for drive A:, and printed as a paged report through
CUPS, or written to a text file.
.
Both commands, talvorn2 and talvorn, start the timer; the desktop entry
opens it in a terminal window.
.
talvorn-results turns the timer's results file and an entry list into
individual and team results as text, CSV or a web page, once or live
while the race runs.")

# Runtime packages: the shared libraries (soname=package) and the fonts, which
# are loaded by name. packaging/cpack-depends.cmake puts into Depends those
# that dpkg-shlibdeps does not already give with their minimum versions.
set(CPACK_TALVORN_RUNTIME_LIBRARIES
    libncursesw.so.6=libncursesw6
    libtinfo.so.6=libtinfo6
    libpangocairo-1.0.so.0=libpangocairo-1.0-0
    libcairo.so.2=libcairo2
    libcups.so.2=libcups2)
# Liberation Mono is the report's font; DejaVu Sans Mono only a fallback for
# the box-drawing glyphs, so it is recommended rather than required.
set(CPACK_TALVORN_FONT_PACKAGES fonts-liberation2)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_TALVORN_BINARY ${CMAKE_CURRENT_BINARY_DIR}/talvorn2)
find_program(TALVORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_READELF)
  set(TALVORN_READELF ${CMAKE_READELF})
else()
  find_program(TALVORN_READELF readelf)
endif()
if(TALVORN_DPKG_SHLIBDEPS AND TALVORN_READELF)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_TALVORN_READELF ${TALVORN_READELF})
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${TALVORN_PACKAGING_DIR}/cpack-depends.cmake)

# The desktop entry needs a terminal emulator, printing a scheduler; a desktop
# has the first, and a machine used over SSH needs neither.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x-terminal-emulator | xterm, cups")

include(CPack)
