# Installing Kestrel (cmake --install) and its Debian package (cpack -G DEB
# in a build of the portable preset): the two programs on PATH, a man page
# for each and the documentation.
include(GNUInstallDirs)

install(TARGETS kestrel kestrel-dev RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# man looks for compressed pages, as Debian ships them.
foreach(page kestrel.1 kestrel-dev.1)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/man/${page} > ${compressed}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrel)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game runner and developer tool for games made beforehand")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrel plays a game whose data is appended to its own executable, through SDL2 and "
    "OpenGL. kestrel-dev makes such games from a project folder, plays them and takes them apart.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What the programs link: the C and C++ runtime.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What SDL and epoxy load when a game starts: OpenGL or EGL with a driver,
# and X11 (Wayland and the sound servers are used where the desktop has them).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri, libx11-6")
# Loaded when a game first uses them; a game goes on without each.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libasound2 | libpulse0, libgtk-3-0, libavformat59, libavcodec59, libavutil57, libswscale6, \
libswresample4, libenet7, libfluidsynth3, timgm6mb-soundfont, fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libwebkit2gtk-4.1-0, xdg-utils")
include(CPack)
