// One line naming the machine a benchmark ran on, so that figures from
// different machines can be compared: the SIMD level BLAKE3's runtime
// dispatch picks on this CPU, the hardware threads and the load average at
// the start (the benchmarks often share their machine).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zu::bench {

// The instruction set BLAKE3 dispatches to: AVX-512 needs AVX512F and
// AVX512VL, then AVX2, SSE4.1, SSE2, else its portable code.
inline const char* blake3_simd_level() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return "avx512";
  if (__builtin_cpu_supports("avx2")) return "avx2";
  if (__builtin_cpu_supports("sse4.1")) return "sse41";
  if (__builtin_cpu_supports("sse2")) return "sse2";
#endif
  return "portable";
}

inline void print_machine() {
  double load[3] = {-1, -1, -1};
#ifndef _WIN32
  if (getloadavg(load, 3) < 0) load[0] = load[1] = load[2] = -1;
#endif
  std::printf("machine: BLAKE3 SIMD %s, %u hardware threads, load average %.2f %.2f %.2f\n", blake3_simd_level(),
              std::thread::hardware_concurrency(), load[0], load[1], load[2]);
}

}  // namespace zu::bench
