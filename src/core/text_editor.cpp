/*
 * Builds the command line that opens a file in an external text editor. Candidate desktop entry
 * ids come from xdg-mime and the desktop's list files; each id is resolved to an entry file, its
 * Exec value is unescaped, and that value is split into words with the file filled in. A candidate
 * that fails at one of these steps is passed over for the next, and the environment variables are
 * tried last. Nothing is cached, so each search reads the environment and files again.
 */
#include "core/text_editor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

namespace corvalen {
namespace {

std::string env(const char* name) { return qEnvironmentVariable(name).toStdString(); }

// Empty parts are dropped, so "a::b" gives "a" and "b", and an empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// The folders of a variable holding a ':' list, or its fallback.
std::vector<std::string> dirs_of(const char* variable, const std::string& fallback) {
  // An empty variable counts as unset, so both cases take the fallback.
  const std::string value = env(variable);
  return split(value.empty() ? fallback : value, ':');
}

std::string data_home() {
  const std::string v = env("XDG_DATA_HOME");
  return v.empty() ? QDir::homePath().toStdString() + "/.local/share" : v;
}

std::string config_home() {
  const std::string v = env("XDG_CONFIG_HOME");
  return v.empty() ? QDir::homePath().toStdString() + "/.config" : v;
}

std::vector<std::string> application_dirs() {
  // The user's own folder comes first, so an entry there hides a system entry with the same id.
  std::vector<std::string> dirs{data_home() + "/applications"};
  for (const auto& d : dirs_of("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) dirs.push_back(d + "/applications");
  return dirs;
}

// The values of `key` in the groups named in `groups` of a freedesktop
// key file (desktop entry, mimeapps.list, mimeinfo.cache).
std::vector<std::string> key_file_values(const std::string& path, const std::vector<std::string>& groups,
                                         const std::string& key) {
  std::vector<std::string> values;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return values;
  bool in_group = false;
  while (!file.atEnd()) {
    const std::string line = trimmed(file.readLine(1 << 16).toStdString());
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Cuts off the two brackets, so "[MIME Cache]" is compared as "MIME Cache". The flag holds
      // until the next group header.
      in_group = std::find(groups.begin(), groups.end(), line.substr(1, line.size() - 2)) != groups.end();
      continue;
    }
    if (!in_group) continue;
    const auto eq = line.find('=');
    // The whole key must match, so a localised key such as "Name[de]" is not taken for "Name".
    if (eq == std::string::npos || trimmed(line.substr(0, eq)) != key) continue;
    values.push_back(trimmed(line.substr(eq + 1)));
  }
  return values;
}

bool is_own(const std::string& id) { return id == kOwnDesktopEntry; }

// Needs a command with at least one word. Comparing the file name alone recognises the program
// whatever folder its path gives.
bool runs_this_program(const std::vector<std::string>& command) {
  const std::string program = QFileInfo(QString::fromStdString(command.front())).fileName().toStdString();
  return program == "corvalen-tools";
}

}  // namespace

std::optional<std::vector<std::string>> exec_command(std::string_view exec, const std::string& file) {
  // Words first (double quotes group, a backslash in quotes escapes the next
  // character), then the field codes of each word.
  std::vector<std::string> words;
  std::string word;
  // in_word is kept apart from the text of word so that a quoted empty string still counts: a "" b
  // gives three words, the middle one empty.
  bool in_word = false, quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        word += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // A quote still open at the end makes the whole value invalid, rather than guessing where the
  // word stops.
  if (quoted) return std::nullopt;
  if (in_word) words.push_back(word);
  if (words.empty()) return std::nullopt;

  const std::string url = QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString();
  std::vector<std::string> command;
  bool placed = false;
  for (const auto& w : words) {
    // A code standing alone becomes exactly one argument, so a path with blanks stays whole. The
    // list forms %F and %U also get just this one file.
    if (w == "%f" || w == "%F") {
      command.push_back(file);
      placed = true;
      continue;
    }
    if (w == "%u" || w == "%U") {
      command.push_back(url);
      placed = true;
      continue;
    }
    if (w == "%i" || w == "%c" || w == "%k") continue;
    std::string out;
    for (std::size_t i = 0; i < w.size(); ++i) {
      // A percent sign that ends the word has no code after it and is kept. Otherwise codes are
      // replaced inside the word: with /tmp/a.txt, "--open=%f" becomes "--open=/tmp/a.txt", and
      // "%%" becomes "%".
      if (w[i] != '%' || i + 1 >= w.size()) {
        out += w[i];
        continue;
      }
      const char code = w[++i];
      if (code == '%') out += '%';
      if (code == 'f' || code == 'F') {
        out += file;
        placed = true;
      }
      if (code == 'u' || code == 'U') {
        out += url;
        placed = true;
      }
      // Other codes (deprecated ones included) stand for nothing.
    }
    command.push_back(out);
  }
  // Also keeps the result from being empty when every word was a dropped code; find_text_editor
  // relies on that when it looks at the first word.
  if (!placed) command.push_back(file);
  return command;
}

std::optional<std::string> desktop_entry_exec(const std::string& entry_path) {
  const std::vector<std::string> group{"Desktop Entry"};
  for (const auto& hidden : key_file_values(entry_path, group, "Hidden")) {
    if (hidden == "true") return std::nullopt;
  }
  const auto exec = key_file_values(entry_path, group, "Exec");
  // The first Exec line counts, and an empty one is treated like a missing one.
  if (exec.empty() || exec.front().empty()) return std::nullopt;
  // The key file's own escapes; the quoting is exec_command's.
  std::string value;
  const std::string& raw = exec.front();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      const char n = raw[++i];
      if (n == 's') {
        value += ' ';
      } else if (n == 't') {
        value += '\t';
      } else if (n == '\\') {
        value += "\\\\";  // stays an escape for the quoting
      } else {
        // Other escapes keep their backslash, so \" reaches exec_command intact and gives a
        // literal quote inside a quoted word.
        value += '\\';
        value += n;
      }
    } else {
      value += raw[i];
    }
  }
  return value;
}

