# Windows resources of the shipped programs: version information, an
# application manifest and, where a PNG icon is given and present, the icon.
#
# The icon is an .ico file made at build time from the PNG by
# tools/windows_art, in every size Windows asks for from 16 to 256 px, so
# that the title bar, the taskbar and the file manager each get an image drawn
# for their size rather than one scaled by Windows. Its icon group is named
# GLFW_ICON, the icon GLFW gives its window class; being the first icon group,
# it is also the one the file manager shows for the executable. A missing PNG
# leaves the program without an icon (and says so); the rest is unchanged.

set(ZU_WINDOWS_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(ZU_WINDOWS_COMPANY "${ZUPATCHER_SERVER_NAME}" CACHE STRING "Company name in the Windows version information")

# Sets `out` to the command that runs zu_windows_art and `target_out` to the
# target that builds it. A native build has the tool as a target; a cross
# build compiles it once for this machine with the host's C++ compiler and stb
# (both come with the build's own packages).
function(_zu_windows_art_tool out target_out)
  if(TARGET zu_windows_art)
    set(${out} $<TARGET_FILE:zu_windows_art> PARENT_SCOPE)
    set(${target_out} zu_windows_art PARENT_SCOPE)
    return()
  endif()
  set(tool ${CMAKE_BINARY_DIR}/host/zu_windows_art)
  set(${out} ${tool} PARENT_SCOPE)
  set(${target_out} zu_windows_art_host PARENT_SCOPE)
  if(TARGET zu_windows_art_host)
    return()
  endif()
  find_program(ZU_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  find_path(ZU_HOST_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb /usr/local/include/stb NO_CMAKE_FIND_ROOT_PATH
            REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows_art/src/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/windows_art/src/*.h)
  add_custom_command(
    OUTPUT ${tool}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${ZU_HOST_CXX} -std=c++20 -O2 -I${ZU_HOST_STB_INCLUDE_DIR} ${sources} -lstb -o ${tool}
    DEPENDS ${sources} ${headers}
    COMMENT "Building zu_windows_art for this machine"
    VERBATIM)
  add_custom_target(zu_windows_art_host DEPENDS ${tool})
endfunction()

# Sets `out` to the icon lines of the resource script for the icon made from
# `png` by `target`'s build, or to a comment when there is no `png`.
function(_zu_windows_icon_lines out target png)
  if(NOT EXISTS "${png}")
    message(STATUS "Windows resources: ${png} not found; building without an icon")
    set(${out} "// No icon: ${png} was not found." PARENT_SCOPE)
    return()
  endif()
  # One .ico per source picture, shared by the targets that use it.
  string(MD5 key "${png}")
  string(SUBSTRING "${key}" 0 12 key)
  get_filename_component(stem "${png}" NAME_WE)
  set(ico ${CMAKE_BINARY_DIR}/windows-resources/${stem}-${key}.ico)
  if(NOT TARGET zu_windows_icon_${key})
    _zu_windows_art_tool(tool tool_target)
    add_custom_command(
      OUTPUT ${ico}
      COMMAND ${tool} icon ${png} ${ico}
      DEPENDS ${png} ${tool}
      COMMENT "Making the Windows icon from ${png}"
      VERBATIM)
    add_custom_target(zu_windows_icon_${key} DEPENDS ${ico})
    add_dependencies(zu_windows_icon_${key} ${tool_target})
  endif()
  add_dependencies(${target} zu_windows_icon_${key})
  set_property(SOURCE ${CMAKE_BINARY_DIR}/windows-resources/${target}.rc TARGET_DIRECTORY ${target} APPEND
               PROPERTY OBJECT_DEPENDS ${ico})
  set(${out} "// The icon, 16 to 256 px, made from ${png}.\nGLFW_ICON ICON \"${ico}\"" PARENT_SCOPE)
endfunction()

# Adds the resources to `target`.
#   zu_windows_resource(target DESCRIPTION text [ICON png])
function(zu_windows_resource target)
  cmake_parse_arguments(arg "" "DESCRIPTION;ICON" "" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(ZU_RC_FILE_NAME "${name}.exe")
  set(ZU_RC_INTERNAL_NAME "${name}")
  set(manifest "${ZU_WINDOWS_RESOURCE_DIR}/program.manifest")
  if(MSVC)
    # The MSVC linker writes a manifest of its own and merges .manifest sources
    # into it; a second one in the resource script would be a duplicate.
    set(ZU_RC_MANIFEST_LINES "// The manifest: a .manifest source, merged by the linker.")
    target_sources(${target} PRIVATE ${manifest})
  else()
    set(ZU_RC_MANIFEST_LINES "// The application manifest (resource type 24, id 1).\n1 24 \"${manifest}\"")
  endif()
  set(ZU_RC_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  set(ZU_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  # Resource strings escape a double quote by doubling it.
  string(REPLACE "\"" "\"\"" ZU_RC_DESCRIPTION "${arg_DESCRIPTION}")
  string(REPLACE "\"" "\"\"" ZU_RC_PRODUCT "${ZUPATCHER_SERVER_NAME}")
  string(REPLACE "\"" "\"\"" ZU_RC_COMPANY "${ZU_WINDOWS_COMPANY}")
  if(arg_ICON)
    _zu_windows_icon_lines(ZU_RC_ICON ${target} "${arg_ICON}")
  else()
    set(ZU_RC_ICON "// No icon.")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows-resources/${target}.rc)
  configure_file(${ZU_WINDOWS_RESOURCE_DIR}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The manifest is read by the resource compiler: rebuild when it changes.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  if(arg_ICON)
    # Configure again when the icon appears.
    get_filename_component(icon_dir "${arg_ICON}" DIRECTORY)
    if(NOT EXISTS "${arg_ICON}" AND IS_DIRECTORY "${icon_dir}")
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${icon_dir}")
    endif()
  endif()
endfunction()

# The shipped programs of this build that exist as targets.
function(zu_add_windows_resources)
  set(icon ${CMAKE_SOURCE_DIR}/apps/zupatcher/assets/icon.png)
  if(TARGET zupatcher)
    zu_windows_resource(zupatcher DESCRIPTION "${ZUPATCHER_SERVER_NAME} — Patcher" ICON ${icon})
  endif()
  if(TARGET zupatch)
    zu_windows_resource(zupatch DESCRIPTION "${ZUPATCHER_SERVER_NAME} patch tool" ICON ${icon})
  endif()
endfunction()
