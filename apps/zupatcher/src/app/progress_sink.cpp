/*
 * Turns an update run's progress reports into window events and asks for a repaint after each one
 * is sent. The main sink thins byte reports and passes the shared cancel flag back to the run. The
 * self-update sink forwards every byte report.
 */
#include "app/progress_sink.h"

#include <fmt/format.h>

namespace zu::app {

void AppProgressSink::send(TaskEvent event) {
  events_.send(std::move(event));
  if (repaint_) repaint_();
}

void AppProgressSink::log(std::string_view text) { send(LogEvent{std::string(text)}); }

void AppProgressSink::stage(std::uint64_t index, std::uint64_t count, std::string_view label) {
  last_bytes_ = 0;
  send(StageEvent{index, count, std::string(label)});
}

void AppProgressSink::entry(std::uint64_t index, std::uint64_t count, std::optional<std::string_view> path) {
  if (path) send(LogEvent{fmt::format("[{}/{}] {}", index, count, *path)});
}

// Due on done 0, on reaching the total, or after 65536 bytes past the mark. Example: after 70000,
// 100000 sends nothing and 135536 sends. Stage() resets the mark to 0.
bool AppProgressSink::bytes(std::uint64_t done, std::optional<std::uint64_t> total) {
  const bool due =
      done == 0 || (done > last_bytes_ && done - last_bytes_ >= bytes_event_step) || (total && *total == done);
  if (due) {
    last_bytes_ = done;
    send(BytesEvent{done, total});
  }
  return !cancel_->load();
}

bool SelfUpdateSink::bytes(std::uint64_t done, std::optional<std::uint64_t> total) {
  events_.send(BytesEvent{done, total});
  if (repaint_) repaint_();
  return true;
}

}  // namespace zu::app
