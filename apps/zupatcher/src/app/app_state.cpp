/*
 * Runs AppState's phase machine on the user-interface thread. The actions (start_check,
 * start_update, start_game) hand work to the TaskLauncher along with an event sender and a repaint
 * callback. drain_events then passes each returned TaskEvent through apply to an on_* handler,
 * which moves the phase and writes the log and progress fields. A finished check decides what
 * follows: offline mode or a failure on error, a self-update when the server offers a newer
 * launcher, an update when files are pending, or a client-present test otherwise. Cancel and stop
 * requests reach a worker only through the shared atomic flags handed to it.
 */
#include "app/app_state.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/progress_sink.h"
#include "app/status_texts.h"
#include "texts/compose.h"
#include "texts/texts.h"
#include "zu/platform/utf8_path.h"
#include "zu/state.h"
#include "zu/version.h"

namespace zu::app {
namespace {

// Merges several lambdas into one type whose operator() overloads are all of theirs, so the
// std::visit in apply picks one handler per TaskEvent alternative.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Deduction guide: lets Overloaded{...} take Fs from the lambdas it is given, since lambda types
// cannot be named.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

std::string first_log_line() { return fmt::format("Cobalt Reach Launcher v{}", zu::launcher_version()); }

// window and tasks are kept by reference, so both must outlive this AppState.
AppState::AppState(LauncherConfig config_in, LauncherSettings settings_in, WindowHost& window, TaskLauncher& tasks,
                   SharedStatus status)
    : config(std::move(config_in)),
      settings(settings_in),
      server_status(std::move(status)),
      window_(window),
      tasks_(tasks) {
  log_lines.push_back({first_log_line()});
  // Default titles carry no link; they stay until a check returns a non-empty news list.
  for (const auto& title : config.default_news) news.push_back({title, std::nullopt});
  news_link = config.news_url;
}

// The callback captures only the host's address, so its lifetime is bound to the WindowHost and
// not to this AppState.
RepaintFn AppState::repaint_fn() const {
  WindowHost* window = &window_;
  return [window] { window->request_repaint(); };
}

void AppState::start() {
  // A state that fails to load, or records version 0, leaves client_version empty until a check
  // reports an installed version.
  if (auto state = load_state(state_file(config)); state.ok() && state->last_client_version != 0) {
    client_version = state->last_client_version;
  }
  start_check();
}

void AppState::start_check() {
  // offline and failure are cleared so that a re-check started from the offline or failed screen
  // begins clean.
  phase = Phase{PhaseKind::checking};
  offline = false;
  failure = {};
  log_lines.push_back({"Verificando el cliente con el servidor…"});
  // The check may hash the whole client: closing the window stops it.
  check_stop = std::make_shared<std::atomic<bool>>(false);
  auto inputs = check_inputs(config);
  // The worker sees only this lambda and the flag it captured, so a later start_check's new flag
  // never affects an older check.
  inputs.cancelled = [flag = check_stop] { return flag->load(); };
  tasks_.start_check(std::move(inputs), sender(), repaint_fn());
}

// Every progress field is reset because the previous update or self-update left its values here.
// item_count starts at 1 so advance_work_fraction never divides by zero before the first
// StageEvent.
void AppState::start_update(bool repair) {
  phase = Phase::working(repair);
  item_index = 0;
  item_count = 1;
  item_label.clear();
  item_size.reset();
  speed_sample.reset();
  item_done = 0;
  work_fraction = 0.0;
  // An ordinary update starts from the check's pending bytes; start_repair zeroes planned_bytes
  // first, so a repair starts at 0.
  total_bytes = planned_bytes;
  speed = 0.0;
  // The same shared flag serves every run, so a cancel left set from the previous run would
  // otherwise stop this one at once.
  cancel_requested->store(false);
  log_lines.push_back({repair ? "Reparando el cliente…" : "Actualizando el cliente…"});
  auto sink = std::make_shared<AppProgressSink>(sender(), repaint_fn(), cancel_requested);
  auto inputs = update_inputs(config, repair);
  // Only an ordinary update reuses the plan of the check that started it; a repair gets no prior
  // plan.
  if (!repair) inputs.prior_check = std::move(check_plan);
  // Cleared in both cases, so a stale plan can never reach a later update.
  check_plan.reset();
  tasks_.start_update(std::move(inputs), std::move(sink), sender(), repaint_fn());
}

// Closes the repair prompt itself, so the dialog's confirm button needs no further step.
void AppState::start_repair() {
  modal = ModalKind::none;
  planned_bytes = 0;
  start_update(true);
}

// Only raises the flag; the phase changes when the worker's PatchDone arrives.
void AppState::cancel() { cancel_requested->store(true); }

bool AppState::ask_to_close() {
  if (phase.kind != PhaseKind::working) {
    check_stop->store(true);  // a running check stops at once: the window closes without waiting for it
    return true;
  }
  // The closing guard makes repeated close requests during an update cancel and log only once.
  if (!closing) {
    closing = true;
    cancel();
    log_lines.push_back({"Cerrando: esperando a que el parcheo se detenga…"});
    window_.request_repaint();
  }
  return false;
}

// fail_task and on_game_start_done set failure right after this call, so the clear here lasts only
// for direct callers.
void AppState::fail(std::string title, std::string detail) {
  phase = Phase{PhaseKind::failed};
  log_lines.push_back({fmt::format("Error: {}", detail), true});
  failure_title = std::move(title);
  failure_detail = std::move(detail);
  failure = {};
  window_.flash_taskbar();
  window_.request_repaint();
}

void AppState::fail_task(TextKey task_title, std::string detail, FailureInfo info) {
  // The title comes from failure_title_key, which combines the task's key with the error kind.
  // info is moved in after fail because fail clears failure.
  fail(std::string(tr(settings.lang, failure_title_key(task_title, info.kind))), std::move(detail));
  failure = std::move(info);
}

bool AppState::client_present() const {
  std::error_code ec;
  // symlink_status does not follow links, so a symlink at the client path is not a regular file
  // here. Any error, such as a missing path, gives false.
  const auto status =
      std::filesystem::symlink_status(config.game_dir / platform::path_from_utf8(config.client_exe), ec);
  return !ec && status.type() == std::filesystem::file_type::regular;
}

void AppState::set_phase_by_client_test() {
  phase = Phase{client_present() ? PhaseKind::ready : PhaseKind::client_missing};
}

// try_receive is asked again after each event, so anything queued while this loop runs is applied
// in the same call.
void AppState::drain_events(Clock::time_point now) {
  while (auto event = channel_.try_receive()) apply(std::move(*event), now);
}

// LogEvent lines are never marked as errors; error lines come only from fail().
void AppState::apply(TaskEvent event, Clock::time_point now) {
  std::visit(Overloaded{
                 [&](LogEvent& e) { log_lines.push_back({std::move(e.text)}); },
                 [&](StageEvent& e) { on_stage(e); },
                 [&](BytesEvent& e) { on_bytes(e, now); },
                 [&](CheckDone& e) { on_check_done(std::move(e)); },
                 [&](PatchDone& e) { on_patch_done(std::move(e)); },
                 [&](SelfUpdateDone& e) { on_self_update_done(std::move(e)); },
                 [&](GameStartDone& e) { on_game_start_done(std::move(e)); },
             },
             event);
}

// Transfers run several at a time and files are applied in plan order, so
// the bar takes whichever of the two has come further.
void AppState::advance_work_fraction() {
  // Files applied so far: index 3 of 4 gives 2/4 = 0.5, and index 0 counts as none done.
  double reached = static_cast<double>(item_index > 0 ? item_index - 1 : 0) / static_cast<double>(item_count);
  if (item_size && *item_size > 0) {
    // Byte share of the run, e.g. 30 of 120 bytes gives 0.25, so with the 0.5 above the bar shows
    // 0.5.
    reached = std::max(reached, static_cast<double>(item_done) / static_cast<double>(*item_size));
  }
  // The value is capped at 1 and never lowered, so an out-of-order stage cannot move the bar back.
  work_fraction = std::max(work_fraction, std::min(reached, 1.0));
}

void AppState::on_stage(const StageEvent& event) {
  item_index = event.index;
  // A count of 0 is raised to 1 to keep the division in advance_work_fraction valid.
  item_count = std::max<std::uint64_t>(event.count, 1);
  const auto slash = event.label.rfind('/');
  // Only the last path part is shown: "data/sprite/a.spr" gives "a.spr", and a label with no slash
  // is kept whole.
  item_label = slash == std::string::npos ? event.label : event.label.substr(slash + 1);
  advance_work_fraction();
}

void AppState::on_bytes(const BytesEvent& event, Clock::time_point now) {
  item_size = event.total;
  item_done = event.done;
  advance_work_fraction();
  const std::uint64_t b = event.done;
  // The first byte report only sets the baseline; no speed can be measured from one point.
  if (!speed_sample) {
    speed_sample = SpeedSample{now, b};
    return;
  }
  const double dt = std::chrono::duration<double>(now - speed_sample->at).count();
  // Reports under half a second apart leave both speed and sample untouched, so each rate spans at
  // least 0.5 s.
  if (dt < 0.5) return;
  // A byte count that went backwards gives a rate of 0 instead of wrapping the unsigned
  // difference.
  const double rate = static_cast<double>(b > speed_sample->bytes ? b - speed_sample->bytes : 0) / dt;
  // Exponential smoothing. With an old speed of 1000 B/s and a new rate of 2000, the result is
  // 0.4·2000 + 0.6·1000 = 1400. A speed of exactly 0 takes the raw rate.
  speed = speed == 0.0 ? rate : 0.4 * rate + 0.6 * speed;
  speed_sample = SpeedSample{now, b};
}

void AppState::on_check_done(CheckDone done) {
  if (auto* error = std::get_if<std::string>(&done.result)) {
    // When the check fails but a client is on disk, the launcher goes offline and still allows
    // play; with no client, the check becomes a failure.
    if (client_present()) {
      offline = true;
      failure = std::move(done.failure);
      log_lines.push_back({fmt::format("Sin conexión con el servidor de parches: {}", *error)});
      log_lines.push_back({"Modo sin conexión: se permite jugar con los archivos locales."});
      set_phase_by_client_test();
    } else {
      fail_task(TextKey::fail_check_title, std::move(*error), std::move(done.failure));
    }
    return;
  }
  auto& summary = std::get<CheckSummary>(done.result);
  server_version = summary.server_version;
  // 0 means the check found no installed version, so the one loaded from the state is kept.
  if (summary.installed_version != 0) client_version = summary.installed_version;
  // An empty news list or link from the server leaves the current ones in place.
  if (summary.news && !summary.news->empty()) news = std::move(*summary.news);
  if (summary.news_url && !summary.news_url->empty()) news_link = *summary.news_url;
  // A newer launcher takes precedence: the method returns before pending files are logged or
  // updated, and the next check handles them.
  if (summary.release && is_newer_version(summary.release->version, zu::launcher_version())) {
    begin_self_update(summary.base_url, *summary.release);
    return;
  }
  log_lines.push_back({check_result_line(summary.server_version, summary.pending_count, summary.pending_bytes)});
  // Pending files start an update at once, which takes over the check's plan.
  if (summary.pending_count > 0) {
    planned_bytes = summary.pending_bytes;
    check_plan = std::move(summary.plan);
    start_update(false);
  } else {
    set_phase_by_client_test();
  }
}

void AppState::on_patch_done(PatchDone done) {
  if (closing) {
    // The worker has returned, so nothing is being written any more.
    log_lines.push_back({"Parcheo detenido; cerrando."});
    window_.request_close();
    return;
  }
  // Success adopts the server's version as the client's, but only when the check reported one.
  if (!done.error) {
    log_lines.push_back({"Parcheo completado."});
    if (server_version) client_version = server_version;
    set_phase_by_client_test();
    window_.flash_taskbar();
  } else if (done.cancelled) {
    log_lines.push_back({"Actualización cancelada por el usuario."});
    phase = Phase{PhaseKind::cancelled};
  } else {
    fail_task(TextKey::fail_update_title, std::move(*done.error), std::move(done.failure));
  }
}

void AppState::on_self_update_done(SelfUpdateDone done) {
  // A path result is the new launcher: it is started with the game folder as its working folder,
  // and then this window closes.
  if (auto* launcher = std::get_if<std::filesystem::path>(&done.result)) {
    log_lines.push_back({"Launcher actualizado; reiniciando…"});
    tasks_.start_program(*launcher, config.game_dir);
    window_.request_close();
  } else {
    fail_task(TextKey::fail_selfupdate_title, std::get<std::string>(std::move(done.result)), std::move(done.failure));
  }
}

void AppState::start_game(const std::function<Status(const LauncherConfig&)>& launch) {
  // Repeated play commands are dropped until GameStartDone clears game_starting.
  if (game_starting) return;
  game_starting = true;
  // The lambda holds its own copy of config, so the worker never reads this object's fields.
  tasks_.start_game([launch, config = config] { return launch(config); }, sender(), repaint_fn());
}

void AppState::on_game_start_done(GameStartDone done) {
  game_starting = false;
  if (done.error) {
    // The game's title whatever the kind: the kind picks only how the detail
    // is shortened.
    fail(std::string(tr(settings.lang, TextKey::fail_launch_title)), std::move(*done.error));
    failure = std::move(done.failure);
  } else if (config.close_on_launch) {
    window_.request_close();
  }
}

void AppState::begin_self_update(const std::string& base_url, const ReleaseInfo& release) {
  // Reuses the update's progress fields: the label shows the target version and total_bytes shows
  // the release size.
  phase = Phase{PhaseKind::self_updating};
  item_label = fmt::format("v{}", release.version);
  log_lines.push_back({fmt::format("Nueva versión del launcher: v{}", release.version)});
  item_size.reset();
  speed_sample.reset();
  item_done = 0;
  work_fraction = 0.0;
  total_bytes = release.size;
  speed = 0.0;
  // With no known path to its own executable, the launcher cannot replace itself, so the run fails
  // before any download.
  auto launcher = tasks_.own_executable();
  if (!launcher) {
    // This title stays Spanish in every language.
    fail("No se pudo actualizar el launcher", "ruta del ejecutable desconocida");
    return;
  }
  tasks_.start_self_update(base_url, release, *launcher, sender(), repaint_fn());
}

}  // namespace zu::app
