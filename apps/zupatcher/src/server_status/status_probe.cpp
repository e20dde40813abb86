#include "server_status/status_probe.h"

#include <thread>

#include "fault/task_runner.h"
#include "server_status/status_document.h"
#include "server_status/tcp_probe.h"

namespace zu::app {

Result<StatusSnapshot> fetch_status(const std::string& url, const StatusFetch& fetch) {
  ZU_TRY_ASSIGN(const HttpReply reply, fetch(url));
  ZU_TRY_ASSIGN(const StatusDocument document, parse_status_document(reply.body));
  return status_of(document);
}

void run_probe_cycle(const StatusProbeSettings& settings, const StatusFetch& fetch, StatusSlot& slot) {
  if (settings.url.empty()) {
    slot.set_code(tcp_probe(settings.host, settings.port));
    return;
  }
  auto fetched = fetch_status(settings.url, fetch);
  slot.set(fetched.ok() ? *fetched : StatusSnapshot{tcp_probe(settings.host, settings.port), 0});
}

SharedStatus start_status_probe(const StatusProbeSettings& settings, bool screenshot_mode,
                                std::function<void()> repaint, StatusFetch fetch) {
  if (screenshot_mode) return std::make_shared<StatusSlot>(StatusCode::online);
  if (settings.host.empty() && settings.url.empty()) return std::make_shared<StatusSlot>(StatusCode::disabled);
  auto slot = std::make_shared<StatusSlot>(StatusCode::checking);
  // The task lives as long as the process and owns copies of everything. A
  // fault ends the probing: the badge then goes, as when none is configured.
  start_task(
      [settings, slot, repaint, fetch = std::move(fetch)] {
        for (;;) {
          run_probe_cycle(settings, fetch, *slot);
          if (repaint) repaint();
          std::this_thread::sleep_for(status_probe_interval);
        }
      },
      [slot, repaint](const std::string&) {
        slot->set_code(StatusCode::disabled);
        if (repaint) repaint();
      });
  return slot;
}

}  // namespace zu::app
