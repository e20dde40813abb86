// Independent pieces of work shared out among the processor's cores.
#pragma once

#include <cstddef>
#include <functional>

namespace zu {

// Calls work(i) for every i below `count`, on up to `max_threads` threads
// (this one included; 0 means one per hardware thread), each index exactly
// once. Callers write each result into slot i of their own vector, so the
// results keep the input's order whatever the threads' timing. When
// `stop()` answers true the indexes not yet started are skipped (it is
// asked before each one). An exception from `work` stops the others from
// starting new indexes and is thrown here once every thread has finished.
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work, std::size_t max_threads = 0,
                    const std::function<bool()>& stop = {});

// The same, calling work(i, worker) where `worker` numbers the thread that
// runs index i, below worker_count(count, max_threads). No two threads share
// a number, so callers can keep scratch memory per worker (a read buffer, a
// decompressor) and reuse it for every index that worker takes.
void for_each_index_on_workers(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work,
                               std::size_t max_threads = 0, const std::function<bool()>& stop = {});

// How many workers for_each_index_on_workers() numbers at most.
std::size_t worker_count(std::size_t count, std::size_t max_threads);

// The number of hardware threads, at least 1.
std::size_t hardware_threads();

}  // namespace zu
