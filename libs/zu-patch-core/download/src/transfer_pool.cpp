// One libcurl multi handle driven by one thread. Clients on other threads
// hand it their easy handles and wait; the multi handle's connection cache
// lets the transfers share connections, and an HTTP/2 server multiplexes
// them all over one.
#include "transfer_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zu {
namespace {

// How long the driver waits for socket activity before it asks every
// transfer's cancel question again.
constexpr int poll_ms = 200;

struct Job {
  CURL* easy = nullptr;
  const std::function<bool()>* cancelled = nullptr;
  detail::PooledOutcome outcome;
  bool finished = false;
};

}  // namespace

struct TransferPool::Impl {
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<Job*> incoming;  // guarded by mutex; handed to the driver
  bool stopping = false;       // guarded by mutex
  std::thread driver;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    {
      const std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    if (driver.joinable()) driver.join();
    curl_multi_cleanup(multi);
  }

  void finish(Job& job, CURLcode code, bool cancelled) {
    curl_multi_remove_handle(multi, job.easy);
    const std::lock_guard lock(mutex);
    job.outcome = {code, cancelled};
    job.finished = true;
    finished.notify_all();
  }

  // The driver thread: the only one that touches the multi handle after
  // construction (curl_multi_wakeup excepted, which is thread-safe).
  void drive() {
    std::vector<Job*> running;
    for (;;) {
      {
        const std::lock_guard lock(mutex);
        if (stopping && incoming.empty() && running.empty()) return;
        for (Job* job : incoming) {
          if (const CURLMcode added = curl_multi_add_handle(multi, job->easy); added != CURLM_OK) {
            job->outcome = {CURLE_FAILED_INIT, false};
            job->finished = true;
            finished.notify_all();
            continue;
          }
          running.push_back(job);
        }
        incoming.clear();
      }
      int still_running = 0;
      curl_multi_perform(multi, &still_running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        const auto it = std::find_if(running.begin(), running.end(),
                                     [&](const Job* job) { return job->easy == message->easy_handle; });
        if (it == running.end()) continue;
        Job* job = *it;
        running.erase(it);
        finish(*job, message->data.result, false);
      }
      // The cancel question is asked here as well as in the transfers'
      // progress callbacks, so a stop is seen within one poll whatever the
      // transfer is doing.
      for (auto it = running.begin(); it != running.end();) {
        Job* job = *it;
        if (job->cancelled != nullptr && *job->cancelled && (*job->cancelled)()) {
          it = running.erase(it);
          finish(*job, CURLE_ABORTED_BY_CALLBACK, true);
        } else {
          ++it;
        }
      }
      curl_multi_poll(multi, nullptr, 0, poll_ms, nullptr);
    }
  }
};

TransferPool::TransferPool(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TransferPool::~TransferPool() = default;

Result<std::shared_ptr<TransferPool>> make_transfer_pool() {
  detail::init_curl_once();
  auto impl = std::make_unique<TransferPool::Impl>();
  impl->multi = curl_multi_init();
  if (impl->multi == nullptr) return Error("curl_multi_init failed").context("build transfer pool");
  // Transfers to one HTTP/2 server share its connection (libcurl's default,
  // stated because the pool is built for it).
  curl_multi_setopt(impl->multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  TransferPool::Impl* raw = impl.get();
  impl->driver = std::thread([raw] { raw->drive(); });
  return std::shared_ptr<TransferPool>(new TransferPool(std::move(impl)));
}

namespace detail {

struct PoolAccess {
  static TransferPool::Impl& impl(TransferPool& pool) { return *pool.impl_; }
};

PooledOutcome run_in_pool(TransferPool& pool, CURL* easy, const std::function<bool()>& cancelled) {
  auto& impl = PoolAccess::impl(pool);
  Job job;
  job.easy = easy;
  job.cancelled = &cancelled;
  std::unique_lock lock(impl.mutex);
  impl.incoming.push_back(&job);
  curl_multi_wakeup(impl.multi);
  impl.finished.wait(lock, [&] { return job.finished; });
  return job.outcome;
}

}  // namespace detail
}  // namespace zu
