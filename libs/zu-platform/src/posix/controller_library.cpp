#include "zu/platform/controller_library.h"

namespace zu::platform {

// The toolkit reads controllers through the kernel here: no library to hold.
void hold_controller_library() {}

}  // namespace zu::platform
