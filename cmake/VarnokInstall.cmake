# The installed module: `cmake --install` (with DESTDIR) or the Debian package that `cpack`
# makes lays out
#   /opt/varnok/                 the programs, read-only: host, modules, terminal driver, report
#                                program and the administrator's tools, and README.md
#   /opt/varnok/examples/        example side files, replaced by every upgrade
#   /opt/varnok/doc/             the terminal driver's documentation
#   /usr/share/applications/     the menu entry of each window; /usr/share/icons/ their icons
# Nothing of a workstation folder is shipped: the side files, the connection settings and the
# databases are the store's, and no upgrade or removal of the package touches them.
include(GNUInstallDirs)
set(VARNOK_HOST_DESTINATION "." CACHE STRING "The program folder, relative to the install prefix")
set(VARNOK_PACKAGE_PREFIX /opt/varnok CACHE PATH "Where the Debian package puts the program folder")
set(VARNOK_WORKSTATION_FOLDER /var/lib/varnok CACHE PATH "The workstation folder the menu entries start on")

install(TARGETS varnok-host varnok-rptdlg varnok-db varnok-demo cdstool
        RUNTIME DESTINATION ${VARNOK_HOST_DESTINATION})
install(TARGETS VARNOK PTRESULT PTPLAN PT600Dll LIBRARY DESTINATION ${VARNOK_HOST_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/install/README.md DESTINATION ${VARNOK_HOST_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/docs/terminal.md DESTINATION ${VARNOK_HOST_DESTINATION}/doc)
install(FILES ${PROJECT_SOURCE_DIR}/demo/terminal-upload.csv
              ${PROJECT_SOURCE_DIR}/install/Halvane.ini.example
              ${PROJECT_SOURCE_DIR}/install/dbxconnections.ini.example
              ${PROJECT_SOURCE_DIR}/install/PT600.ini.example
              ${PROJECT_SOURCE_DIR}/install/Power.csv
        DESTINATION ${VARNOK_HOST_DESTINATION}/examples)

# One menu entry per window (install/varnok-NAME.desktop.in and its icon install/varnok-NAME.svg),
# each starting the host on the workstation folder.
set(VARNOK_MENU_WINDOWS count results plan)
foreach(window IN LISTS VARNOK_MENU_WINDOWS)
    configure_file(${PROJECT_SOURCE_DIR}/install/varnok-${window}.desktop.in
                   ${CMAKE_BINARY_DIR}/install/varnok-${window}.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/install/varnok-${window}.desktop DESTINATION /usr/share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/install/varnok-${window}.svg
            DESTINATION /usr/share/icons/hicolor/scalable/apps)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A rebuilt package of the same version gets a higher release to be taken as an upgrade.
set(VARNOK_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VARNOK_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stock-count module of the store and warehouse suite")
set(CPACK_PACKAGE_CONTACT "Stock-count module maintainers <varnok@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${VARNOK_PACKAGE_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them; Qt's own dialogs take their Traditional
# Chinese from qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfbclient2, firebird3.0-server-core, fonts-arphic-uming, fonts-liberation2, qt6-translations-l10n")
include(CPack)
