/*
 * Computes, without touching the toolkit, what the launcher window draws. Each function is a pure
 * rule over a window rectangle, a Phase or the whole AppState: region geometry, status texts,
 * progress row, second button, link checks and taskbar target. The working and self-update
 * fractions are shared by the progress row and the taskbar target, so both show the same progress.
 * TaskbarSync is the one stateful piece: it remembers the last target so the platform taskbar is
 * only called on change. apply_screenshot_screen overwrites fields of a state for a fixed sample
 * screen.
 */
#include "app/screen_rules.h"

#include <algorithm>
#include <cmath>

#include "texts/compose.h"

namespace zu::app {

using ui::Rect;
using ui::Vec2;

// Ratio held to 0.38–0.52, then the strip to 48–140 px. Example: height 600 and ratio 0.45 give
// 0.85 × 600 × 0.45 = 229.5, clamped to 140.
float drag_zone_height(float window_height, float header_ratio) {
  return std::clamp(0.85F * window_height * std::clamp(header_ratio, 0.38F, 0.52F), 48.0F, 140.0F);
}

PanelLayout panel_layout(const Rect& w) {
  const float mx = std::clamp(0.038F * w.width(), 34.0F, 56.0F);
  const float my = std::clamp(0.06F * w.height(), 34.0F, 56.0F);
  float news_width = std::clamp(0.36F * w.width(), 380.0F, 500.0F);
  float status_width = std::clamp(0.38F * w.width(), 400.0F, 520.0F);
  // Both margins plus a 24 px gap between the panels; never below 200 px.
  const float available = std::max(w.width() - 2 * mx - 24, 200.0F);
  // Example at width 860: margin 34, news 380, status 400, available 768 < 780, so k ≈ 0.985 and
  // the widths become about 374 and 394.
  if (available < news_width + status_width) {
    const float k = available / (news_width + status_width);
    news_width *= k;
    status_width *= k;
  }
  // Both panels are panel_height tall and sit one vertical margin above the bottom; news hugs the
  // left margin, status the right.
  const float top = w.bottom - my - panel_height;
  return {{w.left + mx, top, w.left + mx + news_width, top + panel_height},
          {w.right - mx - status_width, top, w.right - mx, top + panel_height}};
}

Rect settings_popup_rect(const Rect& button) {
  // A 268 × 232 popup whose right edge lies 76 px right of the button and whose top lies 10 px
  // below it.
  const float right = button.right + 76;
  const float top = button.bottom + 10;
  return {right - 268, top, right, top + 232};
}

Rect dialog_rect(const Rect& window, ModalKind kind) {
  const Vec2 size = kind == ModalKind::log_details ? Vec2{640, 400} : Vec2{470, 236};
  return Rect::from_center_size(window.center() + Vec2{0, 20}, size);
}

// An empty or negative size gives nothing, and so does a window that already fits. Otherwise one
// scale keeps the proportions without going below the smallest window size. Example: 1600 × 1000
// on 1366 × 768 scales by min(0.785, 0.676) to about 1081 × 676.
std::optional<Vec2> first_fit_size(Vec2 window, Vec2 monitor) {
  if (window.x <= 0 || window.y <= 0) return std::nullopt;
  if (window.x <= 0.92F * monitor.x && window.y <= 0.88F * monitor.y) return std::nullopt;
  const float scale = std::min(0.92F * monitor.x / window.x, 0.88F * monitor.y / window.y);
  return Vec2{std::max(window.x * scale, min_window_size.x), std::max(window.y * scale, min_window_size.y)};
}

StatusTone status_tone(Phase phase) {
  switch (phase.kind) {
    case PhaseKind::checking: return StatusTone::checking;
    case PhaseKind::ready: return StatusTone::ready;
    case PhaseKind::working:
    case PhaseKind::self_updating: return StatusTone::working;
    case PhaseKind::failed:
    case PhaseKind::cancelled:
    case PhaseKind::client_missing: break;
  }
  // Failed, cancelled and client-missing fall through to here, as would any value outside the
  // enum.
  return StatusTone::problem;
}

StatusTexts status_texts(const AppState& s) {
  const Language lang = s.settings.lang;
  const auto t = [&](TextKey key) { return std::string(tr(lang, key)); };
  switch (s.phase.kind) {
    case PhaseKind::checking: return {t(TextKey::checking_title), t(TextKey::checking_detail)};
    case PhaseKind::ready:
      // Offline only changes the ready texts; other phases ignore it.
      if (s.offline) return {t(TextKey::offline_title), t(TextKey::offline_detail)};
      return {t(TextKey::ready_title), ready_detail(lang, s.client_version)};
    case PhaseKind::working: {
      // A close asked for during work replaces the working texts until the worker stops.
      if (s.closing) return {t(TextKey::closing_title), t(TextKey::closing_detail)};
      std::string line = s.item_label.empty() ? t(TextKey::preparing_detail)
                                              : working_file_line(lang, s.item_label, s.item_index, s.item_count);
      line += '\n';
      // Bytes done count the finished items plus the current one.
      line += working_statistics(s.earlier_done + s.item_done, s.total_bytes, s.speed);
      return {t(s.phase.repair ? TextKey::repairing_title : TextKey::updating_title), std::move(line)};
    }
    case PhaseKind::failed: return {s.failure_title, shorten_failure_detail(s.failure_detail)};
    case PhaseKind::cancelled: return {t(TextKey::cancelled_title), t(TextKey::cancelled_detail)};
    case PhaseKind::client_missing: return {t(TextKey::missing_title), t(TextKey::missing_detail)};
    case PhaseKind::self_updating: return {t(TextKey::selfupdate_title), selfupdate_detail(lang, s.item_label)};
  }
  return {};
}

namespace {

double working_fraction(const AppState& s) {
  const double current =
      s.item_size && *s.item_size > 0 ? static_cast<double>(s.item_done) / static_cast<double>(*s.item_size) : 0.0;
  // The index counts from 1, so the items before it are done. Example: item 3 of 7 at 409600 of
  // 1048576 bytes gives (2 + 0.39) / 7 ≈ 0.34. A zero count is treated as 1, and an unknown size
  // counts the item as not begun.
  const double before = s.item_index > 0 ? static_cast<double>(s.item_index - 1) : 0.0;
  return std::clamp((before + current) / static_cast<double>(std::max<std::uint64_t>(s.item_count, 1)), 0.0, 1.0);
}

double self_update_fraction(const AppState& s) {
  // The item's size is preferred, with total_bytes as fallback; a zero total shows no progress
  // rather than dividing by zero.
  const std::uint64_t total = s.item_size ? *s.item_size : s.total_bytes;
  if (total == 0) return 0.0;
  return std::clamp(static_cast<double>(s.item_done) / static_cast<double>(total), 0.0, 1.0);
}

}  // namespace

ProgressRow progress_row(const AppState& s) {
  switch (s.phase.kind) {
    case PhaseKind::ready: return {1.0, "100%", false};
    case PhaseKind::working: {
      const double f = working_fraction(s);
      return {f, percentage_text(f), true};
    }
    case PhaseKind::self_updating: {
      const double f = self_update_fraction(s);
      return {f, percentage_text(f), true};
    }
    // Checking, failed, cancelled and client-missing show an empty bar with a dash and no shimmer.
    default: return {0.0, "—", false};
  }
}

SecondButton second_button(Phase phase, bool cancel_requested) {
  switch (phase.kind) {
    case PhaseKind::ready:
    case PhaseKind::client_missing: return {TextKey::update_label, true, TextKey::update_tip, SecondAction::check};
    case PhaseKind::failed:
    case PhaseKind::cancelled: return {TextKey::retry_label, true, std::nullopt, SecondAction::check};
    case PhaseKind::working:
      // After a cancel is asked for, the button stays disabled and does nothing until the phase
      // changes.
      if (cancel_requested) return {TextKey::cancelling_label, false, std::nullopt, SecondAction::none};
      return {TextKey::cancel_label, true, std::nullopt, SecondAction::cancel};
    case PhaseKind::checking:
    case PhaseKind::self_updating: break;
  }
  // Checking and self-updating show a disabled Update button with no action.
  return {TextKey::update_label, false, std::nullopt, SecondAction::none};
}

std::string trimmed_register_url(std::string_view url) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = url.find_first_not_of(blanks);
  // An empty or all-blank address yields an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = url.find_last_not_of(blanks);
  return std::string(url.substr(first, last - first + 1));
}

