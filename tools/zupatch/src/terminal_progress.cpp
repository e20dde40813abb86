/*
 * Reports update progress as one redrawn terminal line or as plain log lines, and lets an
 * interrupt flag stop the transfer. stage and entry set the label, or log it when output is not
 * interactive. bytes updates the counters and a smoothed speed, then redraws at most every 100 ms.
 * log wipes the bar before printing, so text never lands inside it, and the next bytes call draws
 * the bar again. The destructor wipes a bar that is still shown.
 */
#include "terminal_progress.h"

#include <fmt/format.h>

#include <algorithm>

namespace zupatch {
namespace {

constexpr double mib = 1048576.0;

std::string clock_text(std::uint64_t seconds) {
  // Minutes are taken modulo 60 only once hours are shown: 3725 s gives "1:02:05" and 125 s gives
  // "2:05".
  if (seconds >= 3600) return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace

std::string render_bar(const BarState& s, std::size_t width) {
  // The count is shown as at least 1, so a zero count never prints "[n/0]".
  std::string head = fmt::format("[{}/{}] {}", s.index, std::max<std::uint64_t>(s.count, 1), s.label);
  std::string tail;
  if (s.total && *s.total > 0) {
    tail = fmt::format("{:.1f}/{:.1f} MiB", static_cast<double>(s.done) / mib, static_cast<double>(*s.total) / mib);
  } else {
    tail = fmt::format("{:.1f} MiB", static_cast<double>(s.done) / mib);
  }
  if (s.speed > 0) {
    tail += fmt::format("  {:.1f} MiB/s", s.speed / mib);
    if (s.total && *s.total > s.done) {
      // Remaining bytes are divided by the smoothed speed. This runs only when the speed is
      // positive, so there is no division by zero.
      tail += "  " + clock_text(static_cast<std::uint64_t>(static_cast<double>(*s.total - s.done) / s.speed)) + " left";
    }
  }
  std::string bar;
  // The six columns are "  [", "]" and the "  " before the tail. A bar appears only when at least
  // 11 cells fit, and it is capped at 40 cells.
  const std::size_t fixed = head.size() + tail.size() + 6;
  if (s.total && *s.total > 0 && width > fixed + 10) {
    const std::size_t cells = std::min<std::size_t>(width - fixed, 40);
    const auto filled = static_cast<std::size_t>(
        static_cast<double>(cells) * std::min(1.0, static_cast<double>(s.done) / static_cast<double>(*s.total)));
    bar = "  [" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
  }
  std::string line = head + bar + "  " + tail;
  if (line.size() > width) line.resize(width);
  return line;
}

TerminalProgress::~TerminalProgress() { clear_bar(); }

void TerminalProgress::clear_bar() {
  if (!bar_shown_) return;
  // "\r" returns to column 0 and ESC[2K erases the whole line before anything new is written.
  fmt::print(out_, "\r\x1b[2K");
  std::fflush(out_);
  bar_shown_ = false;
}

void TerminalProgress::draw_bar() {
  fmt::print(out_, "\r\x1b[2K{}", render_bar(state_, 100));
  std::fflush(out_);
  bar_shown_ = true;
}

void TerminalProgress::log(std::string_view text) {
  clear_bar();
  fmt::print(out_, "{}\n", text);
  std::fflush(out_);
}

void TerminalProgress::stage(std::uint64_t index, std::uint64_t count, std::string_view label) {
  // The byte figures and the speed are the run's, over every transfer:
  // they carry on across files.
  state_.index = index;
  state_.count = count;
  state_.label = std::string(label);
  // Only the first stage starts the speed sampling window; later stages keep it.
  if (sample_at_ == std::chrono::steady_clock::time_point{}) sample_at_ = std::chrono::steady_clock::now();
  if (!interactive_) log(fmt::format("[{}/{}] {}", index, count, label));
}

void TerminalProgress::entry(std::uint64_t index, std::uint64_t count, std::optional<std::string_view> path) {
  if (!interactive_ && path) log(fmt::format("  [{}/{}] {}", index, count, *path));
}

bool TerminalProgress::bytes(std::uint64_t done, std::optional<std::uint64_t> total) {
  state_.done = done;
  state_.total = total;
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - sample_at_).count();
  // Speed is resampled at most every half second and smoothed 0.4 new to 0.6 old. For example, 2
  // MiB/s before and a 4 MiB/s sample give 2.8 MiB/s. A done count below the last sample counts as
  // rate 0 rather than wrapping.
  if (dt >= 0.5) {
    const double rate = static_cast<double>(done > sample_bytes_ ? done - sample_bytes_ : 0) / dt;
    state_.speed = state_.speed == 0 ? rate : 0.4 * rate + 0.6 * state_.speed;
    sample_at_ = now;
    sample_bytes_ = done;
  }
  const bool finished = total && *total == done;
  // last_draw_ starts at the epoch, so the first report draws at once. The report that reaches the
  // total always draws, so the bar ends full.
  if (interactive_ && (now - last_draw_ >= std::chrono::milliseconds(100) || finished)) {
    last_draw_ = now;
    draw_bar();
  }
  // A false return asks the caller's transfer to stop.
  return !interrupted_.load();
}

}  // namespace zupatch
