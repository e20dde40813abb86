// The status poller: a background thread that probes the server every 30
// seconds and leaves the result in the shared slot the window draws from.
// With a status URL it reads the server's status document and falls back to
// the TCP probe whenever that fails; without one it uses the TCP probe alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "fault/task_runner.h"
#include "server_status/server_status.h"
#include "zu/error.h"

namespace zu::app {

inline constexpr std::chrono::seconds status_probe_interval{30};

struct StatusProbeSettings {
  std::string host;  // login service; empty: no TCP probe
  std::uint16_t port = 6900;
  std::string url;  // status document; empty: TCP probe only
};

// An HTTP GET: the response's status code and whole body, or why none came.
struct HttpReply {
  long status = 0;
  std::string body;
};
using StatusFetch = std::function<Result<HttpReply>(const std::string& url)>;

// The status a document gives. Any HTTP status is accepted: only the body
// decides. Fails when the request or the document fails.
Result<StatusSnapshot> fetch_status(const std::string& url, const StatusFetch& fetch);

// One probe cycle, stored into the slot.
void run_probe_cycle(const StatusProbeSettings& settings, const StatusFetch& fetch, StatusSlot& slot);

// Creates the slot: online without count in screenshot mode and disabled
// when neither host nor URL is set (no thread in both cases); otherwise
// checking, with a task of `tasks` that runs a cycle at once and then every
// `status_probe_interval`, calling `repaint` after each, until the group asks
// it to stop (a cycle under way is finished first). A fault in the task ends
// it, shown as the task runner shows it, and leaves the slot disabled.
SharedStatus start_status_probe(const StatusProbeSettings& settings, bool screenshot_mode,
                                std::function<void()> repaint, StatusFetch fetch, TaskGroup& tasks);

}  // namespace zu::app
