# The install folders, as configured (GNUInstallDirs: CMAKE_INSTALL_BINDIR,
# CMAKE_INSTALL_DATADIR; distributions put games in games/ and share/games/):
#   HOARDLIN_SHARE           the installation folder, <datadir>/hoardlin
#   HOARDLIN_SHARE_FROM_BIN  the way there from the program's own folder,
#                            which the program follows to find it
#   HOARDLIN_APPSTREAM_ID    the program's id for software centres, which
#                            names its AppStream file in packaging/
include(GNUInstallDirs)
set(HOARDLIN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(HOARDLIN_SHARE ${CMAKE_INSTALL_DATADIR}/hoardlin)
file(RELATIVE_PATH HOARDLIN_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/hoardlin)
set(HOARDLIN_APPSTREAM_ID example.quillfen.hoardlin)

# The folders an install makes are 0755 whatever the umask, as a package
# must carry them (files get 0644, the program 0755, from the install rules).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Gives a target the header "platform/InstallLayout.h" with that way.
function(hoardlin_install_layout_header target)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  configure_file(${HOARDLIN_ROOT}/cmake/InstallLayout.h.in ${folder}/platform/InstallLayout.h @ONLY)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# The program and everything an install puts around it: what it reads (box art,
# sounds, music, pictures) in the installation folder; where desktops,
# software centres and man look for them (under the data root, also when the
# program's own data goes to share/games), a menu entry, its icons, the
# AppStream entry and the manual page; the copyright and the changelog in
# share/doc/hoardlin/. The manual page and the changelog go compressed, as
# Debian keeps them (gzip -n: no name or time in them), built with the
# program, so that an install after building the program alone finds them.
function(hoardlin_install_files program)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${HOARDLIN_ROOT}/assets/ DESTINATION ${HOARDLIN_SHARE})
  # The folders a user fills with music tracks and the player's pictures.
  install(DIRECTORY DESTINATION ${HOARDLIN_SHARE}/8-Bit-Music)
  install(DIRECTORY DESTINATION ${HOARDLIN_SHARE}/Images)

  set(packaging ${HOARDLIN_ROOT}/packaging)
  install(FILES ${packaging}/hoardlin.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${packaging}/hoardlin.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 128)
    install(FILES ${packaging}/hoardlin-${size}.png RENAME hoardlin.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${packaging}/${HOARDLIN_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  add_custom_command(OUTPUT ${compressed}/hoardlin.1.gz ${compressed}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/hoardlin.1 ${packaging}/changelog ${compressed}
    COMMAND gzip -9nf ${compressed}/hoardlin.1 ${compressed}/changelog
    DEPENDS ${packaging}/hoardlin.1 ${packaging}/changelog
    VERBATIM)
  add_custom_target(hoardlin_compressed_docs ALL DEPENDS ${compressed}/hoardlin.1.gz ${compressed}/changelog.gz)
  add_dependencies(${program} hoardlin_compressed_docs)
  install(FILES ${compressed}/hoardlin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${packaging}/copyright ${compressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/hoardlin)
endfunction()