bool is_web_url(std::string_view url) {
  const auto lower_starts = [&](std::string_view prefix) {
    // The address must be longer than the scheme, so a bare scheme is refused; letters are
    // compared as lower case ASCII only.
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = url[i];
      const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (l != prefix[i]) return false;
    }
    return true;
  };
  if (!lower_starts("http://") && !lower_starts("https://")) return false;
  // Control characters and blanks never belong in a link handed to the shell.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Any space or control byte anywhere rejects the whole address; bytes above 0x7f pass.
    return u <= 0x20 || u == 0x7f;
  });
}

TaskbarTarget taskbar_target(const AppState& s) {
  using platform::TaskbarState;
  // Indeterminate until some progress is made; a sliver of progress that
  // rounds to zero already shows as an empty bar.
  const auto progress = [](double f) {
    // Rounded to 1/200: 0.3415 becomes round(68.3) / 200 = 0.34.
    const auto v = static_cast<float>(std::round(f * 200.0) / 200.0);
    return f > 0 ? TaskbarTarget{TaskbarState::normal, v} : TaskbarTarget{TaskbarState::indeterminate, 0};
  };
  switch (s.phase.kind) {
    case PhaseKind::checking: return {TaskbarState::indeterminate, 0};
    case PhaseKind::working: return progress(working_fraction(s));
    case PhaseKind::self_updating: return progress(self_update_fraction(s));
    case PhaseKind::failed: return {TaskbarState::error, 1.0F};
    default: return {TaskbarState::none, 0};
  }
}

