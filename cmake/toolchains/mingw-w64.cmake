# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX
# thread model, needed for std::thread) and a fully static runtime, so the
# executables run under wine or on Windows without any DLL beside them.
# Programs built here run through wine (CMAKE_CROSSCOMPILING_EMULATOR), which
# is how ctest and gtest_discover_tests start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZU_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${ZU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_TRIPLE}-windres)

# Libraries and headers come only from the mingw sysroot, never from the
# host's /usr; programs (the compilers, wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The sysroot holds zlib both as an import library and as an archive.
set(ZLIB_USE_STATIC_LIBS ON)

# scripts/wine-run keeps a private wine prefix inside the build folder.
# Not for the libraries scripts/mingw-libs builds (ZU_MINGW_LIBS_BUILD): their
# configure checks need no wine.
find_program(ZU_WINE NAMES wine)
if(ZU_WINE AND NOT ZU_MINGW_LIBS_BUILD)
  get_filename_component(_zu_wine_run "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run" ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${_zu_wine_run};${CMAKE_BINARY_DIR}/wineprefix")
endif()
