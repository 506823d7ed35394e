# Qt and the codec libraries. A missing one stops configuration with the package to install.
find_package(Qt6 6.2 COMPONENTS Core Gui Widgets Network DBus Test)
if(NOT Qt6_FOUND)
    message(FATAL_ERROR "Qt 6 not found: install the Debian package qt6-base-dev (scripts/setup does).")
endif()

find_package(PkgConfig REQUIRED)

macro(wendrake_require_pkg target module package)
    pkg_check_modules(${target} IMPORTED_TARGET ${module})
    if(NOT ${target}_FOUND)
        message(FATAL_ERROR "${module} not found: install the Debian package ${package} (scripts/setup does).")
    endif()
endmacro()

wendrake_require_pkg(MPG123 libmpg123 libmpg123-dev)
wendrake_require_pkg(SNDFILE sndfile libsndfile1-dev)
wendrake_require_pkg(SDL2 sdl2 libsdl2-dev)
wendrake_require_pkg(TAGLIB taglib libtag1-dev)
# Every stream of a chained Ogg file, which libsndfile reads only the first of.
wendrake_require_pkg(VORBISFILE vorbisfile libvorbis-dev)
wendrake_require_pkg(OPUSFILE opusfile libopusfile-dev)
# Opus and Ogg Vorbis output.
wendrake_require_pkg(OPUSENC libopusenc libopusenc-dev)
wendrake_require_pkg(VORBISENC vorbisenc libvorbis-dev)
wendrake_require_pkg(VORBIS vorbis libvorbis-dev)
wendrake_require_pkg(OGG ogg libogg-dev)
# Album images split by their CUE sheets.
wendrake_require_pkg(CUE libcue libcue-dev)
# FLAC of every depth from 4 to 32 bits (libsndfile reads 8, 16 and 24 only), its MD5, and the
# Vorbis comments of files TagLib refuses.
wendrake_require_pkg(FLAC flac libflac-dev)
# EBU R128 loudness: the reference our ReplayGain meters are tested against.
wendrake_require_pkg(EBUR128 libebur128 libebur128-dev)
# Measuring what a compressed ID3v2 frame inflates to before TagLib inflates it (TagLib links
# zlib already).
wendrake_require_pkg(ZLIB zlib zlib1g-dev)

# libmp3lame ships no pkg-config file.
find_path(LAME_INCLUDE_DIR lame/lame.h)
find_library(LAME_LIBRARY mp3lame)
if(NOT LAME_INCLUDE_DIR OR NOT LAME_LIBRARY)
    message(FATAL_ERROR "libmp3lame not found: install the Debian package libmp3lame-dev (scripts/setup does).")
endif()
add_library(Lame::mp3lame UNKNOWN IMPORTED)
set_target_properties(Lame::mp3lame PROPERTIES
    IMPORTED_LOCATION ${LAME_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${LAME_INCLUDE_DIR})
