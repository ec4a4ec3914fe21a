# Installation and the Debian package.
#
#   cmake --install <build> [--prefix <dir>]   puts the files in their places
#   cpack --config <build>/CPackConfig.cmake    builds quillcast_<version>_<arch>.deb
#
# Layout under the prefix (the program finds its help through bin/../share):
#   bin/quillcast                                   the program
#   bin/quillcast-launch                            starts it in ~/Quillcast
#   share/applications/quillcast.desktop            the menu entry
#   share/icons/hicolor/scalable/apps/quillcast.svg the application icon
#   share/doc/quillcast/help/                       the user guide and its pictures
#   share/doc/quillcast/Legal.txt, README.md        the legal agreement and the read-me
#   share/doc/quillcast/copyright                   the licence, where Debian looks for it
#   share/doc/quillcast/changelog.gz                the package's Debian changelog
#   share/man/man1/quillcast.1.gz                   the manual page (quillcast-launch.1.gz links to it)
#   share/lintian/overrides/quillcast               the design's own spellings, for lintian
#   share/doc-base/quillcast                        registers the user guide with the desktop's help

include(GNUInstallDirs)

set(_res ${PROJECT_SOURCE_DIR}/resources)

# The program itself is installed by src/app.
install(PROGRAMS ${_res}/quillcast-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_res}/quillcast.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_res}/icons/hicolor/scalable/apps/quillcast.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_res}/help/index.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillcast/help)
# The screenshots in docs/ are the guide's pictures.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillcast/help/images
        FILES_MATCHING PATTERN "*.png")
install(FILES ${_res}/Legal.txt ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillcast)
# Debian keeps every package's licence as doc/<package>/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillcast RENAME copyright)

# The manual page and the changelog go in compressed, as Debian keeps them;
# the program's build makes them, so an install after `make run` finds them.
set(_docs ${PROJECT_BINARY_DIR}/package-docs)
add_custom_command(
  OUTPUT ${_docs}/quillcast.1.gz ${_docs}/quillcast-launch.1.gz ${_docs}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_docs}
  COMMAND sh -c "gzip -9nc '${_res}/quillcast.1' >'${_docs}/quillcast.1.gz'"
  COMMAND sh -c "gzip -9nc '${_res}/debian/changelog' >'${_docs}/changelog.gz'"
  COMMAND ${CMAKE_COMMAND} -E create_symlink quillcast.1.gz ${_docs}/quillcast-launch.1.gz
  DEPENDS ${_res}/quillcast.1 ${_res}/debian/changelog
  COMMENT "Compressing the manual page and the changelog")
add_custom_target(quillcast_package_docs ALL DEPENDS ${_docs}/quillcast.1.gz ${_docs}/changelog.gz)
add_dependencies(quillcast quillcast_package_docs)
install(FILES ${_docs}/quillcast.1.gz ${_docs}/quillcast-launch.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillcast)
install(FILES ${_res}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quillcast)
install(FILES ${_res}/debian/doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME quillcast)

# The project has no mail address of its own (see the README): the package
# names its developers with an address in the reserved .invalid domain, which
# says so; a distributor sets their own.
set(QUILLCAST_CONTACT "The Quillcast developers <developers@quillcast.invalid>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_NAME quillcast)
set(CPACK_PACKAGE_VENDOR "the Quillcast developers")
set(CPACK_PACKAGE_CONTACT "${QUILLCAST_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLCAST_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mail one message to many people through an SMTP server")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillcast keeps a list of e-mail addresses, lets you pick the recipients
of a mailing, write one message with attachments and sends it to every
recipient separately through your SMTP server, one mail per recipient, with
the recipient's name and address put into the text. Sending can be
simulated, paused, continued and stopped, and a log records who got the mail.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillcast)
set(CPACK_RESOURCE_FILE_LICENSE ${_res}/Legal.txt)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries, libqt6svg6 with its icon engine among them, are found from
# the program itself when dpkg-shlibdeps is there; the X11/Wayland platform
# plugins are loaded at run time, so they are named here in any case.
find_program(_dpkg_shlibdeps dpkg-shlibdeps)
if(_dpkg_shlibdeps)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6svg6 (>= 6.4), libqt6network6 (>= 6.4), qt6-qpa-plugins, libssl3, libqt6keychain1, libidn2-0, libmd4c0, libmd4c-html0")
endif()
# The password of a login is kept by the desktop's keyring (any Secret Service
# or KWallet; GNOME's is recommended); without one Quillcast asks for it once a run.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, gnome-keyring")
include(CPack)

if(QUILLCAST_TESTS)
  add_subdirectory(tests/packaging)
endif()
