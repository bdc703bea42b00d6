// Start-up steps shared by the app and the headless runner.
#pragma once

#include <string>
#include <vector>

namespace corvalen {

// Info and above to standard error, one record per line.
void configure_logging();

// "Segoe UI", "Consolas" and the sidebar's house symbol render with close
// equivalents where those fonts are not installed.
void install_font_substitutions();

// For runs without a display (runner, tests): the offscreen platform, a
// private runtime directory when the session has none, and settings kept in
// a folder of their own that goes when the process ends.
void prepare_headless_environment();

// The directory holding tools/ and assets/: the executable's own directory
// (links to it, as in bin/ of an installed copy, are followed).
std::string base_directory();

// The files named on the command line, in their order, each made absolute
// against the working folder.
std::vector<std::string> command_line_files(const std::vector<std::string>& arguments);

}  // namespace corvalen
