/*
 * Runs the status poller. Each cycle either fetches and parses the status document or, with no URL
 * or a failed fetch, falls back to a TCP connect, and writes the result into the shared slot.
 * start_status_probe creates that slot and starts the looping task that repeats the cycle until
 * its group stops it.
 */
#include "server_status/status_probe.h"

#include "fault/task_runner.h"
#include "server_status/status_document.h"
#include "server_status/tcp_probe.h"

namespace zu::app {

// Any failure of the request or of the parse comes back as the error.
Result<StatusSnapshot> fetch_status(const std::string& url, const StatusFetch& fetch) {
  ZU_TRY_ASSIGN(const HttpReply reply, fetch(url));
  ZU_TRY_ASSIGN(const StatusDocument document, parse_status_document(reply.body));
  return status_of(document);
}

void run_probe_cycle(const StatusProbeSettings& settings, const StatusFetch& fetch, StatusSlot& slot) {
  if (settings.url.empty()) {
    // set_code leaves the slot's players count as the last cycle set it.
    slot.set_code(tcp_probe(settings.host, settings.port));
    return;
  }
  auto fetched = fetch_status(settings.url, fetch);
  // A failed fetch falls back to TCP and clears the count. With a URL but no host, tcp_probe gives
  // disabled, which hides the badge for that cycle.
  slot.set(fetched.ok() ? *fetched : StatusSnapshot{tcp_probe(settings.host, settings.port), 0});
}

SharedStatus start_status_probe(const StatusProbeSettings& settings, bool screenshot_mode,
                                std::function<void()> repaint, StatusFetch fetch, TaskGroup& tasks) {
  if (screenshot_mode) return std::make_shared<StatusSlot>(StatusCode::online);
  if (settings.host.empty() && settings.url.empty()) return std::make_shared<StatusSlot>(StatusCode::disabled);
  auto slot = std::make_shared<StatusSlot>(StatusCode::checking);
  // The task owns copies of everything and runs until its group stops it. A
  // fault ends the probing: the badge then goes, as when none is configured.
  tasks.start(
      [settings, slot, repaint, fetch = std::move(fetch)](const std::stop_token& stop) {
        // In this do-while the first cycle runs at once, before any wait.
        do {
          run_probe_cycle(settings, fetch, *slot);
          // repaint may be empty, so it is checked before each call.
          if (repaint) repaint();
        } while (!wait_for_stop(stop, status_probe_interval));
      },
      [slot, repaint](const std::string&) {
        // Runs when the task faults: the slot turns disabled, hiding the badge, and a repaint
        // shows the change.
        slot->set_code(StatusCode::disabled);
        if (repaint) repaint();
      });
  return slot;
}

}  // namespace zu::app
