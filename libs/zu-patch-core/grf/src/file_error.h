// A failed file call of the archive code as an error: the system's message,
// marked as an I/O failure (it says nothing about the archive's bytes).
#pragma once

#include <system_error>

#include "zu/error.h"

namespace zu {

inline Error file_error(const std::error_code& ec) { return Error(ec.message(), ErrorKind::io); }

}  // namespace zu
