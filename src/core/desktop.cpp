/*
 * Carries out what reaches beyond the window through Qt: message boxes, file dialogs, links, other
 * programs and stored settings. Callers go through desktop(), which returns the one presenter in
 * use, and set_desktop swaps it. The recording variant overrides most of these calls, answers from
 * queues filled beforehand and notes what it was asked, so no dialog blocks. File-type lists pass
 * through qt_file_filter on their way to a dialog, and the save dialog later reads a suffix back
 * out of that same text.
 */
#include "core/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "core/qstring.h"
#include "core/text_editor.h"

namespace corvalen {
namespace {

// Created on first use. The pointer must never be left null, since desktop() dereferences it
// unchecked.
std::unique_ptr<Desktop>& current() {
  static std::unique_ptr<Desktop> d = std::make_unique<Desktop>();
  return d;
}

}  // namespace

Desktop::Desktop(std::string settings_file) : settings_file_(std::move(settings_file)) {}

Desktop::~Desktop() = default;

void Desktop::show_error(QWidget* parent, const std::string& title, const std::string& message) {
  QMessageBox::critical(parent, qs(title), qs(message));
}

void Desktop::show_info(QWidget* parent, const std::string& title, const std::string& message) {
  QMessageBox::information(parent, qs(title), qs(message));
}

bool Desktop::ask_yes_no(QWidget* parent, const std::string& title, const std::string& message,
                         const std::string& yes, const std::string& no) {
  QMessageBox box(QMessageBox::Question, qs(title), qs(message), QMessageBox::NoButton, parent);
  QPushButton* yes_button = box.addButton(qs(yes), QMessageBox::AcceptRole);
  QPushButton* no_button = box.addButton(qs(no), QMessageBox::RejectRole);
  // No is both the default and the escape button, so dismissing the box counts as no.
  box.setDefaultButton(no_button);
  box.setEscapeButton(no_button);
  box.exec();
  return box.clickedButton() == yes_button;
}

std::optional<std::string> Desktop::ask_open_file(QWidget* parent, const FileTypes& filetypes,
                                                  const std::string& start_dir) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), qs(start_dir),
                                                    qs(qt_file_filter(filetypes)));
  // Qt reports a cancelled dialog as an empty path.
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::vector<std::string>> Desktop::ask_open_files(QWidget* parent, const FileTypes& filetypes,
                                                                const std::string& start_dir) {
  const QStringList picked = QFileDialog::getOpenFileNames(parent, QString(), qs(start_dir),
                                                           qs(qt_file_filter(filetypes)));
  if (picked.isEmpty()) return std::nullopt;
  std::vector<std::string> paths;
  for (const QString& p : picked) paths.push_back(p.toStdString());
  return paths;
}

std::optional<std::string> Desktop::ask_save_file(QWidget* parent, const FileTypes& filetypes,
                                                  const std::string& suggested_name) {
  QString selected;
  QString path = QFileDialog::getSaveFileName(parent, QString(), qs(suggested_name),
                                              qs(qt_file_filter(filetypes)), &selected);
  if (path.isEmpty()) return std::nullopt;
  // The suffix is whatever follows the last dot: "plan" gets one added, while "plan.v2" already
  // counts as having "v2" and is kept as typed.
  if (QFileInfo(path).suffix().isEmpty()) {
    // "PNG image (*.png)": the first pattern's suffix.
    const int star = selected.indexOf(QStringLiteral("*."));
    // An entry such as "All files (*)" has no "*." in it, so the name then stays without a suffix.
    if (star >= 0) {
      const int end = selected.indexOf(QRegularExpression(QStringLiteral("[ )]")), star);
      // In "PNG image (*.png)" star is 11 and end is 16, so four characters from 12 give ".png".
      // With several patterns the space ends the first one.
      const QString suffix = selected.mid(star + 1, end < 0 ? -1 : end - star - 1);
      if (suffix != QStringLiteral(".*")) path += suffix;
    }
  }
  return path.toStdString();
}

