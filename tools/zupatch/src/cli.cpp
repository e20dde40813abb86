/*
 * Turns a zu::Error into the text an operator reads and ends the command. error_text joins the
 * error chain and, for two kinds of refusal whose parameter count matches, replaces the innermost
 * part with a Spanish and English sentence. fail prints that text and throws CommandExit{1}, and
 * check calls fail for a Status that holds an error.
 */
#include "cli.h"

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zupatch {
namespace {

std::optional<std::string> refusal_sentence(const zu::Error& error) {
  const auto& p = error.params();
  // The sentence is used only with exactly the three parameters it formats (folder, needed, free);
  // any other count falls back to the chain's own text.
  if (error.kind() == zu::ErrorKind::no_space && p.size() == 3) {
    return fmt::format(
        "Espacio en disco insuficiente en {0}: la actualización necesita {1} y hay {2} libres. / Not enough disk "
        "space in {0}: the update needs {1} and {2} are free.",
        p[0], p[1], p[2]);
  }
  if (error.kind() == zu::ErrorKind::rollback_refused && p.size() == 2) {
    return fmt::format(
        "El servidor publica la versión {0} del cliente, anterior a la instalada ({1}): no se vuelve a una versión "
        "anterior. / The server publishes client version {0}, older than the installed one ({1}): the launcher "
        "does not go back to an earlier version.",
        p[0], p[1]);
  }
  return std::nullopt;
}

}  // namespace

std::string error_text(const zu::Error& error) {
  std::vector<std::string> chain = error.chain();
  // Only the last, innermost part is reworded, so the outer context parts stay in front of the
  // sentence.
  if (auto sentence = refusal_sentence(error)) chain.back() = std::move(*sentence);
  std::string out;
  for (const auto& part : chain) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

void fail(const zu::Error& error) {
  fmt::print(stderr, "error: {}\n", error_text(error));
  // The exit status travels in the exception rather than through an immediate exit.
  throw CommandExit{1};
}

void check(const zu::Status& status) {
  if (!status.ok()) fail(status.error());
}

}  // namespace zupatch
