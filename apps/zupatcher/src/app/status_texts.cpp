/*
 * Turns the application state into what the status panel shows: the header's tone, title and
 * detail, the progress row and the second button. Each function switches on the phase kind. Texts
 * come from the state's language through tr and the compose helpers. working_fraction and
 * self_update_fraction are shared by the progress row and the taskbar, so the two bars always
 * agree.
 */
#include "app/status_texts.h"

#include <algorithm>

#include "texts/compose.h"

namespace zu::app {

StatusTone status_tone(Phase phase) {
  // Failed, cancelled and client_missing all fall out of the switch to the problem tone, as does
  // any kind the switch does not list.
  switch (phase.kind) {
    case PhaseKind::checking: return StatusTone::checking;
    case PhaseKind::ready: return StatusTone::ready;
    case PhaseKind::working:
    case PhaseKind::self_updating: return StatusTone::working;
    case PhaseKind::failed:
    case PhaseKind::cancelled:
    case PhaseKind::client_missing: break;
  }
  return StatusTone::problem;
}

// Only proxy_auth and in_use replace the task's title; every other kind keeps it.
TextKey failure_title_key(TextKey task_title, ErrorKind kind) {
  switch (kind) {
    case ErrorKind::proxy_auth: return TextKey::fail_proxy_title;
    case ErrorKind::in_use: return TextKey::fail_in_use_title;
    default: return task_title;
  }
}

StatusTexts status_texts(const AppState& s) {
  const Language lang = s.settings.lang;
  // Every text in this function is looked up in the settings' language; the result is copied into
  // a std::string so it can be returned.
  const auto t = [&](TextKey key) { return std::string(tr(lang, key)); };
  switch (s.phase.kind) {
    case PhaseKind::checking: return {t(TextKey::checking_title), t(TextKey::checking_detail)};
    case PhaseKind::ready:
      // Ready while offline gets its own texts, and the proxy variant only when the stored failure
      // was a proxy asking for credentials.
      if (s.offline) {
        const bool proxy = s.failure.kind == ErrorKind::proxy_auth;
        return {t(TextKey::offline_title), t(proxy ? TextKey::offline_proxy_detail : TextKey::offline_detail)};
      }
      return {t(TextKey::ready_title), ready_detail(lang, s.client_version)};
    case PhaseKind::working: {
      if (s.closing) return {t(TextKey::closing_title), t(TextKey::closing_detail)};
      // Before the first StageEvent there is no item label, so a generic preparing line stands in
      // for the file line.
      std::string line = s.item_label.empty() ? t(TextKey::preparing_detail)
                                              : working_file_line(lang, s.item_label, s.item_index, s.item_count);
      // The detail is two lines: the file line, then bytes and speed, split by this line feed.
      line += '\n';
      line += working_statistics(s.item_done, s.total_bytes, s.speed);
      return {t(s.phase.repair ? TextKey::repairing_title : TextKey::updating_title), std::move(line)};
    }
    case PhaseKind::failed: {
      // The proxy's failure shows the message that names the proxy; the
      // whole chain is in the log.
      const bool proxy = s.failure.kind == ErrorKind::proxy_auth;
      return {s.failure_title, shorten_failure_detail(proxy ? s.failure.cause : s.failure_detail, s.failure.kind)};
    }
    case PhaseKind::cancelled: return {t(TextKey::cancelled_title), t(TextKey::cancelled_detail)};
    case PhaseKind::client_missing: return {t(TextKey::missing_title), t(TextKey::missing_detail)};
    case PhaseKind::self_updating: return {t(TextKey::selfupdate_title), selfupdate_detail(lang, s.item_label)};
  }
  // Reached only for a phase kind outside the switch; both texts are left empty.
  return {};
}

// The stored fraction is clamped, so a value that overshoots still draws a full bar and never
// more.
double working_fraction(const AppState& s) { return std::clamp(s.work_fraction, 0.0, 1.0); }

double self_update_fraction(const AppState& s) {
  // The current item's size is used when known, else the task's total; for example, 300 bytes done
  // of 1200 gives 0.25.
  const std::uint64_t total = s.item_size ? *s.item_size : s.total_bytes;
  // No known size yet yields 0 rather than a division by zero.
  if (total == 0) return 0.0;
  return std::clamp(static_cast<double>(s.item_done) / static_cast<double>(total), 0.0, 1.0);
}

ProgressRow progress_row(const AppState& s) {
  switch (s.phase.kind) {
    // Ready always shows a full, still bar, whatever fraction the state holds.
    case PhaseKind::ready: return {1.0, "100%", false};
    case PhaseKind::working: {
      const double f = working_fraction(s);
      return {f, percentage_text(f), true};
    }
    case PhaseKind::self_updating: {
      const double f = self_update_fraction(s);
      return {f, percentage_text(f), true};
    }
    // Phases with no measurable progress show an empty bar and a dash.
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
      // After a cancel is asked for, the button stays visible but disabled until the worker
      // reports its end.
      if (cancel_requested) return {TextKey::cancelling_label, false, std::nullopt, SecondAction::none};
      return {TextKey::cancel_label, true, std::nullopt, SecondAction::cancel};
    case PhaseKind::checking:
    case PhaseKind::self_updating: break;
  }
  // Checking and self-updating show a disabled Update button with no action.
  return {TextKey::update_label, false, std::nullopt, SecondAction::none};
}

}  // namespace zu::app
