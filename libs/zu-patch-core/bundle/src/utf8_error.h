// The position of the first byte that breaks strict UTF-8, for error messages
// that say where a stored name goes wrong.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zu {

// nullopt for valid UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF); otherwise the offset of the sequence that is not.
std::optional<std::size_t> utf8_error_offset(std::string_view text);

}  // namespace zu
