# The Debian package, made by CPack's DEB generator from the install rules
# (`bash scripts/package.sh`): hoardlin_<version>_<arch>.deb, installing
# under /usr. The version is the project's, which the splash shows.
#
# Depends: the shared libraries the program links, as dpkg-shlibdeps finds
# them under the names of the release it is built on (Qt's X11 platform
# plugin and its JPEG and GIF readers come with libqt6gui6, its media back
# ends with libqt6multimedia6), and what the program loads without linking
# it: the faces it asks for (DejaVu Sans in fonts-dejavu-core, DejaVu Sans
# Condensed in fonts-dejavu-extra) and, where the build's Qt has its
# GStreamer media back end, which the program then plays through (Debian 12),
# the GStreamer plugins that play the music (-base: without it no player can
# be made; -good: MP3 and WAV, and the PulseAudio output). Debian 13's Qt
# plays through FFmpeg, which comes with libqt6multimedia6.
#
# Recommends: Qt's Wayland platform plugin (qt6-wayland, the same name on
# both releases), without which a Wayland session with no X server cannot
# show the windows; apt installs it with the program unless told to leave
# recommended packages out.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hoardlin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a record of the games and amiibo figures you own")
set(CPACK_PACKAGE_DESCRIPTION [[
Dediredo Hoardlin keeps a record of the games and amiibo figures you own:
fourteen platforms in two windows (home consoles and handhelds), each with a
catalogue to pick from, a condition to tick and a note.

Each platform has one plain-text list, kept sorted and shown with coloured
condition words. A list can be edited by hand, backed up, restored, printed
and exported. The lists are Windows-1252 text files with CR LF line ends, so
they can be moved to and from the Windows program of the same name.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillfen <quillfen@quillfen.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(depends fonts-dejavu-core fonts-dejavu-extra)
if(EXISTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/multimedia/libgstreamermediaplugin.so)
  list(PREPEND depends gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
