# The installed tree, as a package lays it out under its prefix:
#   bin/                      loktara, orlo-probe, orlo-sim
#   lib/loktara/              the stand-in libraries the programs load by name
#                             (the loader looks in ../lib/loktara beside bin/)
#   share/applications/       the menu entry
#   share/icons/hicolor/      the program's icon, scalable and in pixel sizes
#   share/man/man1/           the manual pages
set(LOKTARA_INSTALL_LIBDIR lib/loktara)

install(TARGETS orlo-probe orlo-sim RUNTIME DESTINATION bin)
install(TARGETS OrloDllStandIn OrloAvcDecStandIn LIBRARY DESTINATION ${LOKTARA_INSTALL_LIBDIR})
# Manual pages are installed compressed, as Debian keeps them.
function(loktara_install_man page)
    set(gz ${CMAKE_BINARY_DIR}/packaging/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man
        COMMAND sh -c "gzip -9n -c '${PROJECT_SOURCE_DIR}/packaging/man/${page}' > '${gz}'"
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page}
        COMMENT "Compressing the manual page ${page}" VERBATIM)
    add_custom_target(loktara_man_${page} ALL DEPENDS ${gz})
    install(FILES ${gz} DESTINATION share/man/man1)
endfunction()
loktara_install_man(orlo-probe.1)
loktara_install_man(orlo-sim.1)

if(LOKTARA_GUI)
    install(TARGETS loktara RUNTIME DESTINATION bin)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/loktara.desktop DESTINATION share/applications)
    loktara_install_man(loktara.1)
    install(FILES ${PROJECT_SOURCE_DIR}/icons/src/loktara.svg DESTINATION share/icons/hicolor/scalable/apps)
    # Pixel sizes for menus that do not draw SVG, rendered at build time.
    set(icon_pngs "")
    foreach(size 32 48 64 128 256)
        set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}/loktara.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}
            COMMAND loktara_icon_renderer ${PROJECT_SOURCE_DIR}/icons/src/loktara.svg ${png} ${size}
            DEPENDS loktara_icon_renderer ${PROJECT_SOURCE_DIR}/icons/src/loktara.svg
            COMMENT "Rendering the program's icon at ${size} pixels" VERBATIM)
        list(APPEND icon_pngs ${png})
        install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(loktara_install_icons ALL DEPENDS ${icon_pngs})
endif()
