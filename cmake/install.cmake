# Installation (cmake --install) and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

# The manual page, generated from its scdoc source.
option(TILDOC_MAN "Build and install the manual page (needs scdoc)" ON)
if(TILDOC_MAN)
  find_program(SCDOC_EXECUTABLE scdoc)
  if(NOT SCDOC_EXECUTABLE)
    message(FATAL_ERROR "scdoc is needed for the manual page: run scripts/install-deps.sh, "
                        "or configure with -DTILDOC_MAN=OFF")
  endif()
  set(TILDOC_MAN_PAGE ${PROJECT_BINARY_DIR}/doc/tildoc.1)
  add_custom_command(
    OUTPUT ${TILDOC_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC_EXECUTABLE}
            -DINPUT=${PROJECT_SOURCE_DIR}/doc/tildoc.1.scd -DOUTPUT=${TILDOC_MAN_PAGE}
            -P ${PROJECT_SOURCE_DIR}/cmake/scdoc.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/tildoc.1.scd ${PROJECT_SOURCE_DIR}/cmake/scdoc.cmake
    COMMENT "Writing the manual page"
    VERBATIM)
  add_custom_target(tildoc_man ALL DEPENDS ${TILDOC_MAN_PAGE})
  install(FILES ${TILDOC_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The licence in the form Debian keeps it, beside the samples and the README.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TILDOC_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" TILDOC_LICENSE_TEXT "${TILDOC_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" TILDOC_LICENSE_TEXT "${TILDOC_LICENSE_TEXT}")
string(REGEX REPLACE "^MIT License\n \\.\n" "" TILDOC_LICENSE_TEXT "${TILDOC_LICENSE_TEXT}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tildoc

Files: *
Copyright: 2026 the tildoc authors
License: MIT

License: MIT
${TILDOC_LICENSE_TEXT}")

install(TARGETS tildoc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/completion/tildoc.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tildoc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(TILDOC_PACKAGE_CONTACT "tildoc maintainers <maintainers@users.noreply.c-seed-1a54e29c.example>"
    CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_NAME tildoc)
set(CPACK_PACKAGE_VENDOR "the tildoc authors")
set(CPACK_PACKAGE_CONTACT "${TILDOC_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-displaying text documents for MS-DOS and terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "tildoc turns a text file with a small tilde markup into one MS-DOS executable
that shows the document full-screen, with search, marks to jump to, automatic
scrolling and embedded commands for slide shows and menus. The same viewer
shows such a document in a Unix terminal, or runs it headless with a key
script and prints the final screen.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tildoc render loads libpng only when it writes a picture, and build --html
# zlib only when it writes a page, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16, zlib1g")
# Printing from tildoc view goes to lp or lpr.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | cups-bsd | lpr")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's manual pages and changelog are compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_tidy.cmake)
# Read by package_tidy.cmake, which sees only CPACK_ variables.
set(CPACK_TILDOC_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TILDOC_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/node_modules/")
include(CPack)