void TaskbarSync::update(const TaskbarTarget& target) {
  // last_ starts empty, so the first target is always sent.
  if (last_ == target) return;
  taskbar_.set_state(target.state);
  if (target.state == platform::TaskbarState::normal) {
    // The value goes out in thousandths, rounded down: 0.34 becomes 340 of 1000.
    taskbar_.set_value(static_cast<std::uint64_t>(std::floor(target.value * 1000.0F)), 1000);
  } else if (target.state == platform::TaskbarState::error) {
    // An error shows a full bar; the other states send only the state.
    taskbar_.set_value(100, 100);
  }
  last_ = target;
}

void apply_screenshot_screen(AppState& s, std::string_view name) {
  // Every sample starts ready with versions 42 and 43; each name then overrides part of it.
  s.client_version = 42;
  s.server_version = 43;
  s.phase = Phase{PhaseKind::ready};
  if (name == "checking") {
    s.phase = Phase{PhaseKind::checking};
  } else if (name == "patching") {
    s.phase = Phase::working(false);
    s.item_index = 3;
    s.item_count = 7;
    s.item_label = s.config.default_grf;
    s.item_size = 1048576;
    s.item_done = 409600;
    s.earlier_done = 12582912;
    s.total_bytes = 39845888;
    s.speed = 2202009.6;
    s.speed_sample.reset();
  } else if (name == "error" || name == "details") {
    s.phase = Phase{PhaseKind::failed};
    s.failure_title = "No se pudo actualizar";
    s.failure_detail = name == "error" ? "no se pudo descargar el manifiesto (tiempo de espera agotado)"
                                       : "no se pudo descargar el manifiesto";
    if (name == "details") {
      s.log_lines.emplace_back("Verificando el cliente con el servidor…");
      s.log_lines.emplace_back("Error: no se pudo descargar el manifiesto (tiempo de espera agotado)");
      s.modal = ModalKind::log_details;
    }
  } else if (name == "repair") {
    s.modal = ModalKind::repair_prompt;
  } else if (name == "missing") {
    s.phase = Phase{PhaseKind::client_missing};
  } else if (name == "offline") {
    s.offline = true;
  } else if (name == "settings") {
    s.settings_open = true;
  }
}

}  // namespace zu::app