bool Desktop::open_url(const std::string& url) {
  // TolerantMode lets QUrl mend small slips, such as a space that was not encoded, instead of
  // rejecting the address.
  return QDesktopServices::openUrl(QUrl(qs(url), QUrl::TolerantMode));
}

bool Desktop::start_detached(const std::string& program, const std::vector<std::string>& args,
                             std::string& error) {
  QStringList list;
  for (const auto& a : args) list << qs(a);
  QProcess process;
  process.setProgram(qs(program));
  process.setArguments(list);
  // Success means only that the program was launched; how it ends is not reported.
  if (!process.startDetached()) {
    error = process.errorString().toStdString();
    // Makes sure a false return always comes with a message to show.
    if (error.empty()) error = "could not start " + program;
    return false;
  }
  return true;
}

// Outside Windows this goes through the virtual start_detached, so a subclass that overrides it
// also catches files opened here.
bool Desktop::open_with_default_app(const std::string& path, std::string& error) {
#if defined(Q_OS_WIN)
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)))) {
    // openUrl returns just a bool, so the message is a fixed one.
    error = "no application is associated with this file type";
    return false;
  }
  return true;
#elif defined(Q_OS_MACOS)
  return start_detached("open", {"-t", path}, error);
#else
  return start_detached("xdg-open", {path}, error);
#endif
}

// Looks for the program on the PATH. The names must match those open_with_default_app starts, or
// the answer would be about the wrong program.
std::optional<std::string> Desktop::missing_opener() {
#if defined(Q_OS_WIN)
  return std::nullopt;
#elif defined(Q_OS_MACOS)
  if (QStandardPaths::findExecutable(QStringLiteral("open")).isEmpty()) return std::string("open");
  return std::nullopt;
#else
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return std::string("xdg-open");
  return std::nullopt;
#endif
}

// Only builds the command, program first and then its arguments; starting it is up to the caller.
std::optional<std::vector<std::string>> Desktop::text_editor_command(const std::string& path) {
#if defined(Q_OS_WIN)
  return std::vector<std::string>{"notepad.exe", path};
#elif defined(Q_OS_MACOS)
  return std::vector<std::string>{"open", "-t", path};
#else
  return find_text_editor(path);
#endif
}

std::optional<std::vector<std::string>> RecordingDesktop::text_editor_command(const std::string& path) {
  if (!text_editor) return std::nullopt;
  return std::vector<std::string>{*text_editor, path};
}

namespace {

// Each call opens its own QSettings, and its destructor writes pending changes, so a setting is
// handed to storage by the end of write_setting. The two names decide where the user's settings
// live; changing them would leave the existing ones behind.
std::unique_ptr<QSettings> open_settings(const std::string& file) {
  if (!file.empty()) return std::make_unique<QSettings>(qs(file), QSettings::IniFormat);
  return std::make_unique<QSettings>(QStringLiteral("Corvalen"), QStringLiteral("Corvalen Tools"));
}

}  // namespace

