// Everything that leaves the window: modal dialogs, the file-open dialog and
// the desktop's default handlers for web addresses, mail links and files.
// One replaceable presenter, so tests and the headless runner can capture
// what a user would see instead of blocking on a modal dialog.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/export.h"

class QWidget;

namespace corvalen {

// (filter label, space-separated patterns): {"HSX files", "*.hsx *.HSX"}.
using FileTypes = std::vector<std::pair<std::string, std::string>>;

class CORVALEN_API Desktop {
 public:
  // settings_file: where the settings are kept; empty for the user's own
  // (the desktop's usual place for "Corvalen" / "Corvalen Tools").
  explicit Desktop(std::string settings_file = {});
  virtual ~Desktop();

  // Modal dialogs with one acknowledge button.
  virtual void show_error(QWidget* parent, const std::string& title, const std::string& message);
  virtual void show_info(QWidget* parent, const std::string& title, const std::string& message);
  // A modal question with two buttons; true for `yes`. No (Escape) is the default.
  virtual bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& message,
                          const std::string& yes, const std::string& no);

  // The system's file-open dialog, starting in start_dir (the dialog's own
  // choice when empty); nullopt when the user cancels.
  virtual std::optional<std::string> ask_open_file(QWidget* parent, const FileTypes& filetypes,
                                                   const std::string& start_dir = {});
  // The same dialog taking one file or several (Ctrl or Shift + click);
  // nullopt when the user cancels.
  virtual std::optional<std::vector<std::string>> ask_open_files(QWidget* parent, const FileTypes& filetypes,
                                                                 const std::string& start_dir = {});

  // The system's file-save dialog, proposing suggested_name; nullopt when
  // the user cancels. The chosen filter's suffix is added when the name has none.
  virtual std::optional<std::string> ask_save_file(QWidget* parent, const FileTypes& filetypes,
                                                   const std::string& suggested_name);

  // Opens a web address or mailto: link with the desktop's default handler.
  virtual bool open_url(const std::string& url);

  // Starts a program with an argument list (never through a shell), not
  // waited for. On failure returns false and sets error.
  virtual bool start_detached(const std::string& program, const std::vector<std::string>& args,
                              std::string& error);

  // Opens a file with the desktop's default application: the associated
  // application on Windows, "open -t" (default text editor) on macOS,
  // xdg-open elsewhere. On failure returns false and sets error.
  virtual bool open_with_default_app(const std::string& path, std::string& error);
  // The program open_with_default_app starts, when it is not installed
  // ("xdg-open"); nullopt when it is there (or none is needed).
  virtual std::optional<std::string> missing_opener();
  // The command opening path in a text editor that is not this program
  // (find_text_editor, core/text_editor.h; "open -t" on macOS, Notepad on
  // Windows); nullopt when there is none.
  virtual std::optional<std::vector<std::string>> text_editor_command(const std::string& path);

  // Settings kept between runs: the window's place, the last tool, the
  // folders the tools used last. Keys are "group/name".
  virtual std::optional<std::string> read_setting(const std::string& key);
  virtual void write_setting(const std::string& key, const std::string& value);

 private:
  std::string settings_file_;
};

// A presenter that shows nothing and records everything: for tests and the
// headless runner. File dialogs answer with the queued picks (cancel when none).
class CORVALEN_API RecordingDesktop : public Desktop {
 public:
  struct Dialog {
    bool error = false;
    std::string title;
    std::string message;
  };
  std::vector<Dialog> dialogs;
  std::vector<std::string> opened_urls;
  std::vector<std::vector<std::string>> started;  // program first, then its arguments
  std::vector<std::string> queued_picks;
  // Answers of the several-files dialog; when none is queued it answers a
  // queued single pick, then cancel.
  std::vector<std::vector<std::string>> queued_selections;
  std::vector<std::string> queued_saves;  // answers of the save dialog (cancel when none)
  std::vector<bool> queued_answers;       // answers of ask_yes_no (no when none)
  std::vector<Dialog> questions;          // the questions asked
  std::vector<std::string> open_dirs;     // the folder each open dialog started in
  std::vector<std::string> save_names;    // the name each save dialog proposed
  bool fail_starts = false;  // start_detached fails with "cannot start"
  std::string missing_program;  // missing_opener() answers this when not empty
  // text_editor_command() answers this program and the path; nullopt: no editor.
  std::optional<std::string> text_editor = std::string("text-editor");
  std::map<std::string, std::string> settings;  // kept in memory only

  void show_error(QWidget* parent, const std::string& title, const std::string& message) override;
  void show_info(QWidget* parent, const std::string& title, const std::string& message) override;
  bool ask_yes_no(QWidget* parent, const std::string& title, const std::string& message, const std::string& yes,
                  const std::string& no) override;
  std::optional<std::string> ask_open_file(QWidget* parent, const FileTypes& filetypes,
                                           const std::string& start_dir = {}) override;
  std::optional<std::vector<std::string>> ask_open_files(QWidget* parent, const FileTypes& filetypes,
                                                         const std::string& start_dir = {}) override;
  std::optional<std::string> ask_save_file(QWidget* parent, const FileTypes& filetypes,
                                           const std::string& suggested_name) override;
  bool open_url(const std::string& url) override;
  bool start_detached(const std::string& program, const std::vector<std::string>& args,
                      std::string& error) override;
  std::optional<std::string> missing_opener() override;
  std::optional<std::vector<std::string>> text_editor_command(const std::string& path) override;
  std::optional<std::string> read_setting(const std::string& key) override;
  void write_setting(const std::string& key, const std::string& value) override;
};

// The presenter in use (a real desktop unless replaced).
CORVALEN_API Desktop& desktop();
// Replaces the presenter; returns the previous one. nullptr restores the default.
CORVALEN_API std::unique_ptr<Desktop> set_desktop(std::unique_ptr<Desktop> replacement);

// The Qt filter string of a file-type list: "HSX files (*.hsx *.HSX);;All files (*)".
// "*.*" matches every file, as the user expects of "All files".
CORVALEN_API std::string qt_file_filter(const FileTypes& filetypes);

}  // namespace corvalen
