# Makes the Debian package from a build tree with CPack, into a folder of its
# own, and checks it: its control fields, the files a Debian user looks for,
# and that the menu entry and the AppStream file in it pass their validators.
#
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<folder> -DSOURCE_DIR=<source>
#         -DVERSION=<project version> -DAPPSTREAM_ID=<id>
#         -DX11_PLUGIN=<Qt's X11 platform plugin> -DWAYLAND_PLUGIN=<Qt's Wayland platform plugin>
#         -DMEDIA_PLUGINS=<Qt's folder of media back ends>
#         -P check-package.cmake

cmake_minimum_required(VERSION 3.21)

function(run what out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}\n${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(expect what actual wanted)
  if(NOT actual STREQUAL wanted)
    message(FATAL_ERROR "${what} is \"${actual}\", not \"${wanted}\"")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
include(${SOURCE_DIR}/tests/install/KeepManifest.cmake)
set_users_manifest_aside(${BUILD_DIR})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE packed OUTPUT_VARIABLE out ERROR_VARIABLE out)
give_users_manifest_back(${BUILD_DIR} "")
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cpack failed (${packed}):\n${out}")
endif()
run("dpkg --print-architecture" arch dpkg --print-architecture)
set(deb ${WORK_DIR}/hoardlin_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/*.deb)
  message(FATAL_ERROR "no ${deb}; made: ${made}")
endif()

# The fields.
foreach(field Package Version Architecture)
  run("dpkg-deb -f ${field}" ${field} dpkg-deb -f ${deb} ${field})
endforeach()
expect(Package "${Package}" hoardlin)
expect(Version "${Version}" ${VERSION})
expect(Architecture "${Architecture}" ${arch})

# Depends names the package of each Qt library the program links, under the
# name its release gives it (Debian 13's libqt6core6t64 is Debian 12's
# libqt6core6), and the packages of the plugins the program loads without
# linking them: the X11 platform plugin and the media back end it plays
# through (GStreamer where the build's Qt has it, as the program chooses; else
# Qt's own, Debian 13's FFmpeg).
run("dpkg-deb -f Depends" depends dpkg-deb -f ${deb} Depends)
string(REGEX REPLACE " *\\([^)]*\\)" "" names "${depends}")
string(REGEX REPLACE " *[,|] *" ";" names "${names}")
set(root ${WORK_DIR}/root)
run("dpkg-deb -x" ignored dpkg-deb -x ${deb} ${root})
set(program ${root}/usr/bin/hoardlin)
run("objdump -p" headers objdump -p ${program})
string(REGEX MATCHALL "NEEDED +libQt6[^\n]*" qt_libraries "${headers}")
run("ldd" resolved ldd ${program})
set(owned)
foreach(needed ${qt_libraries})
  string(REGEX REPLACE "NEEDED +" "" library "${needed}")
  string(REGEX MATCH "${library} => ([^ ]+)" ignored "${resolved}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "ldd does not find ${library}:\n${resolved}")
  endif()
  file(REAL_PATH ${CMAKE_MATCH_1} real)
  list(APPEND owned ${real})
endforeach()
if(NOT owned)
  message(FATAL_ERROR "the program links no Qt library:\n${headers}")
endif()
set(gstreamer ${MEDIA_PLUGINS}/libgstreamermediaplugin.so)
if(EXISTS ${gstreamer})
  set(media ${gstreamer})
else()
  file(GLOB media ${MEDIA_PLUGINS}/*.so)
  if(NOT media)
    message(FATAL_ERROR "no media back end in ${MEDIA_PLUGINS}")
  endif()
endif()
set(wanted)
foreach(path ${owned} ${X11_PLUGIN} ${media})
  run("dpkg-query -S ${path}" owner dpkg-query -S ${path})
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  list(APPEND wanted ${owner})
endforeach()
# And what dpkg-shlibdeps cannot see, named by hand in cmake/Package.cmake:
# the faces the program asks for and, where it plays through GStreamer, the
# GStreamer plugins; where it does not, those plugins would be packages that
# nothing uses.
list(APPEND wanted fonts-dejavu-core fonts-dejavu-extra)
set(gstreamer_plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
if(EXISTS ${gstreamer})
  list(APPEND wanted ${gstreamer_plugins})
else()
  foreach(name ${gstreamer_plugins})
    if(name IN_LIST names)
      message(FATAL_ERROR "Depends names ${name}, which the program does not use here: ${depends}")
    endif()
  endforeach()
endif()
foreach(name ${wanted})
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "Depends does not name ${name}: ${depends}")
  endif()
endforeach()

# Recommends brings Qt's Wayland platform plugin, for a session with no X
# server: the package this machine's plugin comes in, under the name the
# package gives.
run("dpkg-deb -f Recommends" recommends dpkg-deb -f ${deb} Recommends)
string(REGEX REPLACE " *\\([^)]*\\)" "" recommended "${recommends}")
string(REGEX REPLACE " *[,|] *" ";" recommended "${recommended}")
if(NOT "qt6-wayland" IN_LIST recommended)
  message(FATAL_ERROR "Recommends does not name qt6-wayland: \"${recommends}\"")
endif()
if(EXISTS ${WAYLAND_PLUGIN})
  run("dpkg-query -S ${WAYLAND_PLUGIN}" owner dpkg-query -S ${WAYLAND_PLUGIN})
  string(REGEX REPLACE "[:,].*" "" owner "${owner}")
  if(NOT owner IN_LIST recommended)
    message(FATAL_ERROR "Recommends does not name ${owner}, which holds ${WAYLAND_PLUGIN}: \"${recommends}\"")
  endif()
endif()

# The files, where Debian puts them.
run("dpkg-deb -c" listing dpkg-deb -c ${deb})
foreach(path
    usr/bin/hoardlin
    usr/share/hoardlin/button.wav
    usr/share/hoardlin/Box-Art/NES/no.png
    usr/share/hoardlin/Box-Art/Amiibo/amiibo.jpg
    usr/share/hoardlin/8-Bit-Music/
    usr/share/hoardlin/Images/
    usr/share/applications/hoardlin.desktop
    usr/share/icons/hicolor/scalable/apps/hoardlin.svg
    usr/share/icons/hicolor/16x16/apps/hoardlin.png
    usr/share/icons/hicolor/32x32/apps/hoardlin.png
    usr/share/icons/hicolor/48x48/apps/hoardlin.png
    usr/share/icons/hicolor/128x128/apps/hoardlin.png
    usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml
    usr/share/man/man1/hoardlin.1.gz
    usr/share/doc/hoardlin/copyright
    usr/share/doc/hoardlin/changelog.gz)
  string(FIND "${listing}\n" " ./${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks /${path}:\n${listing}")
  endif()
endforeach()

# Modes as Debian wants them, whatever the umask the package was made under.
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
foreach(entry ${entries})
  if(NOT entry MATCHES "^(drwxr-xr-x|-rw-r--r--) root/root " AND NOT entry MATCHES "^-rwxr-xr-x root/root .* ./usr/bin/hoardlin$")
    message(FATAL_ERROR "wrong mode or owner: ${entry}")
  endif()
endforeach()

# The menu entry and the AppStream file as they are in the package.
run("desktop-file-validate" said desktop-file-validate ${root}/usr/share/applications/hoardlin.desktop)
if(NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate:\n${said}")
endif()
run("appstreamcli validate" ignored appstreamcli validate --no-net ${root}/usr/share/metainfo/${APPSTREAM_ID}.metainfo.xml)

# A new version has its entry in the changelog and its release in the
# AppStream file.
file(STRINGS ${SOURCE_DIR}/packaging/changelog top LIMIT_COUNT 1)
string(REGEX MATCH "^hoardlin \\(([^)]*)\\)" ignored "${top}")
expect("the changelog's latest version" "${CMAKE_MATCH_1}" ${VERSION})
file(READ ${SOURCE_DIR}/packaging/${APPSTREAM_ID}.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" ignored "${metainfo}")
expect("the AppStream file's latest release" "${CMAKE_MATCH_1}" ${VERSION})
