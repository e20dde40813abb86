// Starting the game client from the play command: the executable must lie in
// the game folder, be a regular file and, when the local state records its
// hash, still have that content. Whether the launcher then closes is the
// caller's decision (close_on_launch).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/launcher_config.h"
#include "zu/error.h"

namespace zu::app {

inline constexpr std::string_view client_missing_message =
    "no se encontró el cliente del juego. Ejecuta Actualizar o Reparar.";
inline constexpr std::string_view client_vanished_message = "no se encontró el cliente del juego";
inline constexpr std::string_view integrity_message = "integridad del ejecutable no válida; ejecuta Reparar";
inline constexpr std::string_view elevation_declined_message =
    "lanzamiento cancelado: se rechazó el permiso de administrador (UAC)";

// The client's parameters as one text: the arguments joined by one space.
std::string launch_parameters(std::span<const std::string> args);

// Success for a shell result code above 32, otherwise the launch failure it
// stands for (5: elevation declined).
Status shell_start_outcome(int code);

// Checks and starts `client_exe` of `config` through the shell with
// `game_dir` as its working folder. The local state is only read.
Status launch_game(const LauncherConfig& config);

}  // namespace zu::app
