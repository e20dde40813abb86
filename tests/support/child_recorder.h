// A stand-in program for process tests: a small shell script that records
// how it was started (its working folder and its arguments) into a file.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zu::test {

struct ChildRecord {
  std::filesystem::path working_dir;  // physical path, links resolved
  std::vector<std::string> args;      // without the program name

  friend bool operator==(const ChildRecord&, const ChildRecord&) = default;
};

// Writes an executable script at `program` that, when run, writes its record
// to `record` (through a temporary name, so a reader never sees half of it).
void write_recording_program(const std::filesystem::path& program, const std::filesystem::path& record);

// The record once the program has written it; nullopt after `timeout`.
std::optional<ChildRecord> wait_for_record(const std::filesystem::path& record,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace zu::test
