// What the worker threads tell the user-interface thread. Errors cross the
// channel as text: the whole context chain, outermost first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/event_channel.h"
#include "zu/error.h"

namespace zu {
struct CheckOutcome;  // zu/check.h
}  // namespace zu

namespace zu::app {

struct NewsItem {
  std::string title;
  std::optional<std::string> url;

  friend bool operator==(const NewsItem&, const NewsItem&) = default;
};

// The launcher release a manifest names.
struct ReleaseInfo {
  std::string version;
  std::string url;
  std::string hash;
  std::uint64_t size = 0;
};

// What the window needs of a finished check: the manifest's version and
// extras, and the size of the plan.
struct CheckSummary {
  std::uint32_t server_version = 0;
  std::uint64_t pending_count = 0;
  std::uint64_t pending_bytes = 0;
  std::uint32_t installed_version = 0;
  std::optional<std::vector<NewsItem>> news;
  std::optional<std::string> news_url;
  std::optional<ReleaseInfo> release;
  std::string base_url;
  // The check's whole plan, handed to the update it starts.
  std::shared_ptr<const CheckOutcome> plan;
};

// What the window needs of a task's error beside its text: the kind it
// picks its sentence by, and the innermost message, which for a proxy that
// wants credentials names the proxy by host and port.
struct FailureInfo {
  ErrorKind kind = ErrorKind::ordinary;
  std::string cause;

  friend bool operator==(const FailureInfo&, const FailureInfo&) = default;
};
inline FailureInfo failure_info(const Error& error) { return {error.kind(), error.root_cause()}; }

struct LogEvent {
  std::string text;
};
struct StageEvent {
  std::uint64_t index = 0;
  std::uint64_t count = 0;
  std::string label;
};
struct BytesEvent {
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
};
struct CheckDone {
  std::variant<CheckSummary, std::string> result;  // the summary, or the error text
  FailureInfo failure{};                           // of an error
};
struct PatchDone {
  std::optional<std::string> error;
  bool cancelled = false;
  FailureInfo failure{};  // of an error
};
struct SelfUpdateDone {
  std::variant<std::filesystem::path, std::string> result;  // the launcher to start, or the error text
  FailureInfo failure{};                                    // of an error
};
struct GameStartDone {
  std::optional<std::string> error;  // none: the game was started
  FailureInfo failure{};             // of an error
};

using TaskEvent = std::variant<LogEvent, StageEvent, BytesEvent, CheckDone, PatchDone, SelfUpdateDone, GameStartDone>;
using EventChannel = Channel<TaskEvent>;
using EventSender = EventChannel::Sender;

}  // namespace zu::app
