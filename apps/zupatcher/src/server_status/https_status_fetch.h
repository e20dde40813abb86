// The status document's GET over the engine's HTTP client.
#pragma once

#include <cstdint>

#include "server_status/status_probe.h"
#include "zu/http.h"

namespace zu::app {

// Largest status document read (64 KiB; the document is a few dozen bytes).
// A longer body fails the fetch, which falls back to the TCP probe.
inline constexpr std::uint64_t max_status_document_bytes = 64 * 1024;

// The limits of a status request. The probe runs every 30 seconds and falls
// back to a TCP probe of at most 3 seconds, so a document that takes longer
// than 10 seconds is worth less than the fallback: 5 s to connect, 10 s in
// all, and the engine's low-speed limit.
NetworkLimits status_document_limits();

// A fetch for the status thread. Its client is built at the first call (on
// that thread) with `options` and `limits`, and kept, so later cycles reuse
// it; a client that cannot be built fails that fetch and is tried again at
// the next. Any HTTP status is returned with its body. For one thread at a
// time, like the client itself.
StatusFetch https_status_fetch(HttpClientOptions options, NetworkLimits limits = status_document_limits());

}  // namespace zu::app
