// Crash trials of the update: the real `zupatch update` is killed with
// SIGKILL at seeded moments spread over an update run (and some aimed at the
// GRF archive writes). After each kill, without any repair, the archive must
// open with every published entry holding its old or its new content (or
// absent when it is new); then a plain `zupatch update` must leave the game
// folder exactly as published, record the manifest in the state and leave
// no lock that blocks the next run.
//
// ZU_FAULT_SEED sets the base seed (trial i uses base + i), ZU_FAULT_TRIALS
// the number of trials spread over the run and ZU_FAULT_AIMED the number
// aimed at the rewrites; ZU_FAULT_ATOMIC=1 runs them with --atomic-grf.
// ZU_FAULT_KILL_AT=0.02,1.5 replays kills at those seconds after the start
// instead (the seeded moments depend on the measured run's length).
// One line per trial is printed, to be copied into reports.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "client_release.h"
#include "publication.h"
#include "tool_process.h"
#include "trial_plan.h"
#include "update_trial.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/instance_lock.h"
#include "zu/paths.h"
#include "zu/state.h"

// The trials kill the tool with a POSIX signal.
#ifndef _WIN32

#include <signal.h>
#include <sys/stat.h>

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t default_seed = 20261213;

// The moments at which any of some files was seen changed (written, grown,
// replaced, created or removed), polled by the caller.
class ChangeWatch {
 public:
  explicit ChangeWatch(std::vector<fs::path> files) : files_(std::move(files)), last_(files_.size()) {}

  void poll(Seconds now) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      struct stat st {};
      const bool exists = ::stat(files_[i].c_str(), &st) == 0;
      const Look look{exists, exists ? st.st_ino : 0, exists ? st.st_size : 0, exists ? st.st_mtim.tv_sec : 0,
                      exists ? st.st_mtim.tv_nsec : 0};
      if (look != last_[i]) {
        if (seen_) changes.push_back(now);
        last_[i] = look;
      }
    }
    seen_ = true;
  }

  std::vector<Seconds> changes;

 private:
  struct Look {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  std::vector<fs::path> files_;
  std::vector<Look> last_;
  bool seen_ = false;
};

// One line of the trials' table.
void print_row(std::string_view trial, std::string_view seed, std::string_view at, std::string_view phase,
               std::string_view lock, std::string_view archive, std::string_view repair, std::string_view result) {
  fmt::print("{:<5} {:<10} {:<8} {:<34} {:<5} {:<42} {:<14} {}\n", trial, seed, at, phase, lock, archive, repair,
             result);
}

// Kills at the moment, watching `files` for the archive's first change when
// the moment is counted from it.
KillRule kill_rule(const KillMoment& moment, std::vector<fs::path> files) {
  struct Aim {
    KillMoment moment;
    ChangeWatch watch;
    std::optional<Seconds> from;  // when the anchor line came
    std::optional<Seconds> deadline;
  };
  auto aim = std::make_shared<Aim>(Aim{moment, ChangeWatch(std::move(files)), std::nullopt, std::nullopt});
  return [aim](Seconds now, const std::vector<OutputLine>& lines) {
    const KillMoment& m = aim->moment;
    if (m.in_rewrite) aim->watch.poll(now);
    if (!aim->from) {
      if (m.anchor.empty()) aim->from = Seconds::zero();
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.text == m.anchor; });
      if (line != lines.end()) aim->from = line->at;
      aim->watch.changes.clear();  // only changes after the anchor count
    } else if (!aim->deadline) {
      if (!m.in_rewrite) {
        aim->deadline = *aim->from + m.after;
      } else if (!aim->watch.changes.empty()) {
        aim->deadline = aim->watch.changes.front() + m.after;
      }
    }
    return aim->deadline && now >= *aim->deadline;
  };
}

// The crash trials' game folder and its comparisons (update_trial.h).
class CrashTrials : public UpdateTrial {};

