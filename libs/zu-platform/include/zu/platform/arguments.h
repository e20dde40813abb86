// The program's command-line arguments as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace zu::platform {

// Every argument, the program name first. On Windows they are read from the
// wide command line: main's argv is in the ANSI code page, which cannot hold
// every file name. Elsewhere argv is already the system's text and is
// returned as is.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace zu::platform
