// Errors with a context chain, and the Result type every fallible call returns.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zu {

// What a caller may decide on. Decisions switch on the kind, never on the
// message text, which stays free to change.
enum class ErrorKind {
  ordinary,
  cancelled,            // the user asked to stop; never retried, never logged as a warning
  io,                   // the file system failed (read, write, open): says nothing about the bytes
  damaged_archive,      // an archive whose bytes no longer parse
  unsupported_version,  // a format version this program does not know
  not_found,            // what was asked for does not exist
  proxy_auth,           // the proxy answered 407: it wants credentials it was not given, or refused them
  in_use,               // another program holds a file open: trying again once it lets go may succeed
  start_failed,         // the system would not start a program it was asked to open
  no_space,             // too little free disk space; params: the folder, the room needed and the room free
  rollback_refused,     // the server offers an older client than the installed one; params: offered, installed
};

// An error message with the messages of the operations that led to it.
// The chain is kept outermost first: {"read state.json", "permission denied"}.
class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::ordinary)
      : chain_{std::move(message)}, kind_(kind) {}

  // Wraps this error in an outer message (the outer message comes first).
  Error& context(std::string outer) & {
    chain_.insert(chain_.begin(), std::move(outer));
    return *this;
  }
  Error&& context(std::string outer) && { return std::move(context(std::move(outer))); }

  // Gives the error its kind where the layer that knows it classifies it.
  Error&& with_kind(ErrorKind kind) && {
    kind_ = kind;
    return std::move(*this);
  }

  // Gives the error the figures its kind's sentence is made of: the window
  // and the tool word that sentence themselves.
  Error&& with_params(std::vector<std::string> params) && {
    params_ = std::move(params);
    return std::move(*this);
  }

  [[nodiscard]] const std::vector<std::string>& chain() const { return chain_; }
  [[nodiscard]] const std::vector<std::string>& params() const { return params_; }
  [[nodiscard]] const std::string& message() const { return chain_.front(); }
  [[nodiscard]] const std::string& root_cause() const { return chain_.back(); }
  [[nodiscard]] ErrorKind kind() const { return kind_; }
  [[nodiscard]] bool cancelled() const { return kind_ == ErrorKind::cancelled; }

  // The chain joined by ": ", outermost first: the form shown to users.
  [[nodiscard]] std::string render() const {
    std::string out;
    for (const auto& part : chain_) {
      if (!out.empty()) out += ": ";
      out += part;
    }
    return out;
  }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_;
  ErrorKind kind_;
  std::vector<std::string> params_;
};

// Either a value or an Error. A small stand-in for std::expected (C++23).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error& error() & { assert(!ok()); return std::get<1>(v_); }
  const Error& error() const& { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

  // Adds an outer message when this holds an error; a value passes unchanged.
  Result context(std::string outer) && {
    if (!ok()) error().context(std::move(outer));
    return std::move(*this);
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  Error& error() & { assert(failed_); return error_; }
  const Error& error() const& { assert(failed_); return error_; }
  Error&& error() && { assert(failed_); return std::move(error_); }

  Result context(std::string outer) && {
    if (failed_) error_.context(std::move(outer));
    return std::move(*this);
  }

 private:
  Error error_{""};
  bool failed_ = false;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace zu

// Propagation helpers. ZU_TRY returns the error of a failed Result<void>;
// ZU_TRY_ASSIGN declares `decl` from a successful Result<T> or returns its error.
#define ZU_CONCAT_INNER(a, b) a##b
#define ZU_CONCAT(a, b) ZU_CONCAT_INNER(a, b)

#define ZU_TRY(expr)                                                 \
  do {                                                               \
    auto zu_try_result_ = (expr);                                    \
    if (!zu_try_result_.ok()) return std::move(zu_try_result_).error(); \
  } while (false)

#define ZU_TRY_ASSIGN(decl, expr) ZU_TRY_ASSIGN_IMPL(ZU_CONCAT(zu_try_r_, __LINE__), decl, expr)
#define ZU_TRY_ASSIGN_IMPL(tmp, decl, expr)           \
  auto tmp = (expr);                                  \
  if (!tmp.ok()) return std::move(tmp).error();       \
  decl = std::move(tmp).value()
