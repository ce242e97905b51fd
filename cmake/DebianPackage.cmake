# The Debian package: `cpack -G DEB` in the build folder makes
# ondavel_<version>_<architecture>.deb from what `cmake --install` installs,
# under /usr. Its dependencies are the shared libraries the program links
# (dpkg-shlibdeps reads them from the binary) and what it loads by name:
# FluidSynth (opened with the synthesizer, after the window shows), the
# General MIDI SoundFont, a Qt platform plugin to show its window, and the
# fonts its windows ask for.
set(ONDAVEL_MAINTAINER "Plunvex <ondavel@plunvex.invalid>"
  CACHE STRING "The Debian package's maintainer, as 'Name <address>'")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondavel)
set(CPACK_PACKAGE_VENDOR Plunvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "piano on your desktop that writes down and records what you play")
set(CPACK_PACKAGE_DESCRIPTION "Ondavel shows a borderless window with a piano keyboard of 41 keys. A key
pressed with the mouse sounds until it is let go, through a built-in
General MIDI synthesizer (FluidSynth) or any MIDI port of the system.

Every key played is written down as a note symbol in the Note View, which
plays the tune back at three tempos and saves it to and opens it from note
files (*.nte). The Record Control records the computer's sound into a wave
file and plays it back. Captions come in Indonesian or English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ONDAVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  libfluidsynth3 fluid-soundfont-gm
  qt6-qpa-plugins
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-routed-gothic
  fonts-roboto-slab fonts-urw-base35 fonts-comic-neue)
# PulseAudio or PipeWire serve the synthesizer and the recorder best; ALSA
# and JACK serve without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")

include(CPack)
