#include "support/child_recorder.h"

#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace zu::test {

namespace fs = std::filesystem;

#ifdef _WIN32

// A copy of the Windows child program (tests/windows/helpers), which reads
// the record's path from "<program>.record" and writes its fields NUL-ended:
// working folder, process id, arguments.
void write_recording_program(const fs::path& program, const fs::path& record) {
  if (program.has_parent_path()) fs::create_directories(program.parent_path());
  fs::copy_file(ZU_CHILD_RECORDER_BIN, program, fs::copy_options::overwrite_existing);
  const auto name = record.u8string();
  fs::path beside = program;  // wide on Windows: any folder name is kept
  beside += ".record";
  write_file(beside, std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

std::optional<ChildRecord> wait_for_record(const fs::path& record, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The record can be seen a moment before it can be opened (the child's
  // rename is still finishing): it is read again until then.
  std::optional<std::string> read;
  while (!read) {
    if (fs::exists(record)) {
      try {
        read = read_file(record);
      } catch (const std::runtime_error&) {
      }
    }
    if (read) break;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string text = *read;
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    if (end == std::string::npos) break;
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 2) return std::nullopt;
  ChildRecord r;
  const std::u8string dir(fields[0].begin(), fields[0].end());
  r.working_dir = fs::path(dir);
  r.args.assign(fields.begin() + 2, fields.end());  // the process id is not compared
  return r;
}

#else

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

#endif

}  // namespace zu::test
