# The Debian package (scripts/package): the installed tree under /usr, with
# its dependencies computed by dpkg-shlibdeps from the linked libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME loktara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Loktara")
set(CPACK_PACKAGE_CONTACT "Loktara developers <loktara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video surveillance client for OrloCenter video servers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows site maps with camera icons coloured by each camera's state, opens\n\
 live and archive video windows (JPEG, H.264, MPEG-4), controls PTZ cameras\n\
 and pops up windows on motion alarms and recognised licence plates.\n\
 Includes orlo-probe, a command-line check of servers, and orlo-sim, a\n\
 simulated video server for trying the program out.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's database drivers are plug-ins, which the library scan does not see:
# the journal's file needs SQLite's, a shared journal PostgreSQL's.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, libqt5sql5-psql, qttranslations5-l10n")
include(CPack)
