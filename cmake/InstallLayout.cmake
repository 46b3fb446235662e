# The install folders, as configured (GNUInstallDirs: CMAKE_INSTALL_BINDIR,
# CMAKE_INSTALL_DATADIR; distributions put games in games/ and share/games/):
#   HOARDLIN_SHARE           the installation folder, <datadir>/hoardlin
#   HOARDLIN_SHARE_FROM_BIN  the way there from the program's own folder,
#                            which the program follows to find it
include(GNUInstallDirs)
set(HOARDLIN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(HOARDLIN_SHARE ${CMAKE_INSTALL_DATADIR}/hoardlin)
file(RELATIVE_PATH HOARDLIN_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/hoardlin)

# Gives a target the header "platform/InstallLayout.h" with that way.
function(hoardlin_install_layout_header target)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  configure_file(${HOARDLIN_ROOT}/cmake/InstallLayout.h.in ${folder}/platform/InstallLayout.h @ONLY)
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

# Everything an install puts around the program: what it reads (box art,
# sounds, music, pictures) in the installation folder, a menu entry and its
# icon where desktops look for them (under the data root, also when the
# program's own data goes to share/games).
function(hoardlin_install_files)
  install(DIRECTORY ${HOARDLIN_ROOT}/assets/ DESTINATION ${HOARDLIN_SHARE})
  # The folders a user fills with music tracks and the player's pictures.
  install(DIRECTORY DESTINATION ${HOARDLIN_SHARE}/8-Bit-Music)
  install(DIRECTORY DESTINATION ${HOARDLIN_SHARE}/Images)
  install(FILES ${HOARDLIN_ROOT}/packaging/hoardlin.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${HOARDLIN_ROOT}/packaging/hoardlin.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endfunction()