std::optional<std::string> Desktop::read_setting(const std::string& key) {
  const QVariant value = open_settings(settings_file_)->value(qs(key));
  // An invalid value means the key is absent. A stored empty string is valid and comes back as an
  // empty string, not as nullopt.
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void Desktop::write_setting(const std::string& key, const std::string& value) {
  open_settings(settings_file_)->setValue(qs(key), qs(value));
}

std::optional<std::string> RecordingDesktop::missing_opener() {
  if (missing_program.empty()) return std::nullopt;
  return missing_program;
}

std::optional<std::string> RecordingDesktop::read_setting(const std::string& key) {
  auto it = settings.find(key);
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

void RecordingDesktop::write_setting(const std::string& key, const std::string& value) { settings[key] = value; }

void RecordingDesktop::show_error(QWidget*, const std::string& title, const std::string& message) {
  dialogs.push_back({true, title, message});
}

void RecordingDesktop::show_info(QWidget*, const std::string& title, const std::string& message) {
  dialogs.push_back({false, title, message});
}

// Answers are used up in the order they were queued. With none left the reply is no, like a
// dismissed box.
bool RecordingDesktop::ask_yes_no(QWidget*, const std::string& title, const std::string& message,
                                  const std::string&, const std::string&) {
  questions.push_back({false, title, message});
  if (queued_answers.empty()) return false;
  const bool answer = queued_answers.front();
  queued_answers.erase(queued_answers.begin());
  return answer;
}

std::optional<std::string> RecordingDesktop::ask_open_file(QWidget*, const FileTypes&, const std::string& start_dir) {
  // Noted before the queue is checked, so a cancelled dialog leaves its folder on record too.
  open_dirs.push_back(start_dir);
  if (queued_picks.empty()) return std::nullopt;
  std::string pick = queued_picks.front();
  queued_picks.erase(queued_picks.begin());
  return pick;
}

std::optional<std::vector<std::string>> RecordingDesktop::ask_open_files(QWidget* parent, const FileTypes& filetypes,
                                                                         const std::string& start_dir) {
  // ask_open_file records start_dir itself, so this branch returns before the push below;
  // otherwise one dialog would be noted twice.
  if (queued_selections.empty()) {
    auto pick = ask_open_file(parent, filetypes, start_dir);
    if (!pick) return std::nullopt;
    return std::vector<std::string>{*pick};
  }
  open_dirs.push_back(start_dir);
  std::vector<std::string> selection = queued_selections.front();
  queued_selections.erase(queued_selections.begin());
  return selection;
}

std::optional<std::string> RecordingDesktop::ask_save_file(QWidget*, const FileTypes&,
                                                           const std::string& suggested_name) {
  save_names.push_back(suggested_name);
  if (queued_saves.empty()) return std::nullopt;
  std::string pick = queued_saves.front();
  queued_saves.erase(queued_saves.begin());
  return pick;
}

bool RecordingDesktop::open_url(const std::string& url) {
  opened_urls.push_back(url);
  return true;
}

bool RecordingDesktop::start_detached(const std::string& program, const std::vector<std::string>& args,
                                      std::string& error) {
  // Tested first, so a start made to fail is not listed in started.
  if (fail_starts) {
    error = "cannot start " + program;
    return false;
  }
  std::vector<std::string> call{program};
  call.insert(call.end(), args.begin(), args.end());
  started.push_back(std::move(call));
  return true;
}

// The reference holds only while this presenter exists; do not keep it across a set_desktop call.
Desktop& desktop() { return *current(); }

// The caller owns the returned presenter and can pass it back later to restore it. Ignoring the
// return value destroys it at once.
std::unique_ptr<Desktop> set_desktop(std::unique_ptr<Desktop> replacement) {
  auto previous = std::move(current());
  current() = replacement ? std::move(replacement) : std::make_unique<Desktop>();
  return previous;
}

std::string qt_file_filter(const FileTypes& filetypes) {
  // An empty list becomes a single entry that accepts every file.
  FileTypes list = filetypes.empty() ? FileTypes{{"All files", "*.*"}} : filetypes;
  std::string out;
  for (const auto& [label, patterns] : list) {
    if (!out.empty()) out += ";;";
    std::string pats;
    std::size_t start = 0;
    // For "*.hsx *.HSX", 11 characters long, start goes 0, 6, 12 and the loop ends. Doubled spaces
    // give empty pieces, which are skipped.
    while (start <= patterns.size()) {
      std::size_t end = patterns.find(' ', start);
      if (end == std::string::npos) end = patterns.size();
      std::string p = patterns.substr(start, end - start);
      if (!p.empty()) {
        // Read as a plain wildcard, "*.*" needs a dot in the name; "*" also takes a file called
        // README.
        if (p == "*.*") p = "*";
        if (!pats.empty()) pats += ' ';
        pats += p;
      }
      start = end + 1;
    }
    // ask_save_file relies on this form, with the patterns in brackets and separated by spaces, to
    // find the suffix.
    out += label + " (" + pats + ")";
  }
  return out;
}

}  // namespace corvalen