std::string find_desktop_entry(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos) return {};
  for (const auto& dir : application_dirs()) {
    const std::string direct = dir + "/" + id;
    if (QFileInfo(QString::fromStdString(direct)).isFile()) return direct;
    // "kde-kate.desktop" may live in applications/kde/kate.desktop.
    std::string nested = id;
    // Without a dash nested equals id, and the check below skips a second look at the same path.
    std::replace(nested.begin(), nested.end(), '-', '/');
    const std::string sub = dir + "/" + nested;
    if (nested != id && QFileInfo(QString::fromStdString(sub)).isFile()) return sub;
  }
  return {};
}

std::vector<std::string> text_plain_handlers() {
  std::vector<std::string> ids;
  auto add = [&ids](const std::string& list) {
    for (const auto& id : split(list, ';')) {
      const std::string t = trimmed(id);
      // A repeated id keeps its first place, because the order of the list is the order of
      // preference. Trimming also removes the line break that ends the xdg-mime output.
      if (!t.empty() && std::find(ids.begin(), ids.end(), t) == ids.end()) ids.push_back(t);
    }
  };
  if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // Blocks for up to five seconds. A timeout, crash or non-zero exit adds nothing, and the list
    // files still supply ids.
    if (query.waitForFinished(5000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0) {
      add(query.readAllStandardOutput().toStdString());
    }
  }
  std::vector<std::string> lists{config_home() + "/mimeapps.list"};
  for (const auto& d : dirs_of("XDG_CONFIG_DIRS", "/etc/xdg")) lists.push_back(d + "/mimeapps.list");
  for (const auto& d : application_dirs()) lists.push_back(d + "/mimeapps.list");
  for (const auto& l : lists) {
    // Values come in the order they stand in the file, whichever of the two groups holds them.
    for (const auto& v : key_file_values(l, {"Default Applications", "Added Associations"}, "text/plain")) add(v);
  }
  for (const auto& d : application_dirs()) {
    for (const auto& v : key_file_values(d + "/mimeinfo.cache", {"MIME Cache"}, "text/plain")) add(v);
  }
  return ids;
}

std::optional<std::vector<std::string>> find_text_editor(const std::string& file) {
  for (const auto& id : text_plain_handlers()) {
    // Skips the known id before any file is read; runs_this_program below catches entries with
    // another id whose command starts the same program.
    if (is_own(id)) continue;
    const std::string entry = find_desktop_entry(id);
    if (entry.empty()) continue;
    const auto exec = desktop_entry_exec(entry);
    if (!exec) continue;
    auto command = exec_command(*exec, file);
    if (command && !runs_this_program(*command)) return command;
  }
  // EDITOR is reached only when VISUAL is blank or names this program, since the first usable
  // value returns from the loop.
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    // Words split on blanks ("code --wait"), never through a shell.
    std::vector<std::string> words;
    for (const auto& w : split(env(variable), ' ')) {
      if (!trimmed(w).empty()) words.push_back(trimmed(w));
    }
    if (words.empty() || runs_this_program(words)) continue;
    words.push_back(file);
    // Editors named there mostly run in a terminal; the window has none.
    if (!QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty()) {
      // With EDITOR="vim -p" and /tmp/a.txt the result is x-terminal-emulator -e vim -p
      // /tmp/a.txt. Without that program on the path, the words are returned unwrapped.
      words.insert(words.begin(), {"x-terminal-emulator", "-e"});
    }
    return words;
  }
  return std::nullopt;
}

}  // namespace corvalen
