# Build-time configuration of the launcher. Every field of the engine's
# EngineConfig and of the launcher's LauncherConfig is a cache variable
# ZUPATCHER_<FIELD>; the defaults are the shipped values. Operators override
# them with -D when building their launcher. The engine's values are written
# here; the launcher writes its own from the same variables
# (launcher_config_values.h.in).
set(ZU_PLACEHOLDER_DOMAIN "cobalt-reach-zu.example")

set(ZUPATCHER_SERVER_NAME "Cobalt Reach ZU" CACHE STRING "Display name")
set(ZUPATCHER_WINDOW_SIZE "1280;720" CACHE STRING "Initial inner size: width;height")
set(ZUPATCHER_CLIENT_EXE "Cobalt Reach Embervale.exe" CACHE STRING "Game client executable in the game folder")
set(ZUPATCHER_CLIENT_ARGS "0iny4" CACHE STRING "Arguments given to the game client (list)")
set(ZUPATCHER_CLOSE_ON_LAUNCH ON CACHE BOOL "Close the launcher after starting the game")
set(ZUPATCHER_MANIFEST_URL "https://patch.${ZU_PLACEHOLDER_DOMAIN}/manifest.json" CACHE STRING "Primary manifest URL")
set(ZUPATCHER_FALLBACK_MANIFEST_URLS "" CACHE STRING "Further manifest URLs (list)")
set(ZUPATCHER_DEFAULT_GRF "cobalt.grf" CACHE STRING "GRF archive for items that name none")
set(ZUPATCHER_CHANNEL "production" CACHE STRING "Release channel (\"staging\" selects the staging manifest)")
set(ZUPATCHER_STAGING_MANIFEST_URL "https://patch.${ZU_PLACEHOLDER_DOMAIN}/manifest-staging.json" CACHE STRING "Staging manifest URL (empty: none)")
set(ZUPATCHER_VERIFY_HASHES ON CACHE BOOL "Re-hash local files during the check")
set(ZUPATCHER_ATOMIC_GRF_WRITES OFF CACHE BOOL "Rewrite GRF archives through a temporary file and a rename")
set(ZUPATCHER_SERVER_ID "cobalt-reach-zu" CACHE STRING "Per-server folder name")
set(ZUPATCHER_PUBLIC_KEY_HEX "$ENV{ZUPATCHER_PUBLIC_KEY_HEX}" CACHE STRING "Ed25519 public key of the manifest signer (64 hex digits)")
set(ZUPATCHER_REGISTER_URL "https://${ZU_PLACEHOLDER_DOMAIN}/register" CACHE STRING "Registration page")
set(ZUPATCHER_TAGLINE "Clásico · Comunidad Cobalt Reach" CACHE STRING "Line under the server name")
set(ZUPATCHER_DEFAULT_NEWS "Última actualización del reino;Nuevas zonas de farmeo;Balance de jobs;Eventos activos;Misiones cobaltinas de temporada"
    CACHE STRING "News titles shown until a manifest supplies news (list)")
set(ZUPATCHER_NEWS_URL "https://${ZU_PLACEHOLDER_DOMAIN}/news" CACHE STRING "News page")
set(ZUPATCHER_STATUS_HOST "login.${ZU_PLACEHOLDER_DOMAIN}" CACHE STRING "Login service host probed for the status badge")
set(ZUPATCHER_STATUS_URL "" CACHE STRING "Optional status document URL")
set(ZUPATCHER_HEADER_RATIO "0.46" CACHE STRING "Drag zone height ratio")
set(ZUPATCHER_STATUS_PORT "6900" CACHE STRING "Login service port")
set(ZUPATCHER_NEWS_ENABLED ON CACHE BOOL "Show the news list")
# An extra CA file trusted by test and demo builds.
set(ZUPATCHER_EXTRA_CA_FILE "" CACHE FILEPATH "Extra trusted CA bundle (empty in production)")

function(_zu_cxx_string out value)
  set(${out} "R\"zu(${value})zu\"" PARENT_SCOPE)
endfunction()

function(_zu_cxx_string_list out values)
  set(items "")
  foreach(v IN LISTS values)
    if(NOT v STREQUAL "")
      list(APPEND items "R\"zu(${v})zu\"")
    endif()
  endforeach()
  list(LENGTH items n)
  list(JOIN items ", " joined)
  set(${out} "std::array<std::string_view, ${n}>{${joined}}" PARENT_SCOPE)
endfunction()

function(_zu_cxx_bool out value)
  if(value)
    set(${out} "true" PARENT_SCOPE)
  else()
    set(${out} "false" PARENT_SCOPE)
  endif()
endfunction()

list(GET ZUPATCHER_WINDOW_SIZE 0 ZU_CFG_WINDOW_W)
list(GET ZUPATCHER_WINDOW_SIZE 1 ZU_CFG_WINDOW_H)
foreach(f SERVER_NAME CLIENT_EXE MANIFEST_URL DEFAULT_GRF CHANNEL STAGING_MANIFEST_URL SERVER_ID
          PUBLIC_KEY_HEX REGISTER_URL TAGLINE NEWS_URL STATUS_HOST STATUS_URL EXTRA_CA_FILE)
  _zu_cxx_string(ZU_CFG_${f} "${ZUPATCHER_${f}}")
endforeach()
foreach(f CLIENT_ARGS FALLBACK_MANIFEST_URLS DEFAULT_NEWS)
  _zu_cxx_string_list(ZU_CFG_${f} "${ZUPATCHER_${f}}")
endforeach()
foreach(f CLOSE_ON_LAUNCH VERIFY_HASHES ATOMIC_GRF_WRITES NEWS_ENABLED)
  _zu_cxx_bool(ZU_CFG_${f} "${ZUPATCHER_${f}}")
endforeach()
if(ZUPATCHER_STAGING_MANIFEST_URL STREQUAL "")
  set(ZU_CFG_HAS_STAGING false)
else()
  set(ZU_CFG_HAS_STAGING true)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config_values.h.in
               ${CMAKE_BINARY_DIR}/generated/zu/build_config_values.h @ONLY)
