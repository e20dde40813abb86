/*
 * Turns backslashes into slashes, then lowers the case of the UTF-8 result.
 */
#include <algorithm>

#include "unicode_case.h"
#include "zu/grf.h"

namespace zu {

std::string normalize_entry_name(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return unicode::to_lower_utf8(slashed);
}

}  // namespace zu