TEST_F(CrashTrials, AfterAKillAtAnyMomentTheArchiveIsOldOrNewAndAPlainUpdateEndsEqualToThePublication) {
  install_old_release();
  if (HasFatalFailure()) return;

  // An uninterrupted run: its length and the moments it wrote the archive
  // place the kills, and its result shows that the comparisons below accept
  // a good update.
  reset_to_old_release();
  ChangeWatch watch(archive_files());
  const auto full = run_tool(client_args("update"), [&](Seconds now, const std::vector<OutputLine>&) {
    watch.poll(now);
    return false;
  });
  ASSERT_TRUE(full.succeeded()) << full.output();
  EXPECT_EQ(differences(), std::vector<std::string>{});
  const auto windows = rewrite_windows(full.lines, watch.changes);
  EXPECT_EQ(windows.size(), 1u) << full.output();  // one rewrite, whatever the bundles

  const std::uint64_t base_seed = env_number("ZU_FAULT_SEED", default_seed);
  const auto spread = static_cast<int>(env_number("ZU_FAULT_TRIALS", 10));
  const auto aimed = static_cast<int>(env_number("ZU_FAULT_AIMED", 4));
  auto moments = kill_moments(base_seed, spread, aimed, full.lines, full.took, windows);
  if (const char* replay = std::getenv("ZU_FAULT_KILL_AT"); replay != nullptr && *replay != '\0') {
    moments.clear();
    std::stringstream list(replay);
    for (std::string at; std::getline(list, at, ',');) {
      moments.push_back({0, Seconds(std::stod(at)), {}, Seconds(std::stod(at)), false});
    }
  }

  fmt::print("crash trials: base seed {}, {} GRF writes, uninterrupted update {:.3f} s, archive written at", base_seed,
             atomic_ ? "atomic" : "in-place", full.took.count());
  for (const auto& w : windows)
    fmt::print(" {:.3f}-{:.3f}", w.first_change.count(), (w.first_change + w.length).count());
  fmt::print(
      " s\n(kill s: the moment in that run, counted in a trial from the last output line before it; "
      "+t: t s after a rewrite began)\n");
  print_row("trial", "seed", "kill s", "phase at the kill", "lock", "archive after the kill", "update",
            "after the update");
  int index = 0;
  for (const auto& moment : moments) {
    ++index;
    SCOPED_TRACE(fmt::format("trial {} seed {}: kill {:.3f} s after {}{}", index, moment.seed, moment.after.count(),
                             moment.in_rewrite ? "the first archive change after " : "",
                             moment.anchor.empty() ? "the start" : "\"" + moment.anchor + "\""));
    // A run can end before a late moment on a busy machine: try again.
    ToolRun killed;
    for (int attempt = 0; attempt < 3 && !killed.killed; ++attempt) {
      reset_to_old_release();
      killed = run_tool(client_args("update"), kill_rule(moment, archive_files()));
    }
    const std::string phase = killed.killed ? phase_at_end(killed.lines) : "ended before the kill";
    const bool lock_left = fs::exists(pub_.game() / lock_file_name);
    const std::string archive_state = describe_archive();
    EXPECT_EQ(archive_faults(), std::vector<std::string>{}) << archive_state;

    const auto finish = run_tool(client_args("update"));
    EXPECT_TRUE(finish.succeeded()) << finish.output();
    auto found = differences();
    // A second run takes the lock and finds nothing to do; so does the check.
    const auto again = run_tool(client_args("update"));
    if (!again.succeeded() || again.lines.empty() || again.lines.back().text != "Cliente actualizado.") {
      found.push_back("second update: " + again.output());
    }
    const auto check = run_tool(client_args("check"));
    if (!check.succeeded() || check.output() != "pending 0 files (0 bytes)\n") {
      found.push_back("check: " + check.output());
    }
    EXPECT_EQ(found, std::vector<std::string>{});

    const std::string finish_text =
        fmt::format("{} {:.2f} s", finish.succeeded() ? "ok" : "FAILED", finish.took.count());
    const std::string result = found.empty() ? "equal to publication; " + leftovers() : "DIFFERS: " + found.front();
    const std::string at_text = moment.in_rewrite ? fmt::format("+{:.3f}", moment.after.count())
                                                  : fmt::format("{:.3f}", moment.in_reference.count());
    print_row(std::to_string(index), std::to_string(moment.seed), at_text, phase, lock_left ? "left" : "-",
              archive_state, finish_text, result);
    std::fflush(stdout);
  }
}

// Two moments the seeded trials do not reach: a kill inside an archive
// rewrite of a repair, and a Ctrl-C inside an archive rewrite of an update.
// An interrupt is a cancel: the rewrite finishes before the tool stops, so
// the archive is whole at once; after one more repair both folders equal the
// publication.
TEST_F(CrashTrials, AKillDuringARepairAndAnInterruptDuringARewriteEndEqualToThePublication) {
  install_old_release();
  if (HasFatalFailure()) return;
  const KillMoment in_first_rewrite{0, Seconds::zero(), "", Seconds(0.02), true};

  struct Stop {
    const char* what;
    bool repair;
    int signal_number;
  };
  for (const Stop stop :
       {Stop{"SIGKILL during update --repair", true, SIGKILL}, Stop{"SIGINT during update", false, SIGINT}}) {
    SCOPED_TRACE(stop.what);
    reset_to_old_release();
    const auto stopped =
        run_tool(client_args("update", stop.repair), kill_rule(in_first_rewrite, archive_files()), stop.signal_number);
    const std::string archive_state = describe_archive();
    if (stop.signal_number == SIGINT) {
      // Cancelled (130), or done when the signal came after the last download.
      EXPECT_TRUE(stopped.exit_code == 130 || stopped.exit_code == 0) << stopped.output();
      EXPECT_TRUE(archive_state.find(" 0 broken") != std::string::npos &&
                  archive_state.find("unreadable") == std::string::npos)
          << archive_state;
      EXPECT_FALSE(fs::exists(pub_.game() / lock_file_name));
    }
    const auto repair = run_tool(client_args("update", true));
    EXPECT_TRUE(repair.succeeded()) << repair.output();
    EXPECT_EQ(differences(), std::vector<std::string>{});
    print_row(stop.signal_number == SIGINT ? "int" : "kill", "-", "+0.020",
              stopped.signalled ? phase_at_end(stopped.lines) : "ended before the signal", "-", archive_state,
              repair.succeeded() ? "ok" : "FAILED", stop.what);
  }
}

}  // namespace
}  // namespace zu::test

#endif
