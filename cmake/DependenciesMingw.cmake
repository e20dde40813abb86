# The libraries of the Windows cross build (mingw-w64), under the same target
# names as the Linux build, so every CMakeLists below is shared:
# - zlib from Debian's libz-mingw-w64-dev (the mingw sysroot);
# - OpenSSL, curl (Schannel), zstd, libdeflate, simdjson, GLFW, Dear ImGui,
#   stb and cpp-httplib from the prefixes scripts/mingw-libs builds from
#   Debian's source packages (found through the toolchain's root paths and
#   pkg-config folders);
# - fmt, spdlog and CLI11 header-only from the host's Debian headers: they are
#   architecture-independent C++, and only their own folders are put on the
#   include path (through links), never the host's /usr/include itself;
# - GoogleTest built from Debian's /usr/src/googletest with the cross compiler.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

set(_zu_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_zu_host_headers})
foreach(_zu_dir fmt spdlog CLI)
  if(NOT IS_DIRECTORY /usr/include/${_zu_dir})
    message(FATAL_ERROR "/usr/include/${_zu_dir} not found: run scripts/bootstrap")
  endif()
  if(NOT EXISTS ${_zu_host_headers}/${_zu_dir})
    file(CREATE_LINK /usr/include/${_zu_dir} ${_zu_host_headers}/${_zu_dir} SYMBOLIC)
  endif()
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_zu_host_headers}
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_zu_host_headers}
  INTERFACE_COMPILE_DEFINITIONS SPDLOG_FMT_EXTERNAL
  INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_zu_host_headers})

set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL 3 REQUIRED)
# A static libcrypto needs these system libraries (sockets, the certificate
# store, the random source).
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 advapi32 user32)

find_package(CURL CONFIG REQUIRED)

find_path(ZU_SIMDJSON_INCLUDE_DIR simdjson.h REQUIRED)
find_library(ZU_SIMDJSON_LIBRARY NAMES libsimdjson.a simdjson REQUIRED)
add_library(simdjson::simdjson STATIC IMPORTED)
set_target_properties(simdjson::simdjson PROPERTIES
  IMPORTED_LOCATION ${ZU_SIMDJSON_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ZU_SIMDJSON_INCLUDE_DIR})

pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

include(cmake/Blake3.cmake)

# The launcher's window. GLFW's exported static target does not name the
# system library it needs.
find_package(OpenGL QUIET)
find_package(glfw3 3.3 QUIET)
if(TARGET glfw)
  set_property(TARGET glfw APPEND PROPERTY INTERFACE_LINK_LIBRARIES gdi32)
endif()

# The HTTPS server of the tests and `zupatch serve`: the whole library in one
# header, with this OpenSSL.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
set_property(TARGET PkgConfig::HTTPLIB APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenSSL::SSL OpenSSL::Crypto ws2_32)

if(ZU_BUILD_TESTS)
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
endif()
