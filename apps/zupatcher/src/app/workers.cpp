#include "app/workers.h"

#include <thread>

#include "fault/fault_report.h"
#include "zu/assert.h"
#include "zu/platform/env.h"
#include "zu/platform/process.h"
#include "zu/runner.h"

namespace zu::app {
namespace {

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

void guard_worker(const std::function<void()>& body, const std::function<void(std::string error)>& complete) {
  try {
    body();
  } catch (const InternalFault& fault) {
    report_fault(std::current_exception());
    complete(fault.location().render() + ": " + fault.message());
  } catch (const std::exception& e) {
    complete(std::string("error interno: ") + e.what());
  } catch (...) {
    complete("error interno");
  }
}

void ThreadTaskLauncher::start_check(PatchContext context, EventSender events, RepaintFn repaint) {
  std::thread([context = std::move(context), events = std::move(events), repaint = std::move(repaint)] {
    guard_worker(
        [&] {
          auto outcome = check_client(context);
          TaskEvent event = outcome.ok() ? CheckDone{summarize(*outcome)} : CheckDone{outcome.error().render()};
          send_and_repaint(events, repaint, std::move(event));
        },
        [&](std::string error) { send_and_repaint(events, repaint, CheckDone{std::move(error)}); });
  }).detach();
}

void ThreadTaskLauncher::start_update(PatchContext context, std::shared_ptr<ProgressSink> sink, EventSender events,
                                      RepaintFn repaint) {
  std::thread([context = std::move(context), sink = std::move(sink), events = std::move(events),
               repaint = std::move(repaint)] {
    guard_worker(
        [&] {
          const auto status = run_update(context, *sink);
          PatchDone done;
          if (!status.ok()) {
            done.error = status.error().render();
            done.cancelled = status.error().cancelled();
          }
          send_and_repaint(events, repaint, done);
        },
        [&](std::string error) { send_and_repaint(events, repaint, PatchDone{std::move(error), false}); });
  }).detach();
}

void ThreadTaskLauncher::start_self_update(std::string /*base_url*/, ReleaseInfo /*release*/,
                                           std::filesystem::path /*launcher*/, EventSender events,
                                           RepaintFn repaint) {
  send_and_repaint(events, repaint, SelfUpdateDone{std::string("actualización del launcher no disponible")});
}

std::optional<std::filesystem::path> ThreadTaskLauncher::own_executable() { return platform::own_executable_path(); }

void ThreadTaskLauncher::start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) {
  (void)platform::start_process(program, {}, working_dir);
}

}  // namespace zu::app
