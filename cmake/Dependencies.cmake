# Every third-party library comes from the system (Debian packages on Linux,
# vcpkg on Windows). Nothing is vendored. The mingw cross build has its own
# list under the same target names.
if(ZU_WINDOWS_FULL)
  include(cmake/DependenciesMingw.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(simdjson REQUIRED)
find_package(CLI11 REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)

include(cmake/Blake3.cmake)

if(ZU_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # The in-process HTTPS test server. Debian builds cpp-httplib as a shared
  # library with OpenSSL support; its pkg-config file carries the defines.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
else()
  # zupatch serve uses it too; without it the tool is built without serve.
  pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
endif()
if(ZU_BUILD_BENCH)
  find_package(benchmark QUIET)
endif()
