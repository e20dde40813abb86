#include "cli.h"

#include <fmt/format.h>

#include <cstdio>

namespace zupatch {

void fail(const zu::Error& error) {
  fmt::print(stderr, "error: {}\n", error.render());
  throw CommandExit{1};
}

void check(const zu::Status& status) {
  if (!status.ok()) fail(status.error());
}

}  // namespace zupatch
