# The Windows cross build (ZU_CROSS_MINIMAL): the platform layer, every core
# module whose libraries exist for the cross compiler, and the Windows tests,
# which run under wine. Debian ships zlib for mingw-w64 and BLAKE3 as C and
# assembly sources; the other libraries of the native build are looked for in
# the cross sysroot and, where missing, the core sources that include them
# (directly or through a core header) are left out of this build.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
include(cmake/Blake3.cmake)

# fmt: a cross package when one exists, else header-only from the host's
# headers. They are architecture-independent C++; only the fmt folder is put
# on the include path (through a link), never the host's /usr/include itself.
find_package(fmt CONFIG QUIET)
if(NOT TARGET fmt::fmt)
  find_path(ZU_HOST_FMT_INCLUDE_DIR fmt/format.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(ZU_HOST_FMT_INCLUDE_DIR)
    set(_zu_fmt_dir ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${_zu_fmt_dir})
    if(NOT EXISTS ${_zu_fmt_dir}/fmt)
      file(CREATE_LINK ${ZU_HOST_FMT_INCLUDE_DIR}/fmt ${_zu_fmt_dir}/fmt SYMBOLIC)
    endif()
    add_library(fmt::fmt INTERFACE IMPORTED)
    set_target_properties(fmt::fmt PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES ${_zu_fmt_dir}
      INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
  endif()
endif()

# Each library of the native build: whether the cross sysroot has it, the
# include pattern of its headers, and the targets to link when present.
set(ZU_CROSS_FOUND_TARGETS "")
set(ZU_CROSS_MISSING "")
set(ZU_CROSS_MISSING_INCLUDES "")
macro(_zu_cross_library name include_regex)
  if(${ARGN})
    list(APPEND ZU_CROSS_FOUND_TARGETS ${_zu_targets})
  else()
    list(APPEND ZU_CROSS_MISSING ${name})
    list(APPEND ZU_CROSS_MISSING_INCLUDES "${include_regex}")
  endif()
endmacro()

set(_zu_targets fmt::fmt)
_zu_cross_library(fmt "^fmt/" TARGET fmt::fmt)
find_package(spdlog CONFIG QUIET)
set(_zu_targets spdlog::spdlog)
_zu_cross_library(spdlog "^spdlog/" TARGET spdlog::spdlog)
find_package(simdjson CONFIG QUIET)
set(_zu_targets simdjson::simdjson)
_zu_cross_library(simdjson "^simdjson" TARGET simdjson::simdjson)
find_package(OpenSSL 3 QUIET)
set(_zu_targets OpenSSL::SSL OpenSSL::Crypto)
_zu_cross_library(OpenSSL "^openssl/" TARGET OpenSSL::Crypto)
find_package(CURL QUIET)
set(_zu_targets CURL::libcurl)
_zu_cross_library(curl "^curl/" TARGET CURL::libcurl)
find_package(zstd CONFIG QUIET)
set(_zu_targets zstd::libzstd_static)
_zu_cross_library(zstd "^zstd" TARGET zstd::libzstd_static)
find_package(CLI11 CONFIG QUIET)
set(_zu_targets CLI11::CLI11)
_zu_cross_library(CLI11 "^CLI/" TARGET CLI11::CLI11)
# libdeflate only from the cross sysroot (pkg-config would answer for the host).
find_path(ZU_CROSS_LIBDEFLATE_INCLUDE libdeflate.h)
find_library(ZU_CROSS_LIBDEFLATE_LIBRARY deflate)
if(ZU_CROSS_LIBDEFLATE_INCLUDE AND ZU_CROSS_LIBDEFLATE_LIBRARY)
  add_library(zu_cross_libdeflate UNKNOWN IMPORTED)
  set_target_properties(zu_cross_libdeflate PROPERTIES
    IMPORTED_LOCATION ${ZU_CROSS_LIBDEFLATE_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZU_CROSS_LIBDEFLATE_INCLUDE})
endif()
set(_zu_targets zu_cross_libdeflate)
_zu_cross_library(libdeflate "^libdeflate" TARGET zu_cross_libdeflate)
# Never part of the core, listed so a stray include is caught here too.
list(APPEND ZU_CROSS_MISSING_INCLUDES "^GLFW/" "^imgui" "^stb_" "^httplib")

# The core sources that can be built: a file is out when it includes a missing
# library's header, or a core header that (transitively) does.
function(zu_cross_portable_sources out core_dir)
  list(JOIN ZU_CROSS_MISSING_INCLUDES "|" blocked)
  file(GLOB_RECURSE headers ${core_dir}/include/*.h ${core_dir}/src/*.h)
  set(tainted "")
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(h IN LISTS headers)
      if(NOT h IN_LIST tainted)
        _zu_cross_needs_missing(${h} ${core_dir} "${blocked}" "${tainted}" needs)
        if(needs)
          list(APPEND tainted ${h})
          set(changed TRUE)
        endif()
      endif()
    endforeach()
  endwhile()
  set(kept "")
  set(skipped "")
  foreach(src IN LISTS ARGN)
    _zu_cross_needs_missing(${src} ${core_dir} "${blocked}" "${tainted}" needs)
    if(needs)
      file(RELATIVE_PATH rel ${core_dir}/src ${src})
      list(APPEND skipped ${rel})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  list(JOIN skipped ", " skipped_text)
  list(JOIN ZU_CROSS_MISSING ", " missing_text)
  message(STATUS "Cross build: no ${missing_text} for this compiler; core sources left out: ${skipped_text}")
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

function(_zu_cross_needs_missing file core_dir blocked tainted out)
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" inc "${line}")
    if(inc MATCHES "${blocked}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    foreach(root ${core_dir}/include ${core_dir}/src ${dir})
      if("${root}/${inc}" IN_LIST tainted)
        set(${out} TRUE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

add_subdirectory(libs/zu-platform)

set(_zu_core ${CMAKE_SOURCE_DIR}/libs/zu-patch-core)
file(GLOB_RECURSE _zu_core_all CONFIGURE_DEPENDS ${_zu_core}/src/*.cpp ${_zu_core}/src/*.c)
zu_cross_portable_sources(_zu_core_sources ${_zu_core} ${_zu_core_all})
add_library(zu_patch_core STATIC ${_zu_core_sources})
add_library(zu::core ALIAS zu_patch_core)
target_include_directories(zu_patch_core
  PUBLIC ${_zu_core}/include
  PRIVATE ${_zu_core}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(zu_patch_core PUBLIC zu::platform ${ZU_CROSS_FOUND_TARGETS} PRIVATE zu_blake3 ZLIB::ZLIB)
zu_set_warnings(zu_patch_core)

include(cmake/WindowsResource.cmake)

if(ZU_BUILD_TESTS)
  # GoogleTest from Debian's sources, built with the cross compiler.
  set(ZU_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${ZU_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(_zu_gtest gtest gtest_main gmock)
    if(NOT TARGET GTest::${_zu_gtest})
      add_library(GTest::${_zu_gtest} ALIAS ${_zu_gtest})
    endif()
    # Test code is compiled without optimisation: it builds much faster.
    target_compile_options(${_zu_gtest} PRIVATE -O0)
  endforeach()
  enable_testing()
  add_subdirectory(tests/windows)
endif()
