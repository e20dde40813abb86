// The update run's reports turned into window events. Byte progress is
// thinned at the source: an event for the first call, then at most one per
// 64 KiB, and one when the announced total is reached.
#pragma once

#include <atomic>
#include <memory>

#include "app/task_event.h"
#include "app/task_host.h"
#include "zu/progress.h"

namespace zu::app {

inline constexpr std::uint64_t bytes_event_step = 65536;

class AppProgressSink final : public ProgressSink {
 public:
  AppProgressSink(EventSender events, RepaintFn repaint, std::shared_ptr<std::atomic<bool>> cancel)
      : events_(std::move(events)), repaint_(std::move(repaint)), cancel_(std::move(cancel)) {}

  void log(std::string_view text) override;
  void stage(std::uint64_t index, std::uint64_t count, std::string_view label) override;
  void entry(std::uint64_t index, std::uint64_t count, std::optional<std::string_view> path) override;
  bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) override;
  [[nodiscard]] bool cancel_requested() const override { return cancel_->load(); }

 private:
  void send(TaskEvent event);

  EventSender events_;
  RepaintFn repaint_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::uint64_t last_bytes_ = 0;
};

// The self-update's sink: every byte report is sent, and it never cancels.
class SelfUpdateSink final : public ProgressSink {
 public:
  SelfUpdateSink(EventSender events, RepaintFn repaint) : events_(std::move(events)), repaint_(std::move(repaint)) {}

  void log(std::string_view) override {}
  void stage(std::uint64_t, std::uint64_t, std::string_view) override {}
  void entry(std::uint64_t, std::uint64_t, std::optional<std::string_view>) override {}
  bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) override;

 private:
  EventSender events_;
  RepaintFn repaint_;
};

}  // namespace zu::app
