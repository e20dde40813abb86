// Progress of a headless update: a redrawn one-line bar on a terminal, plain
// log lines otherwise. Ctrl-C answers "stop" to the next byte report.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "zu/progress.h"

namespace zupatch {

struct BarState {
  std::uint64_t index = 0;
  std::uint64_t count = 1;
  std::string label;
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
  double speed = 0;  // bytes per second
};

// "[2/5] cobalt.grf  [#######-----]  12.4/38.0 MiB  2.1 MiB/s  0:12 left", at most `width` columns.
std::string render_bar(const BarState& state, std::size_t width);

class TerminalProgress final : public zu::ProgressSink {
 public:
  TerminalProgress(std::FILE* out, bool interactive, const std::atomic<bool>& interrupted)
      : out_(out), interactive_(interactive), interrupted_(interrupted) {}
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void log(std::string_view text) override;
  void stage(std::uint64_t index, std::uint64_t count, std::string_view label) override;
  void entry(std::uint64_t index, std::uint64_t count, std::optional<std::string_view> path) override;
  bool bytes(std::uint64_t done, std::optional<std::uint64_t> total) override;
  [[nodiscard]] bool cancel_requested() const override { return interrupted_.load(); }

 private:
  void clear_bar();
  void draw_bar();

  std::FILE* out_;
  bool interactive_;
  const std::atomic<bool>& interrupted_;
  BarState state_;
  bool bar_shown_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
  std::chrono::steady_clock::time_point sample_at_{};
  std::uint64_t sample_bytes_ = 0;
};

}  // namespace zupatch
