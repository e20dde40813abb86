/*
 * Gives each test a uniquely named folder under the system temporary directory, removed with all
 * it holds on destruction, and sets or unsets an environment variable for one scope, putting the
 * earlier state back afterwards. On Windows the environment is read and written through UTF-16
 * calls, converting from and to UTF-8; elsewhere through getenv, setenv and unsetenv. The file
 * helpers write and read bytes unchanged, and fixture() joins a relative path to the
 * ZU_FIXTURES_DIR folder.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zu::test {

namespace {

#ifdef _WIN32

std::wstring widen(const std::string& utf8) {
  // Two passes: the first, with no buffer, returns the UTF-16 length, the second fills a string of
  // exactly that size; the input length is explicit, so no terminator is counted.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::optional<std::string> get_env(const std::string& name) {
  const std::wstring wide_name = widen(name);
  // The error is cleared first so that a stale one cannot decide the zero result below: only
  // ERROR_ENVVAR_NOT_FOUND means absent, any other zero is taken as an existing empty value.
  SetLastError(ERROR_SUCCESS);
  const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  // The first call's size counts the terminator, the second call returns the characters copied
  // without it, so the resize trims the trailing null.
  value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), n));
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// Both the C runtime's copy and the process environment change, in UTF-16.
// The runtime removes a variable given an empty value, so an empty value is
// then set in the process environment itself, which the platform layer reads.
void set_env(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = widen(name);
  const std::wstring wide_value = value ? widen(*value) : std::wstring();
  ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
  if (value) ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
}

#else

std::optional<std::string> get_env(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

#endif

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried; create_directory returns false for a name that already
  // exists, so a collision moves on to the next number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zu-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      // canonical resolves symbolic links and relative parts, so path() names the folder the way
      // the system itself reports it.
      path_ = std::filesystem::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added back to the folder first so that a test which removed them cannot
  // stop remove_all; errors are ignored because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Whether the variable existed at all is saved too, so the destructor can restore either the old
  // value or its absence.
  old_ = get_env(name_);
  set_env(name_, value);
}

// An old_ of nullopt unsets the variable again, so one created only for the scope does not outlive
// it.
ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

void write_file(const std::filesystem::path& path, std::string_view content) {
  // Missing parent folders are made first, so a test can write a nested path in one call.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the content byte for byte, with no line-end translation on Windows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // The stream state after the write reports both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  // Streaming the whole buffer reads the file in one go, bytes unchanged.
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path fixture(std::string_view relative) { return std::filesystem::path(ZU_FIXTURES_DIR) / relative; }

}  // namespace zu::test
