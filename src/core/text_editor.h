// Finding a text editor for "Open in Text Editor" on a freedesktop system:
// the default application of text/plain unless that is this program, else
// another application the desktop lists for text/plain, else $VISUAL or
// $EDITOR. Never this program, which would only open the file again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"

namespace corvalen {

// The desktop entry of this program ("com.corvalen.CorvalenTools.desktop").
inline constexpr const char* kOwnDesktopEntry = "com.corvalen.CorvalenTools.desktop";

// The words of a desktop entry's Exec value with the file put in for its
// field code (%f, %F; %u, %U as a file: URL) or appended when it has none;
// %i, %c and %k dropped. nullopt when the value does not parse.
CORVALEN_API std::optional<std::vector<std::string>> exec_command(std::string_view exec, const std::string& file);

// The Exec value of a desktop entry file; nullopt when it has none, or is
// hidden.
CORVALEN_API std::optional<std::string> desktop_entry_exec(const std::string& entry_path);

// Where a desktop entry id is found: applications/ under XDG_DATA_HOME, then
// under each of XDG_DATA_DIRS ("a-b.desktop" also as a/b.desktop). Empty
// when nowhere.
CORVALEN_API std::string find_desktop_entry(const std::string& id);

// The desktop entries that open text/plain, best first: the default the
// desktop reports (xdg-mime), then those of the mimeapps.list files and the
// mimeinfo.cache files.
CORVALEN_API std::vector<std::string> text_plain_handlers();

// The command opening file in a text editor that is not this program;
// nullopt when there is none. A terminal editor from $VISUAL or $EDITOR runs
// in x-terminal-emulator where there is one.
CORVALEN_API std::optional<std::vector<std::string>> find_text_editor(const std::string& file);

}  // namespace corvalen
