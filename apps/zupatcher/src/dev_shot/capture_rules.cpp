/*
 * Decides, frame by frame, when the capture mode saves a picture and when it ends. CapturePlan
 * counts frames of an unchanged size until the window is settled, then takes a picture at the
 * first settled frame of each new phase and closes at the first terminal phase. Both settle and
 * end_of_frame apply the time limit, measured from the first frame either one sees. Once ended,
 * both return empty steps.
 */
#include "dev_shot/capture_rules.h"

#include <fmt/format.h>

namespace zu::dev_shot {

using app::PhaseKind;

std::string_view phase_picture_name(app::Phase phase) {
  switch (phase.kind) {
    case PhaseKind::checking: return "checking";
    case PhaseKind::working: return phase.repair ? "repairing" : "patching";
    case PhaseKind::ready: return "ready";
    case PhaseKind::failed: return "error";
    case PhaseKind::cancelled: return "cancelled";
    case PhaseKind::client_missing: return "missing";
    case PhaseKind::self_updating: return "self-update";
  }
  // Only for a phase kind outside the switch.
  return "unknown";
}

namespace {

// Why a terminal phase is not the end a capture run wants; none for ready
// and online, and for phases that are not terminal.
std::optional<std::string> terminal_failure(const CaptureView& view) {
  switch (view.phase.kind) {
    case PhaseKind::ready:
      if (view.offline) return std::string("el launcher quedó sin conexión con el servidor de parches");
      return std::nullopt;
    case PhaseKind::failed: return fmt::format("el launcher terminó con un error: {}", view.failure_detail);
    case PhaseKind::cancelled: return std::string("la actualización se canceló");
    case PhaseKind::client_missing: return std::string("falta el ejecutable del juego tras la actualización");
    default: return std::nullopt;
  }
}

bool terminal(app::Phase phase) {
  return phase.kind == PhaseKind::ready || phase.kind == PhaseKind::failed || phase.kind == PhaseKind::cancelled ||
         phase.kind == PhaseKind::client_missing;
}

}  // namespace

bool CapturePlan::count_size(ui::Vec2 size) {
  // A size differing from the last restarts the count at 1; with 4 settle frames, the fourth equal
  // frame in a row counts as settled.
  same_size_frames_ = size_ == size ? same_size_frames_ + 1 : 1;
  size_ = size;
  // A zero-sized window never counts as settled.
  return size.x > 0 && size.y > 0 && same_size_frames_ >= settle_frames;
}

std::optional<CaptureStep> CapturePlan::time_limit(Clock::time_point now) {
  // The first call, from settle or end_of_frame, fixes the start of the time limit.
  if (!first_frame_) first_frame_ = now;
  if (now - *first_frame_ < capture_time_limit) return std::nullopt;
  ended_ = true;
  CaptureStep step;
  step.close = true;
  step.failure = fmt::format("el launcher no llegó a Listo en {} s", capture_time_limit.count());
  return step;
}

CaptureStep CapturePlan::settle(ui::Vec2 size, Clock::time_point now) {
  if (ended_) return {};
  if (auto late = time_limit(now)) return *late;
  CaptureStep step;
  step.settling = !count_size(size);
  return step;
}

CaptureStep CapturePlan::end_of_frame(const CaptureView& view, Clock::time_point now) {
  CaptureStep step;
  if (ended_) return step;
  // The size is counted before the limit check, so even a late frame updates the settle count.
  const bool settled = count_size(view.size);
  if (auto late = time_limit(now)) return *late;
  if (!settled) {
    step.settling = true;
    return step;
  }
  // Only a phase different from the last picture's is saved; the third picture, in ready, is named
  // "03-ready.png".
  if (!last_ || !(*last_ == view.phase)) {
    last_ = view.phase;
    ++taken_;
    step.picture = fmt::format("{:02}-{}.png", taken_, phase_picture_name(view.phase));
  }
  // A terminal phase closes the run in the same step that saves its picture, with a failure unless
  // it is ready and online.
  if (terminal(view.phase)) {
    ended_ = true;
    step.close = true;
    step.failure = terminal_failure(view);
  }
  return step;
}

}  // namespace zu::dev_shot
