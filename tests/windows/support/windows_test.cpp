/*
 * Implements the Windows test helpers: wine detection, a self-removing temporary folder, a scoped
 * environment variable, whole-file reads and writes through platform::File, wide-to-UTF-8
 * conversion, locating the recording child program and parsing its record, and a loopback
 * listener. TempFolder, ScopedEnvVar and LoopbackListener take their resource in the constructor
 * and give it back in the destructor, so a test ties each one to a scope. Winsock is started once
 * per process, by the first listener. wait_for_record polls for the child's record file and then
 * parses it through read_bytes.
 */
#include "support/windows_test.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstring>
#include <span>
#include <stdexcept>
#include <thread>

#include "zu/platform/file.h"
#include "zu/platform/process_info.h"

namespace zu::wintest {

namespace fs = std::filesystem;

// Wine's ntdll exports wine_get_version and Windows' ntdll does not, so the presence of that
// export alone tells the two apart.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TempFolder::TempFolder(std::wstring_view tag) {
  // Shared by every TempFolder in the process, so two folders made in the same tick with the same
  // tag still get different names.
  static std::atomic<unsigned> counter{0};
  const fs::path base = fs::temp_directory_path();
  // create_directory returns false when the name is already taken, and the loop tries the next
  // counter value; after 100 taken names it throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (std::wstring(tag) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64() % 100000));
    if (fs::create_directory(candidate)) {
      // canonical stores the full resolved form of the new folder, so every path built from path()
      // uses that spelling.
      path_ = fs::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // The error_code overload keeps the destructor from throwing when the folder's content cannot
  // all be removed.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

std::optional<std::wstring> get_env(const std::wstring& name) {
  // With a null buffer the call returns the size needed including the terminating NUL; 0 is taken
  // as an absent variable.
  const DWORD n = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name.c_str(), value.data(), n);
  // The second call returns the length without the NUL, so the resize drops the terminator from
  // the string.
  value.resize(got);
  return value;
}

void set_env(const std::wstring& name, const std::optional<std::wstring>& value) {
  // A null value deletes the variable, so nullopt both removes one and restores a variable that
  // did not exist before.
  SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace

ScopedEnvVar::ScopedEnvVar(std::wstring name, const std::optional<std::wstring>& value)
    : name_(std::move(name)), old_(get_env(name_)) {
  set_env(name_, value);
}

ScopedEnvVar::~ScopedEnvVar() { set_env(name_, old_); }

void write_bytes(const fs::path& path, std::string_view content) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::write_truncate, ec);
  if (ec) throw std::runtime_error("cannot create " + utf8(path.wstring()) + ": " + ec.message());
  if (auto write_ec = file.write_all(std::as_bytes(std::span(content)))) throw std::runtime_error(write_ec.message());
}

std::string read_bytes(const fs::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) throw std::runtime_error("cannot open " + utf8(path.wstring()) + ": " + ec.message());
  std::uint64_t size = 0;
  // The size is read first so the string is allocated once and filled by one exact read from
  // offset 0.
  if (auto size_ec = file.size(size)) throw std::runtime_error(size_ec.message());
  std::string content(size, '\0');
  if (auto read_ec = file.read_exact_at(0, std::as_writable_bytes(std::span(content)))) {
    throw std::runtime_error(read_ec.message());
  }
  return content;
}

std::string utf8(std::wstring_view wide) {
  // WideCharToMultiByte treats a zero length as an error, so empty input returns early.
  if (wide.empty()) return {};
  // The first call measures the UTF-8 byte count and the second writes exactly that many bytes; no
  // NUL is written because the length is passed explicitly.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

fs::path child_program() {
  const auto self = platform::own_executable_path();
  if (!self) throw std::runtime_error("own executable path unknown");
  return self->parent_path() / (std::wstring(child_program_name) + L".exe");
}

std::optional<ChildRecord> wait_for_record(const fs::path& record, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms; the deadline is checked only while the file is absent, so a record already
  // present is read even with a zero timeout.
  while (!fs::exists(record)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Fields end with a NUL: working folder, pid, then one per argument.
  const std::string text = read_bytes(record);
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Splits on each NUL, and text after the last NUL is not a field: folder NUL 1234 NUL a NUL
  // gives three fields.
  for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Fewer than two fields means no folder and pid; stoul throws if the pid field is not a number.
  if (fields.size() < 2) return std::nullopt;
  ChildRecord r;
  // The bytes are UTF-8, so they pass through u8string to build a path that decodes them as UTF-8
  // and not through the ANSI code page.
  r.working_dir = fs::path(std::u8string(fields[0].begin(), fields[0].end()));
  r.pid = static_cast<std::uint32_t>(std::stoul(fields[1]));
  r.args.assign(fields.begin() + 2, fields.end());
  return r;
}

namespace {

bool winsock_started() {
  // A function-local static: WSAStartup runs once, on first use and thread-safely, and its result
  // serves every later listener.
  static const bool ok = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ok;
}

}  // namespace

// Each early return leaves port_ at 0, so listening() reports false for an unparsable address,
// failed Winsock startup or any socket call that fails.
LoopbackListener::LoopbackListener(const std::string& address) : socket_(INVALID_SOCKET) {
  if (!winsock_started()) return;
  sockaddr_storage ss{};
  int len = 0;
  // Any colon marks an IPv6 literal such as ::1; otherwise the text is parsed as IPv4.
  const bool v6 = address.find(':') != std::string::npos;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1) return;
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1) return;
    len = sizeof(sockaddr_in);
  }
  const SOCKET s = socket(ss.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  socket_ = s;
  // The zeroed port asks the system for a free one; listen with a backlog of 16 lets connections
  // complete without any accept.
  if (bind(s, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(s, 16) != 0) return;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return;
  port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (socket_ != INVALID_SOCKET) closesocket(static_cast<SOCKET>(socket_));
}

// The temporary listener is destroyed at the end of the statement, closing its socket, so the
// returned port was free a moment ago; it is 0 if no listener could be made.
std::uint16_t closed_loopback_port() { return LoopbackListener("127.0.0.1").port(); }

}  // namespace zu::wintest
