// Which addresses the window opens: only web pages, never files or other
// schemes, and the register page only when one is configured.
#pragma once

#include <string>
#include <string_view>

namespace zu::app {

// The register page, trimmed of white space; empty: the button is disabled.
std::string trimmed_register_url(std::string_view url);

// Only web pages are opened from the window; anything else (files, custom
// schemes) could start programs on the player's machine.
bool is_web_url(std::string_view url);

}  // namespace zu::app
