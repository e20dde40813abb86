/*
 * Runs each window task on the launcher's task group. Every start_* captures its inputs by value
 * and posts exactly one completion event, followed by a repaint request. The second callback
 * builds that event from the text the task runner passes on when the task itself fails to finish.
 * summarize reduces a finished check to what the window keeps, with the full plan shared
 * alongside.
 */
#include "app/workers.h"

#include "app/self_update_worker.h"
#include "texts/error_texts.h"
#include "zu/platform/process.h"
#include "zu/platform/process_info.h"
#include "zu/runner.h"

namespace zu::app {
namespace {

// The event is sent before the repaint, so the repaint finds it already in the channel; a missing
// repaint function is skipped.
void send_and_repaint(const EventSender& events, const RepaintFn& repaint, TaskEvent event) {
  events.send(std::move(event));
  if (repaint) repaint();
}

}  // namespace

CheckSummary summarize(const CheckOutcome& outcome) {
  const Manifest& m = outcome.manifest;
  CheckSummary s;
  s.server_version = m.client_version;
  s.pending_count = outcome.pending_count;
  s.pending_bytes = outcome.pending_bytes;
  s.installed_version = outcome.installed_version;
  s.base_url = m.base_url;
  // News and the launcher release come only from the manifest's optional part; without it they
  // stay empty.
  if (m.optional) {
    if (m.optional->news) {
      std::vector<NewsItem> news;
      for (const auto& entry : *m.optional->news) news.push_back({entry.title, entry.url});
      s.news = std::move(news);
    }
    s.news_url = m.optional->news_url;
    if (m.optional->patcher) {
      const auto& p = *m.optional->patcher;
      s.release = ReleaseInfo{p.version, p.url, p.hash, p.size};
    }
  }
  return s;
}

void ThreadTaskLauncher::start_check(CheckInputs inputs, EventSender events, RepaintFn repaint) {
  tasks_.start(
      [inputs = std::move(inputs), events, repaint](const std::stop_token& stop) mutable {
        // A launcher that closes does not wait for a manifest that is slow to
        // come, nor for the hashing: the task's stop, or the state's own.
        inputs.cancelled = [stop, own = std::move(inputs.cancelled)] {
          return stop.stop_requested() || (own && own());
        };
        auto outcome = check_client(inputs);
        if (!outcome.ok()) {
          send_and_repaint(events, repaint,
                           CheckDone{window_error_text(outcome.error()), failure_info(outcome.error())});
          return;
        }
        // The plan is shared and const, so the window and a later update can hold it without
        // copying the whole check.
        const auto plan = std::make_shared<const CheckOutcome>(std::move(outcome).value());
        CheckSummary summary = summarize(*plan);
        summary.plan = plan;
        send_and_repaint(events, repaint, CheckDone{std::move(summary)});
      },
      [events, repaint](std::string error) { send_and_repaint(events, repaint, CheckDone{std::move(error)}); });
}

void ThreadTaskLauncher::start_update(UpdateInputs inputs, std::shared_ptr<ProgressSink> sink, EventSender events,
                                      RepaintFn repaint) {
  tasks_.start(
      [inputs = std::move(inputs), sink = std::move(sink), events, repaint] {
        const auto status = run_update(inputs, *sink);
        PatchDone done;
        if (!status.ok()) {
          done.error = window_error_text(status.error());
          // A cancelled status still fills the error, but the flag lets the window show the
          // cancelled phase instead.
          done.cancelled = status.error().cancelled();
          done.failure = failure_info(status.error());
        }
        send_and_repaint(events, repaint, done);
      },
      [events, repaint](std::string error) {
        // A runner failure is reported as not cancelled.
        send_and_repaint(events, repaint, PatchDone{std::move(error), false});
      });
}

void ThreadTaskLauncher::start_self_update(std::string base_url, ReleaseInfo release, std::filesystem::path launcher,
                                           EventSender events, RepaintFn repaint) {
  tasks_.start(
      [extra_ca_file = extra_ca_file_, base_url = std::move(base_url), release = std::move(release),
       launcher = std::move(launcher), events, repaint](const std::stop_token& stop) {
        // The task's stop token becomes the worker's cancel test, so stopping the group ends the
        // download.
        run_self_update_worker(extra_ca_file, base_url, release, launcher, events, repaint,
                               [stop] { return stop.stop_requested(); });
      },
      [events, repaint](std::string error) { send_and_repaint(events, repaint, SelfUpdateDone{std::move(error)}); });
}

void ThreadTaskLauncher::start_game(std::function<Status()> start, EventSender events, RepaintFn repaint) {
  tasks_.start(
      [start = std::move(start), events, repaint] {
        const Status started = start();
        GameStartDone done;
        if (!started.ok()) {
          // A failed game start uses the error's own render, not the window error text.
          done.error = started.error().render();
          done.failure = failure_info(started.error());
        }
        send_and_repaint(events, repaint, std::move(done));
      },
      [events, repaint](std::string error) { send_and_repaint(events, repaint, GameStartDone{std::move(error)}); });
}

std::optional<std::filesystem::path> ThreadTaskLauncher::own_executable() { return platform::own_executable_path(); }

void ThreadTaskLauncher::start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) {
  (void)platform::start_process(program, {}, working_dir);
}

}  // namespace zu::app
