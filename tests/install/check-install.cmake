# Installs and checks the layout: the program alone in its folder, its assets
# in <datadir>/hoardlin; the menu entry, the icons, the AppStream file, the
# manual page and the copyright under share/.
#
# The built program, installed as the build was configured (bin/, share/):
#   cmake -DBUILD_DIR=<build> -DPREFIX=<a folder of the test's own, emptied first> -DSOURCE_DIR=<source>
#         -DAPPSTREAM_ID=<id> -P check-install.cmake
#
# Configured as distributions configure games (games/, share/games/), staged
# through DESTDIR as packages are: a small program with the program's own
# folder lookup and install rules (tests/install/probe), built alone as
# `bash scripts/run.sh` builds the program alone, which then runs from where
# it was installed and must find its installation folder:
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<folder> -DGENERATOR=<generator>
#         -DCXX=<compiler> -DQT_DIR=<Qt6_DIR> -DAPPSTREAM_ID=<id> -P check-install.cmake

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}")
  endif()
endfunction()

# root: the installed tree; bindir, datadir: the install folders under it.
function(check_layout root bindir datadir program)
  file(GLOB in_bin RELATIVE ${root}/${bindir} ${root}/${bindir}/*)
  if(NOT in_bin STREQUAL program)
    message(FATAL_ERROR "${bindir}/ should hold the program alone, holds: ${in_bin}")
  endif()
  foreach(path
      ${datadir}/hoardlin/button.wav
      ${datadir}/hoardlin/Box-Art/NES/no.png
      ${datadir}/hoardlin/Box-Art/Amiibo/amiibo.jpg
      ${datadir}/hoardlin/8-Bit-Music
      ${datadir}/hoardlin/Images
      share/applications/hoardlin.desktop
      share/icons/hicolor/scalable/apps/hoardlin.svg
      share/icons/hicolor/48x48/apps/hoardlin.png
      share/metainfo/${APPSTREAM_ID}.metainfo.xml
      share/man/man1/hoardlin.1.gz
      share/doc/hoardlin/copyright
      share/doc/hoardlin/changelog.gz)
    if(NOT EXISTS ${root}/${path})
      message(FATAL_ERROR "missing after install: ${path}")
    endif()
  endforeach()

  file(READ ${root}/share/applications/hoardlin.desktop entry)
  foreach(line "Exec=hoardlin" "Icon=hoardlin" "Type=Application")
    string(FIND "${entry}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "menu entry lacks ${line}")
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/KeepManifest.cmake)

if(DEFINED BUILD_DIR)
  file(REMOVE_RECURSE ${PREFIX})
  # Installed into a home named hoardlin (a ~/.local install) and into a
  # clone named hoardlin (as this test installs into its own build tree),
  # each with the empty folders such a place has.
  foreach(place home clone)
    if(place STREQUAL "home")
      set(around ${PREFIX}/home/hoardlin)
      set(prefix ${around}/.local)
      set(folders Music Templates Videos Public Desktop .local/share/applications)
    else()
      set(around ${PREFIX}/clone/hoardlin)
      set(prefix ${around}/build/test-install)
      set(folders .git/refs/tags .git/objects/info .git/branches build/test-home/tst_windows/data)
    endif()
    list(TRANSFORM folders PREPEND ${around}/)
    file(MAKE_DIRECTORY ${folders})
    file(GLOB_RECURSE before LIST_DIRECTORIES true ${around}/*)

    set_users_manifest_aside(${BUILD_DIR})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                    RESULT_VARIABLE installed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    give_users_manifest_back(${BUILD_DIR} ${prefix}.manifest)
    if(NOT installed EQUAL 0)
      message(FATAL_ERROR "cmake --install failed (${installed}):\n${out}")
    endif()
    check_layout(${prefix} bin share hoardlin)

    # Undone by the script: nothing of the program's is left, but a picture
    # of the user's own stays where it was put, and every folder that was
    # there before the install stays.
    file(WRITE ${prefix}/share/hoardlin/Box-Art/N64/mine.png "mine")
    run("scripts/uninstall.sh" bash ${SOURCE_DIR}/scripts/uninstall.sh ${prefix}.manifest)
    file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${prefix} ${prefix}/*)
    list(FILTER left INCLUDE REGEX "hoardlin")
    if(NOT left STREQUAL "share/hoardlin;share/hoardlin/Box-Art;share/hoardlin/Box-Art/N64;share/hoardlin/Box-Art/N64/mine.png")
      message(FATAL_ERROR "left in ${place} after scripts/uninstall.sh: ${left}")
    endif()
    foreach(folder ${before})
      if(NOT IS_DIRECTORY ${folder})
        message(FATAL_ERROR "scripts/uninstall.sh took away ${folder}, which the install did not make")
      endif()
    endforeach()
  endforeach()
else()
  set(build ${WORK_DIR}/build)
  set(stage ${WORK_DIR}/stage)
  file(REMOVE_RECURSE ${WORK_DIR})
  run("configuring the probe" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/probe -B ${build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DQt6_DIR=${QT_DIR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games)
  run("building the probe" ${CMAKE_COMMAND} --build ${build} --target installprobe)
  set(ENV{DESTDIR} ${stage})
  run("installing the probe" ${CMAKE_COMMAND} --install ${build})
  check_layout(${stage}/usr games share/games installprobe)

  execute_process(COMMAND ${stage}/usr/games/installprobe RESULT_VARIABLE result OUTPUT_VARIABLE found
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT found STREQUAL "${stage}/usr/share/games/hoardlin")
    message(FATAL_ERROR "the installed program finds \"${found}\" (${result}), "
                        "not ${stage}/usr/share/games/hoardlin")
  endif()
endif()
