#include "support/child_recorder.h"

#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace zu::test {

namespace fs = std::filesystem;

void write_recording_program(const fs::path& program, const fs::path& record) {
  // Single quotes keep the record path literal (the test folders hold none).
  const std::string out = record.string();
  write_file(program,
             "#!/bin/sh\n"
             "out='" +
                 out +
                 "'\n"
                 "{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.part\" && mv \"$out.part\" "
                 "\"$out\"\n");
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::replace);
}

std::optional<ChildRecord> wait_for_record(const fs::path& record, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(record)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::istringstream in(read_file(record));
  ChildRecord r;
  std::string line;
  std::getline(in, line);
  r.working_dir = line;
  while (std::getline(in, line)) r.args.push_back(line);
  return r;
}

}  // namespace zu::test
