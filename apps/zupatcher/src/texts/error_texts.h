// Errors as the window shows them. The core's refusals that the player must
// read in either language (too little disk space, an older client offered)
// carry a kind and their figures; their sentence is worded here.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zu/error.h"

namespace zu::app {

// The sentence of a refusal, in both of the launcher's languages, made from
// its figures; nullopt for any other kind, or figures that do not fit it.
std::optional<std::string> refusal_sentence(ErrorKind kind, std::span<const std::string> params);

// The error's chain joined by ": ", outermost first, with the innermost
// message replaced by its refusal sentence where it has one.
std::string window_error_text(const Error& error);

}  // namespace zu::app
