// Composite window texts built from the text table and numbers: pure
// functions, so every rule is tested without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "texts/texts.h"
#include "zu/error.h"

namespace zu::app {

// Bytes as MiB with exactly one decimal and a decimal comma: 12582912 -> "12,0".
std::string format_mb(double bytes);

// "59 s", "1 min 01 s".
std::string format_remaining(std::uint64_t seconds);

// "v42", or "—" when unknown.
std::string version_text(std::optional<std::uint32_t> version);

// "Versión v42 · listo para jugar".
std::string ready_detail(Language lang, std::optional<std::uint32_t> client_version);

// "cobalt.grf · 3 de 7".
std::string working_file_line(Language lang, std::string_view label, std::uint64_t index, std::uint64_t count);

// "12,4 / 38,0 MB · 2,1 MB/s · 12 s": done and total in bytes, speed in bytes per second.
std::string working_statistics(std::uint64_t done, std::uint64_t total, double speed);

// "v0.2.0 · se reiniciará solo".
std::string selfupdate_detail(Language lang, std::string_view label);

// "En línea · 57".
std::string badge_with_players(Language lang, std::uint32_t players);

// "Cliente v42 · Launcher v0.1.1 · Servidor v43" (the server part only when
// it is known and the client version is unknown or differs).
std::string footer_text(Language lang, std::optional<std::uint32_t> client_version,
                        std::optional<std::uint32_t> server_version);

// "37%": the fraction as a rounded whole percentage.
std::string percentage_text(double fraction);

// Failure details longer than 56 bytes are cut to 54 characters and "…", or,
// when the system would not start the game (`kind` start_failed), replaced by
// "Error al iniciar el cliente".
std::string shorten_failure_detail(std::string_view detail, ErrorKind kind);

// The log line of a check result: "Manifiesto v43: 3 archivo(s) por actualizar (12,0 MB)".
std::string check_result_line(std::uint32_t server_version, std::uint64_t pending, std::uint64_t pending_bytes);

}  // namespace zu::app
