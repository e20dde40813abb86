// The application's phases and what the window groups them into.
#pragma once

#include <cstdint>

namespace zu::app {

enum class PhaseKind : std::uint8_t { checking, ready, working, failed, cancelled, client_missing, self_updating };

struct Phase {
  PhaseKind kind = PhaseKind::checking;
  bool repair = false;  // only meaningful while working

  static constexpr Phase working(bool repair_flag) { return {PhaseKind::working, repair_flag}; }
  // Checking, working or self-updating: a task is running.
  [[nodiscard]] constexpr bool busy() const {
    return kind == PhaseKind::checking || kind == PhaseKind::working || kind == PhaseKind::self_updating;
  }
  friend constexpr bool operator==(Phase a, Phase b) {
    return a.kind == b.kind && (a.kind != PhaseKind::working || a.repair == b.repair);
  }
};

}  // namespace zu::app
