// Helpers of the Windows tests (built by the cross build, run under wine):
// wine detection, a temporary folder, environment variables set for one
// scope, whole-file helpers, the recording child program and a loopback
// listener.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zu::wintest {

// Whether the tests run under wine rather than on Windows.
bool under_wine();

// For the few services wine only stubs (taskbar, elevation prompts): such a
// test is skipped under wine rather than made to pass against a stub.
#define ZU_SKIP_UNDER_WINE(why) \
  if (::zu::wintest::under_wine()) GTEST_SKIP() << "wine cannot answer this: " << (why)

// A new folder in the temporary folder, named with `tag`, removed with its
// content on destruction.
class TempFolder {
 public:
  explicit TempFolder(std::wstring_view tag = L"zu-win-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::wstring_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, removes) an environment variable of this process
// for one scope; child processes inherit it.
class ScopedEnvVar {
 public:
  ScopedEnvVar(std::wstring name, const std::optional<std::wstring>& value);
  ~ScopedEnvVar();
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

void write_bytes(const std::filesystem::path& path, std::string_view content);
std::string read_bytes(const std::filesystem::path& path);

// UTF-8 text of a wide string, for messages and comparisons.
std::string utf8(std::wstring_view wide);

// The recording child program (helpers/child_recorder.cpp), built beside the
// test programs. Started with ZU_CHILD_RECORD naming a file, it writes its
// working folder, its pid and its arguments there; ZU_CHILD_HOLD names a file
// whose appearance it waits for before ending; ZU_CHILD_EXIT is its exit code.
std::filesystem::path child_program();
inline constexpr std::wstring_view child_program_name = L"zu_child_recorder";

struct ChildRecord {
  std::filesystem::path working_dir;
  std::uint32_t pid = 0;
  std::vector<std::string> args;  // UTF-8, without the program name
};

// The record once the child has written it; nullopt after `timeout`.
std::optional<ChildRecord> wait_for_record(const std::filesystem::path& record,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A listening TCP socket on 127.0.0.1 (or "::1") that accepts nothing: the
// system completes connections into its backlog.
class LoopbackListener {
 public:
  explicit LoopbackListener(const std::string& address = "127.0.0.1");
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  [[nodiscard]] bool listening() const { return port_ != 0; }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  std::uintptr_t socket_;
  std::uint16_t port_ = 0;
};

// A loopback port nothing listens on (bound once, then released).
std::uint16_t closed_loopback_port();

}  // namespace zu::wintest
