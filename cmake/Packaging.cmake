# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of the installed program: `cpack -G DEB` in a build
# configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both,
# with Debian's hardening flags and file dates from the last commit).

set(QUILLBOX_MAINTAINER "${QUILLBOX_MAKER} <quillbox-notes@users.noreply.github.com>" CACHE STRING
    "The package's maintainer: a name and an e-mail address")

# What every installed copy carries beside the program: the licence in
# Debian's machine-readable copyright format, the package's changelog and the
# news for users, compressed as Debian installs them (gzip -n: no name or
# date inside, so that the same text gives the same bytes).
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quillbox)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${doc_dir})
if(GZIP)
  set(docs)
  foreach(pair "debian/changelog;changelog.Debian" "../NEWS;NEWS")
    list(GET pair 0 source)
    list(GET pair 1 name)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/doc/${name})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/${source} ${copy} COPYONLY)
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${GZIP} -9 --no-name --keep --force ${copy}
      DEPENDS ${copy}
      VERBATIM)
    list(APPEND docs ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${doc_dir})
  endforeach()
  add_custom_target(quillbox_docs ALL DEPENDS ${docs})
else()
  message(STATUS "gzip was not found: the changelog and the news are not installed")
endif()

set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VENDOR "${QUILLBOX_MAKER}")
set(CPACK_PACKAGE_CONTACT "${QUILLBOX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small notes manager")
set(CPACK_PACKAGE_DESCRIPTION "\
Quillbox keeps short plain-text notes in named groups. The note list
filters by title as you type; a note opens in an editor with find, undo
and the clipboard commands. The program can live in the system tray.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUILLBOX_HOME_URL}")
# The package installs where the program was built to be installed, so that
# an installed copy knows its own folder.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
# Strips what install(TARGETS) installs; the program itself is installed
# under another name and stripped by its own rule (src/app).
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links, with their versions, found by dpkg-shlibdeps; and
# Qt's platform plugins, which it loads at run time and nothing links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

include(CPack)
