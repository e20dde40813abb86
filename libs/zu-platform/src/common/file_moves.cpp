// The parts of a file that do not depend on the system: ownership of the
// handle moves with the object; close() is each system's.
#include <utility>

#include "zu/platform/file.h"

namespace zu::platform {

File::~File() { (void)close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, invalid)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, invalid);
  }
  return *this;
}

}  // namespace zu::platform
