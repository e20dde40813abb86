# The Windows cross build (preset windows-cross): the plain mingw-w64
# toolchain plus the static libraries scripts/mingw-libs builds from Debian's
# sources, one prefix per library under $ZU_MINGW_LIBS/current (default
# /var/cache/zu-mingw). Libraries and headers come only from the mingw sysroot
# and those prefixes, never from the host's /usr.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

set(ZU_MINGW_LIBS "$ENV{ZU_MINGW_LIBS}")
if(NOT ZU_MINGW_LIBS)
  set(ZU_MINGW_LIBS /var/cache/zu-mingw)
endif()
set(_zu_pkg_config_dirs "")
file(GLOB _zu_mingw_prefixes LIST_DIRECTORIES true "${ZU_MINGW_LIBS}/current/*")
foreach(_zu_prefix IN LISTS _zu_mingw_prefixes)
  # The real folder: a path found below it must start with a root path.
  file(REAL_PATH "${_zu_prefix}" _zu_prefix)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_zu_prefix}")
  list(APPEND _zu_pkg_config_dirs "${_zu_prefix}/lib/pkgconfig")
endforeach()
# pkg-config answers only from those prefixes, never with the host's files.
list(JOIN _zu_pkg_config_dirs ":" _zu_pkg_config_path)
set(ENV{PKG_CONFIG_LIBDIR} "${_zu_pkg_config_path}")
set(ENV{PKG_CONFIG_PATH} "")
