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

// The number of hardware threads, at least 1.
std::size_t hardware_threads();

}  // namespace zu
