/*
 * Turns SPDLOG_LEVEL-style directives into a Filter and hands out named spdlog loggers that share
 * one sink and take their level from that filter. init() replaces the filter and sink under the
 * registry mutex and empties spdlog's registry, so each name asked for afterwards gets a new
 * logger with the new sink and level. get() reuses a registered logger or creates one. Before init
 * has run, it falls back to an uncoloured stderr sink.
 */
#include "zu/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zu::log {
namespace {

std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  std::string lower(text);
  // Matching ignores case, so "WARN" and "Warn" both match; "warning" is a second name for warn.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> names[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},       {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"warning", spdlog::level::warn},      {"error", spdlog::level::err},
      {"off", spdlog::level::off},     {"critical", spdlog::level::critical},
  };
  for (const auto& [name, level] : names) {
    if (lower == name) return level;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool valid_target(std::string_view t) {
  // An empty name is rejected, so "=debug" makes the whole text unparsable.
  return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == ':' || c == '-' || c == '.';
  });
}

// The process-wide logging configuration: set once by init(), read by get().
struct Registry {
  std::mutex mutex;
  Filter filter;
  spdlog::sink_ptr sink;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

spdlog::level::level_enum Filter::level_for(std::string_view target) const {
  // The longest matching target prefix wins, as in the usual env filters.
  std::size_t best = 0;
  auto level = default_level;
  for (const auto& [name, lvl] : targets) {
    // The rest after the prefix must begin with "::". With a "zu_patch_core" entry,
    // "zu_patch_core::download" is covered but "zu_patch_core_x" is not.
    const bool covers = target == name || (target.starts_with(name) && target.substr(name.size()).starts_with("::"));
    // Ties go to the later entry, so "a=info,a=debug" gives target a the debug level.
    if (covers && name.size() >= best) {
      best = name.size();
      level = lvl;
    }
  }
  return level;
}

std::optional<Filter> parse_filter(std::string_view text) {
  Filter filter;
  bool any = false;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto part = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    // Without '=', a level name sets the default, so "debug" is never read as a target named
    // debug.
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part)) {
        filter.default_level = *level;
      } else if (valid_target(part)) {
        filter.targets.emplace_back(std::string(part), spdlog::level::trace);  // a bare target enables all its levels
      } else {
        return std::nullopt;
      }
    } else {
      const auto target = trim(part.substr(0, eq));
      const auto level = parse_level(trim(part.substr(eq + 1)));
      if (!level || !valid_target(target)) return std::nullopt;
      filter.targets.emplace_back(std::string(target), *level);
    }
    any = true;
  }
  // Text with no directive (empty, or only commas and spaces) fails, and init then uses the
  // default Filter.
  if (!any) return std::nullopt;
  return filter;
}

void init(Stream stream, const Settings& settings) {
  const auto mode = settings.no_color ? spdlog::color_mode::never : spdlog::color_mode::automatic;
  std::optional<Filter> filter;
  if (settings.directives) filter = parse_filter(*settings.directives);

  auto& reg = registry();
  const std::lock_guard lock(reg.mutex);
  // A single bad directive discards all of them: "info,bad!" leaves every target at warn.
  reg.filter = filter.value_or(Filter{});
  if (stream == Stream::out)
    reg.sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
  else
    reg.sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
  // Registered loggers hold the old sink and level; dropping them makes get() build new ones.
  // Loggers a caller still holds keep the old sink and level.
  spdlog::drop_all();
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  auto& reg = registry();
  const std::lock_guard lock(reg.mutex);
  const std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  if (!reg.sink) reg.sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::never);
  auto logger = std::make_shared<spdlog::logger>(name, reg.sink);
  // The level is fixed when the logger is created; only a later init() followed by a fresh get()
  // changes it.
  logger->set_level(reg.filter.level_for(target));
  spdlog::register_logger(logger);
  return logger;
}

}  // namespace zu::log
