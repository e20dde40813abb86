// Internal faults: broken invariants of the program itself, never errors of the
// outside world (those are zu::Error). A failed ZU_ASSERT throws InternalFault,
// which carries where the check sits and what it says; the thread that runs
// into it ends, and the application's fault hook shows it to the user.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace zu {

struct FaultLocation {
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  // "file:line:column".
  [[nodiscard]] std::string render() const { return file + ":" + std::to_string(line) + ":" + std::to_string(column); }
};

class InternalFault : public std::exception {
 public:
  InternalFault(FaultLocation location, std::string message)
      : location_(std::move(location)), message_(std::move(message)) {}

  [[nodiscard]] const FaultLocation& location() const { return location_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  FaultLocation location_;
  std::string message_;
};

#if defined(__cpp_lib_source_location)
[[noreturn]] inline void assertion_failed(std::string message,
                                          std::source_location where = std::source_location::current()) {
  throw InternalFault({where.file_name(), static_cast<std::uint32_t>(where.line()),
                       static_cast<std::uint32_t>(where.column())},
                      std::move(message));
}
#else
// Compilers whose standard library lacks std::source_location (clang 14 with
// libstdc++ 12) still have the builtins it is made of.
[[noreturn]] inline void assertion_failed(std::string message, const char* file = __builtin_FILE(),
                                          std::uint32_t line = __builtin_LINE(),
                                          std::uint32_t column = __builtin_COLUMN()) {
  throw InternalFault({file, line, column}, std::move(message));
}
#endif

}  // namespace zu

// Checks an invariant in every build type. The location recorded is the one
// of the macro's use.
#define ZU_ASSERT(condition, message)                    \
  do {                                                   \
    if (!(condition)) ::zu::assertion_failed((message)); \
  } while (false)
