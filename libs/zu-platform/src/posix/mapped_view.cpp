#include "zu/platform/mapped_view.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace zu::platform {
namespace {

std::size_t page_size() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// The guard of the thread inside read_guarded(), or null. A bus error on a
// thread with a guard jumps back into read_guarded(); on any other thread it
// goes to whatever handled the signal before.
thread_local sigjmp_buf* active_guard = nullptr;
struct sigaction previous_bus_action {};

void on_bus_error(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* guard = active_guard) {
    active_guard = nullptr;
    siglongjmp(*guard, 1);
  }
  if ((previous_bus_action.sa_flags & SA_SIGINFO) != 0 && previous_bus_action.sa_sigaction != nullptr) {
    previous_bus_action.sa_sigaction(signal, info, context);
    return;
  }
  if (previous_bus_action.sa_handler != SIG_IGN && previous_bus_action.sa_handler != SIG_DFL &&
      previous_bus_action.sa_handler != nullptr) {
    previous_bus_action.sa_handler(signal);
    return;
  }
  // The default action: returning re-runs the faulting access, which now
  // ends the process as it would have without this handler.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
}

void install_bus_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_bus_action);
  });
}

}  // namespace

void MappedView::release() noexcept {
  if (base_ != nullptr) munmap(base_, mapped_);
  data_ = nullptr;
  base_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

MappedView MappedView::map(const File& file, std::uint64_t offset, std::size_t length, std::error_code& ec) {
  if (length == 0 || !file.is_open()) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return {};
  }
  const std::uint64_t start = offset - offset % page_size();
  const auto lead = static_cast<std::size_t>(offset - start);
  // Populated at once: the pages of a file in the page cache are entered in
  // one call instead of one fault per few pages, which costs far more on a
  // virtual machine. Pages past a shrunk end are left out and still fault.
  void* base = mmap(nullptr, lead + length, PROT_READ, MAP_SHARED | MAP_POPULATE,
                    static_cast<int>(file.native_handle()), static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    ec = {errno, std::generic_category()};
    return {};
  }
  // Read front to back once: the kernel may read ahead further and drop
  // pages behind. Only a hint.
  static_cast<void>(madvise(base, lead + length, MADV_SEQUENTIAL));
  ec.clear();
  MappedView view;
  view.base_ = base;
  view.mapped_ = lead + length;
  view.data_ = static_cast<const std::uint8_t*>(base) + lead;
  view.size_ = length;
  return view;
}

std::error_code mapped_read_fault() { return std::make_error_code(std::errc::io_error); }

std::error_code read_guarded(void (*work)(void* context), void* context) {
  install_bus_handler();
  sigjmp_buf guard;
  // Saving the signal mask restores it after the jump (the handler ran with
  // SIGBUS in effect, though SA_NODEFER leaves it unblocked).
  if (sigsetjmp(guard, 1) != 0) return mapped_read_fault();
  active_guard = &guard;
  work(context);
  active_guard = nullptr;
  return {};
}

}  // namespace zu::platform
