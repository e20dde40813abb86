/*
 * Copies every argv entry unchanged into a string, without checking its encoding.
 */
#include "zu/platform/arguments.h"

namespace zu::platform {

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace zu::platform
