# Windows resources of the shipped programs: version information, an
# application manifest and, where a PNG icon is given and present, the icon.
#
# The icon is the PNG file itself: Windows reads PNG-compressed icon images
# (up to 256 × 256), so the resource script lists the PNG as the one image
# (type 3) of an icon group (type 14) — what a resource compiler makes of an
# .ico file — and no .ico has to be written. The group is named GLFW_ICON, the
# icon GLFW gives its window class; being the first icon group, it is also the
# one the file manager shows for the executable. A missing or unusable PNG
# leaves the program without an icon (and says so); the rest is unchanged.

set(ZU_WINDOWS_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(ZU_WINDOWS_COMPANY "${ZUPATCHER_SERVER_NAME}" CACHE STRING "Company name in the Windows version information")

# Sets `out` to the icon lines of the resource script, or to a comment when
# `png` cannot be used.
function(_zu_windows_icon_lines out png)
  if(NOT EXISTS "${png}")
    message(STATUS "Windows resources: ${png} not found; building without an icon")
    set(${out} "// No icon: ${png} was not found." PARENT_SCOPE)
    return()
  endif()
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 32 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a0000000d49484452")
    message(WARNING "Windows resources: ${png} is not a PNG file; building without an icon")
    set(${out} "// No icon: ${png} is not a PNG file." PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${head}" 32 8 width_hex)
  string(SUBSTRING "${head}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(width LESS 1 OR height LESS 1 OR width GREATER 256 OR height GREATER 256)
    message(WARNING "Windows resources: ${png} is ${width} × ${height}; an icon image is at most 256 × 256, "
                    "building without an icon")
    set(${out} "// No icon: ${png} is larger than 256 x 256." PARENT_SCOPE)
    return()
  endif()
  # The group entry stores each side in one byte, 0 standing for 256.
  math(EXPR size_word "(${width} % 256) + (${height} % 256) * 256" OUTPUT_FORMAT HEXADECIMAL)
  file(SIZE "${png}" bytes)
  set(${out} "// The icon: ${width} x ${height} PNG as icon image 1 of the group GLFW_ICON.
1 3 \"${png}\"
GLFW_ICON 14
BEGIN
  0, 1, 1, ${size_word}, 0, 1, 32, ${bytes}L, 1
END
" PARENT_SCOPE)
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
    _zu_windows_icon_lines(ZU_RC_ICON "${arg_ICON}")
  else()
    set(ZU_RC_ICON "// No icon.")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/windows-resources/${target}.rc)
  configure_file(${ZU_WINDOWS_RESOURCE_DIR}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The icon and the manifest are read by the resource compiler: rebuild when
  # they change, and configure again when the icon appears or changes size.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
  if(arg_ICON)
    get_filename_component(icon_dir "${arg_ICON}" DIRECTORY)
    if(EXISTS "${arg_ICON}")
      set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS "${arg_ICON}")
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_ICON}")
    elseif(IS_DIRECTORY "${icon_dir}")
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
