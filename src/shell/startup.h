// Start-up steps shared by the app and the headless runner.
#pragma once

#include <string>

namespace corvalen {

// Info and above to standard error, one record per line.
void configure_logging();

// "Segoe UI", "Consolas" and the sidebar's house symbol render with close
// equivalents where those fonts are not installed.
void install_font_substitutions();

// For runs without a display (runner, tests): the offscreen platform, and a
// private runtime directory when the session has none.
void prepare_headless_environment();

// The directory holding tools/ and assets/: the executable's own directory.
std::string base_directory();

}  // namespace corvalen
