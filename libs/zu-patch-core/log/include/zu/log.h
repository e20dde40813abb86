// Logging shared by the launcher and the tool: one sink, named loggers as
// targets ("CobaltReachPatcher", "zu_patch_core::download", ...), and a
// level filter from SPDLOG_LEVEL (read by the programs, handed to init).
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zu::log {

inline constexpr std::string_view app_target = "CobaltReachPatcher";

// "warn", "info,zu_patch_core::download=debug", "zu_patch_core=trace": a
// default level and per-target levels; a target's level also covers the
// targets below it ("a" covers "a::b").
struct Filter {
  spdlog::level::level_enum default_level = spdlog::level::warn;
  std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;

  [[nodiscard]] spdlog::level::level_enum level_for(std::string_view target) const;
};

// nullopt when any directive cannot be parsed.
std::optional<Filter> parse_filter(std::string_view text);

enum class Stream { out, err };

// What the program's environment says about logging.
struct Settings {
  std::optional<std::string> directives;  // SPDLOG_LEVEL's value, when set
  bool no_color = false;                  // NO_COLOR set and not empty
};

// Installs the process-wide sink. The filter comes from the directives
// ("warn" when absent or unparsable); colour unless `no_color`.
void init(Stream stream, const Settings& settings);

// The logger of a target, created on first use with the filter's level.
std::shared_ptr<spdlog::logger> get(std::string_view target);

}  // namespace zu::log
