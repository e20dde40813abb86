// I/O fault trials of the update: the real `zupatch update` runs under
// fiu-run's POSIX preload, which makes write, pwrite, fsync, open and rename
// fail at random (each failure point at the trial's probability, from the
// trial's seed). Each run must end with status 0 and the game folder equal
// to the publication, or with status 1 and an error line, every loose file
// and archive entry holding its old or its new content and the archive
// opening. A plain update afterwards must leave the folder as published.
//
// Each set of failure points (all five, then each alone) runs at each
// probability with each seed. ZU_IO_FAULT_SEED sets the base seed (the
// seeds are base, base + 1, ...), ZU_IO_FAULT_SEEDS their number (2) and
// ZU_IO_FAULT_PROBABILITIES the probabilities (0.02,0.2 by default).
// One line per trial is printed, to be copied into reports. Skipped where
// fiu-run is not installed (package fiu-utils).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tool_process.h"
#include "update_trial.h"

#ifndef _WIN32

namespace zu::test {
namespace {

const fs::path fiu_run = "/usr/bin/fiu-run";
constexpr std::uint64_t default_io_seed = 20261214;
// A small archive: the trials are many, and a fault is as likely in a
// small write as in a large one.
constexpr std::uint64_t io_trial_archive_size = std::uint64_t{4} << 20;
// The calls that write the game folder and the work folder.
constexpr std::array<std::string_view, 5> failure_points = {
    "posix/io/rw/write", "posix/io/rw/pwrite", "posix/io/sync/fsync", "posix/io/oc/open", "posix/io/dir/rename"};

// The sets of failure points a trial enables: all of them, then each alone
// (alone, a call that comes late in a run, such as the archive's pwrite or
// fsync, is reached more often before an earlier failure ends the run).
std::vector<std::vector<std::string_view>> point_sets() {
  std::vector<std::vector<std::string_view>> sets = {{failure_points.begin(), failure_points.end()}};
  for (const auto point : failure_points) sets.push_back({point});
  return sets;
}

std::vector<double> probabilities() {
  const char* text = std::getenv("ZU_IO_FAULT_PROBABILITIES");
  std::string list = text != nullptr && *text != '\0' ? text : "0.02,0.2";
  std::vector<double> out;
  std::stringstream items(list);
  for (std::string p; std::getline(items, p, ',');) out.push_back(std::stod(p));
  return out;
}

class IoFaultTrials : public UpdateTrial {
 protected:
  IoFaultTrials() : UpdateTrial(io_trial_archive_size) {}

  void SetUp() override {
    if (!fs::exists(fiu_run)) GTEST_SKIP() << "fiu-run is not installed (Debian package fiu-utils)";
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's runtime must be the first library loaded, and
    // fiu-run preloads its own ahead of it: the tool would refuse to start.
    GTEST_SKIP() << "fiu-run's preloaded library cannot come after the address sanitizer's runtime";
#endif
    UpdateTrial::SetUp();
  }

  // The update under fiu-run, the failure points enabled at `probability`.
  [[nodiscard]] std::vector<std::string> faulty_update_args(std::span<const std::string_view> points,
                                                            double probability) const {
    std::vector<std::string> args = {fiu_run.string(), "-x", "-f", ""};
    for (const auto point : points) {
      args.emplace_back("-c");
      args.push_back(fmt::format("enable_random name={},probability={}", point, probability));
    }
    const auto update = client_args("update");
    args.insert(args.end(), update.begin(), update.end());
    return args;
  }
};

// The error line a failed run ends with, or nothing.
std::optional<std::string> error_line(const ToolRun& run) {
  for (auto line = run.lines.rbegin(); line != run.lines.rend(); ++line) {
    if (line->text.starts_with("error: ") && line->text.size() > 7) return line->text;
  }
  return std::nullopt;
}

TEST_F(IoFaultTrials, EveryRunEndsDoneOrWithAnErrorLeavingOldOrNewContentAndAPlainUpdateFinishes) {
  install_old_release();
  if (HasFatalFailure()) return;
  const std::uint64_t base_seed = env_number("ZU_IO_FAULT_SEED", default_io_seed);
  const std::uint64_t seeds = env_number("ZU_IO_FAULT_SEEDS", 2);

  fmt::print("I/O fault trials: {} failing at random, base seed {}\n", fmt::join(failure_points, ", "), base_seed);
  fmt::print("{:<5} {:<10} {:<6} {:<10} {:<6} {:<40} {:<42} {}\n", "trial", "fails", "p", "seed", "status", "error",
             "archive after the run", "after a plain update");
  std::map<std::string, int> outcomes;
  int index = 0;
  for (const auto& points : point_sets()) {
    const std::string fails =
        points.size() == 1 ? std::string(points.front().substr(points.front().rfind('/') + 1)) : "all";
    for (const double probability : probabilities()) {
      for (std::uint64_t s = 0; s < seeds; ++s) {
        ++index;
        const std::uint64_t seed = base_seed + s;
        SCOPED_TRACE(fmt::format("trial {}: {} failing with probability {}, seed {}", index, fails, probability, seed));
        reset_to_old_release();
        ToolRun run;
        {
          const ScopedEnv prng{"FIU_PRNG_SEED", std::to_string(seed)};
          run = run_tool(faulty_update_args(points, probability));
        }
        const std::string archive_state = describe_archive();
        const auto error = error_line(run);
        std::string status = run.exit_code ? std::to_string(*run.exit_code) : "signal";
        if (run.exit_code == 0) {
          EXPECT_EQ(differences(), std::vector<std::string>{}) << run.output();
          ++outcomes["0 (equal to the publication)"];
        } else {
          EXPECT_EQ(run.exit_code, 1) << run.output();
          EXPECT_TRUE(error.has_value()) << run.output();
          EXPECT_EQ(archive_faults(), std::vector<std::string>{}) << archive_state;
          EXPECT_EQ(loose_faults(), std::vector<std::string>{});
          ++outcomes[run.exit_code == 1 ? "1 (error)" : "other"];
        }

        const auto finish = run_tool(client_args("update"));
        EXPECT_TRUE(finish.succeeded()) << finish.output();
        const auto found = differences();
        EXPECT_EQ(found, std::vector<std::string>{});
        const std::string after = !finish.succeeded() ? "FAILED: " + finish.output()
                                  : found.empty()     ? "equal to publication"
                                                      : "DIFFERS: " + found.front();
        fmt::print("{:<5} {:<10} {:<6} {:<10} {:<6} {:<40} {:<42} {}\n", index, fails, probability, seed, status,
                   error ? error->substr(0, 40) : "-", archive_state, after);
        std::fflush(stdout);
      }
    }
  }
  fmt::print("outcomes:");
  for (const auto& [what, count] : outcomes) fmt::print(" {} x {};", count, what);
  fmt::print("\n");
}

}  // namespace
}  // namespace zu::test

#endif
