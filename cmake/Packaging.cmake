# A Debian package of the installed program: `cpack -G DEB` in a build
# configured with CMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does both).

set(QUILLBOX_PACKAGE_CONTACT "${QUILLBOX_MAKER} <${QUILLBOX_ISSUES_URL}>" CACHE STRING
    "The package's maintainer: a name and an address")

set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VENDOR "${QUILLBOX_MAKER}")
set(CPACK_PACKAGE_CONTACT "${QUILLBOX_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small notes manager")
set(CPACK_PACKAGE_DESCRIPTION "\
Quillbox keeps short plain-text notes in named groups. The note list
filters by title as you type; a note opens in an editor with find, undo
and the clipboard commands. The program can live in the system tray.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUILLBOX_HOME_URL}")
# The package installs where the program was built to be installed, so that
# an installed copy knows its own folder.
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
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
