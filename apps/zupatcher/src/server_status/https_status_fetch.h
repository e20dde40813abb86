// The status document's GET over the engine's HTTP client.
#pragma once

#include "server_status/status_probe.h"
#include "zu/http.h"

namespace zu::app {

// A fetch for the status thread. Its client is built at the first call (on
// that thread) and kept, so later cycles reuse it; a client that cannot be
// built fails that fetch and is tried again at the next. Any HTTP status is
// returned with its body. For one thread at a time, like the client itself.
StatusFetch https_status_fetch(HttpClientOptions options);

}  // namespace zu::app
