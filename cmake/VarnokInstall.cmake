# `cmake --install` lays out a host folder: the host program beside the module, the terminal
# driver, the report program and the administrator's tools, with example side files.
# `cpack` makes a Debian package of it that installs under /opt/varnok.
include(GNUInstallDirs)
set(VARNOK_HOST_DESTINATION "." CACHE STRING "The host folder, relative to the install prefix")

install(TARGETS varnok-host varnok-rptdlg varnok-db varnok-demo cdstool
        RUNTIME DESTINATION ${VARNOK_HOST_DESTINATION})
install(TARGETS VARNOK PTRESULT PT600Dll LIBRARY DESTINATION ${VARNOK_HOST_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/demo/terminal-upload.csv
              ${PROJECT_SOURCE_DIR}/docs/terminal.md
              ${PROJECT_SOURCE_DIR}/install/Halvane.ini.example
              ${PROJECT_SOURCE_DIR}/install/dbxconnections.ini.example
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${VARNOK_HOST_DESTINATION}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stock-count module of the store and warehouse suite")
set(CPACK_PACKAGE_CONTACT "Stock-count module maintainers <varnok@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/varnok)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, firebird3.0-server-core, fonts-arphic-uming")
include(CPack)
