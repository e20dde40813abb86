// The libcurl side of a TransferPool: how an HttpClient hands its handle to
// the pool's thread and waits for the transfer to end.
#pragma once

#include <curl/curl.h>

#include <functional>

#include "zu/http.h"

namespace zu::detail {

// libcurl's global set-up, once per process, before the first handle.
void init_curl_once();

struct PooledOutcome {
  CURLcode code = CURLE_OK;
  // The pool ended the transfer because `cancelled` answered true.
  bool cancelled = false;
};

// Runs `easy` (fully configured, in no other multi handle) on the pool's
// thread and blocks until it ends. The handle's callbacks run on that thread
// meanwhile. `cancelled` is asked at least every 200 ms; answering true ends
// the transfer.
PooledOutcome run_in_pool(TransferPool& pool, CURL* easy, const std::function<bool()>& cancelled);

}  // namespace zu::detail
