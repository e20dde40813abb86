#include "texts/error_texts.h"

#include <fmt/format.h>

namespace zu::app {

// Each refusal needs an exact number of figures: three for no_space and two for rollback_refused.
// On any mismatch the case breaks out to nullopt. The sentence places the Spanish and English
// versions side by side, split by " / ".
std::optional<std::string> refusal_sentence(ErrorKind kind, std::span<const std::string> params) {
  switch (kind) {
    case ErrorKind::no_space:
      if (params.size() != 3) break;
      return fmt::format(
          "Espacio en disco insuficiente en {0}: la actualización necesita {1} y hay {2} libres. / Not enough disk "
          "space in {0}: the update needs {1} and {2} are free.",
          params[0], params[1], params[2]);
    case ErrorKind::rollback_refused:
      if (params.size() != 2) break;
      return fmt::format(
          "El servidor publica la versión {0} del cliente, anterior a la instalada ({1}): no se vuelve a una versión "
          "anterior. / The server publishes client version {0}, older than the installed one ({1}): the launcher "
          "does not go back to an earlier version.",
          params[0], params[1]);
    default: break;
  }
  return std::nullopt;
}

std::string window_error_text(const Error& error) {
  auto sentence = refusal_sentence(error.kind(), error.params());
  if (!sentence) return error.render();
  // Only the last chain entry is replaced, and the outer context stays as rendered. Errors without
  // a sentence use render unchanged.
  std::vector<std::string> chain = error.chain();
  chain.back() = std::move(*sentence);
  std::string out;
  for (const auto& part : chain) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

}  // namespace zu::app
