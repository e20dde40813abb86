// How the update runner reports what it does. The launcher turns these calls
// into window events; the command-line tool into a progress bar or log lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zu {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // One status line.
  virtual void log(std::string_view text) = 0;
  // As the run takes up each download in plan order (later ones may already
  // be running): its index among all downloads of the run (from 1), their
  // number (at least 1), and the bundle or raw name.
  virtual void stage(std::uint64_t index, std::uint64_t count, std::string_view label) = 0;
  // Before each bundle entry is applied.
  virtual void entry(std::uint64_t index, std::uint64_t count, std::optional<std::string_view> path) = 0;
  // Download progress, on the run's thread: during an update the bytes of
  // all of its transfers together (never less than reported before) and
  // their total once every size is known. Answering false cancels every
  // transfer.
  virtual bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) = 0;
  // Whether the user asked to stop. Asked about once a second while a
  // request waits for a server that sends nothing, so cancel works there too;
  // must be cheap and thread-safe: the run's download workers ask it too.
  [[nodiscard]] virtual bool cancel_requested() const { return false; }
};

}  // namespace zu
