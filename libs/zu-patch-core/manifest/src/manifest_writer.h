// The one compact JSON writer behind the canonical bytes and the published
// form of a manifest.
#pragma once

#include <string>

#include "zu/manifest.h"

namespace zu::detail {

enum class SignatureMember {
  // The signed form: signature written as null, and an optional part that
  // holds nothing else written as null.
  canonical,
  // Everything as it is in the record, signature included.
  as_is,
};

std::string write_manifest_compact(const Manifest& manifest, SignatureMember signature);

}  // namespace zu::detail
