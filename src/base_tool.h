// The abstract base of every tool: one-call form rows with a uniform look,
// typed access to the entered values, the report area, dialogs, the tool
// header, and the guarded call of run() that turns failures into dialogs.
//
// A tool derives from BaseTool, sets the class attributes it needs and
// supplies build_ui() and run():
//
//   class BeamFootprintTool : public corvalen::BaseTool {
//    public:
//     static constexpr const char* NAME = "Beam Footprint Size";
//     static constexpr const char* CATEGORY = "MBES Calculators";
//     using BaseTool::BaseTool;
//     void build_ui() override;
//     void run() override;
//   };
//
// Tools are made with BaseTool::create<T>(panel, theme), which draws the
// header and then calls build_ui().
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/desktop.h"
#include "core/job.h"
#include "core/export.h"
#include "core/theme.h"
#include "core/value_error.h"
#include "core/value_holder.h"
#include "widgets/ui.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace corvalen {

// The class attributes of a tool class, readable without an instance.
// OPENS: the file patterns the tool opens when a file is dropped on the
// window or named on the command line, separated by blanks ("*.hsx"); "*"
// opens anything and is taken only where no other tool's pattern matches;
// empty for tools that open no files.
struct ToolAttributes {
  std::string NAME;
  std::string CATEGORY;
  std::string DESCRIPTION;
  std::string VERSION;
  std::string AUTHOR;
  std::string OPENS;

  template <class T>
  static ToolAttributes of() {
    return {T::NAME, T::CATEGORY, T::DESCRIPTION, T::VERSION, T::AUTHOR, T::OPENS};
  }
};

class CORVALEN_API BaseTool {
 public:
  static constexpr const char* NAME = "Unnamed Tool";
  static constexpr const char* CATEGORY = "Utilities";
  static constexpr const char* DESCRIPTION = "";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "";

  // The reserved _widgets key of the report area.
  static constexpr const char* OUTPUT_KEY = "_output";

  BaseTool(QWidget* frame, Theme theme);
  virtual ~BaseTool();
  BaseTool(const BaseTool&) = delete;
  BaseTool& operator=(const BaseTool&) = delete;

  // Makes a tool of class T on the panel: header first, then build_ui().
  // Failures of either propagate to the caller.
  template <class T>
  static std::unique_ptr<T> create(QWidget* frame, const Theme& theme) {
    static_assert(std::is_base_of_v<BaseTool, T>, "tools derive from BaseTool");
    auto tool = std::make_unique<T>(frame, theme);
    tool->attributes_ = ToolAttributes::of<T>();
    tool->_build_header();
    tool->build_ui();
    tool->form_built();
    tool->_align_row_labels();
    return tool;
  }

  // Supplied by each tool. The base versions fail (not with a value error).
  virtual void build_ui();
  virtual void run();
  // Called once build_ui() has made the form: for bases of a family of
  // tools that add to every form of theirs (report actions, say).
  virtual void form_built() {}
  // True when the form's first file picker takes several files (a quoted
  // list, split_paths): its dialog then picks several, and several dropped
  // files go in together.
  virtual bool takes_several_files() const { return false; }

  // ---- Form rows, stacked at the bottom of frame ----
  QLineEdit* add_input(const std::string& key, std::string_view label, std::string_view default_value = {},
                       std::string_view unit = {}, std::string_view tooltip = {}, int width = 18);
  QComboBox* add_dropdown(const std::string& key, std::string_view label,
                          const std::vector<std::string>& options,
                          std::optional<std::string> default_value = std::nullopt);
  QCheckBox* add_checkbox(const std::string& key, std::string_view label, bool default_value = false);
  void add_separator(std::string_view text = {});
  QPushButton* add_run_button(std::string_view label = "Calculate");
  QPlainTextEdit* add_output_area(int height = 12);
  QLineEdit* add_file_picker(const std::string& key, std::string_view label, const FileTypes& filetypes = {});
  // A diagram from the resources, centred on the form's background (scaled
  // down to max_width when wider, 0: its own size); nullptr, with nothing
  // placed, when the image cannot be decoded.
  QLabel* add_diagram(const QString& resource, ui::Pad pad, int max_width = 0);

  // ---- Reading values ----
  std::string get(const std::string& key) const;
  double get_float(const std::string& key) const;
  // A whole number beyond 64 bits saturates to the largest (smallest) value,
  // so that the field's range check refuses it with its own message.
  long long get_int(const std::string& key) const;
  bool get_bool(const std::string& key) const;
  // The field as messages name it: its row label ("Receive Beamwidth"), or
  // the key in quotes for a field shown without one.
  std::string field_name(const std::string& key) const;
  // Names the field of key for messages, where its row label alone does not
  // tell it from another ("Latitude Decimal Degrees").
  void set_field_name(const std::string& key, std::string_view name);

  // ---- The report area (each does nothing when the tool has none) ----
  void set_result(std::string_view text);
  void append_result(std::string_view text);
  void clear_result();
  // The report area's text (empty when there is none).
  std::string result_text() const;

  // ---- Dialogs ----
  void show_error(std::string_view message);
  void show_info(std::string_view message);

  // What an action button calls: run() with its failures shown as dialogs.
  void _safe_run();

  // ---- Long runs on a worker thread ----
  // What a background run hands back: called on the window's thread when
  // the work has ended, to show its results (report, pictures, dialogs).
  using Finish = std::function<void()>;
  // Called from run() after the form has been read and checked: runs work
  // on a worker thread with a JobControl of its own, then its Finish on the
  // window's thread. work must not touch widgets or the form. A ValueError
  // or other failure of work or of its Finish is shown as _safe_run shows
  // it; a cancelled run shows nothing and leaves report and pictures as they
  // were. While it works the action buttons are disabled, the pointer over
  // the tool shows busy and, once it has lasted 300 ms, a progress bar with
  // a "Cancel" button shows under the buttons. A run already working is not
  // started twice.
  void run_in_background(std::function<Finish(JobControl&)> work);
  // True while a background run works.
  bool busy() const;
  // Asks the working run to stop; it ends within one block of its work.
  void cancel_run();
  // Cancels the working run and waits for its thread to end; what it would
  // have shown is dropped. Called before the tool's panel is cleared.
  void stop_background();
  // The working run's progress; nullptr when none works.
  const JobControl* running_job() const;
  // Processes the window's events until no run works: for the runner and
  // the tests, which then see what a user would. tick, when given, is called
  // about every 100 ms with the run's progress.
  void wait_idle(const std::function<void(const JobControl&)>& tick = {});
  // The strip under the action buttons holding the progress bar and
  // "Cancel" (nullptr before the first background run).
  QWidget* progress_strip() const;
  // Called whenever a background run starts or ends (the window marks the
  // tool's sidebar row while it works).
  void on_busy_changed(std::function<void()> callback) { busy_changed_ = std::move(callback); }
  // A control that changes or reads a run's inputs or outputs (file field,
  // Browse…, save buttons): disabled while a run works, as the action
  // buttons are; Cancel stays.
  void lock_while_busy(QWidget* w);

  // ---- For tools that build their own rows ----
  // Registers a holder (and optionally its widget) under key, replacing any
  // earlier holder and widget of that key.
  void register_var(const std::string& key, Holder holder, QWidget* widget = nullptr);
  // An Accent.TButton whose press calls _safe_run (an action button).
  QPushButton* make_action_button(std::string_view text);
  // Places w at the bottom of frame (or before `before`) with margins.
  QWidget* place(QWidget* w, ui::Pad pad, ui::Anchor anchor = ui::Anchor::West, QWidget* before = nullptr);
  // A radio group: a text holder with `default_value` registered under key,
  // and one radio button per (label, value) option placed on frame with pad.
  std::vector<QRadioButton*> add_radio_group(const std::string& key,
                                             const std::vector<std::pair<std::string, std::string>>& options,
                                             std::string_view default_value, ui::Pad pad, QWidget* container = nullptr);
  // The label of a form row, aligned left. Once the form is built, every row
  // label of the form is as wide as the widest of them plus a gap, and at
  // least 24 characters (or `chars`, when more), so the entries line up in one
  // column and no label touches its entry.
  QLabel* make_row_label(std::string_view text, int chars = 24);
  // An entry `width` characters wide, bound to holder. Enter in it runs the
  // tool (press_action).
  QLineEdit* make_entry(const Holder& holder, int width);
  // A read-only drop-down offering options, bound to holder: 16 characters
  // wide, or as wide as its longest option.
  QComboBox* make_dropdown(const Holder& holder, const std::vector<std::string>& options);
  // A plain panel in the THEME colour content_bg that stacks what is packed
  // into it (ui::pack); not placed. For a group of rows shown or hidden as one.
  QWidget* make_panel();
  // Places a panel holding one action button (20 px from the left, 12 px
  // above, 4 px below) and returns the panel: switchable input panels placed
  // before it keep the button right below whichever of them shows.
  QWidget* add_action_panel(std::string_view text);

  // The class attributes of this tool's class.
  const ToolAttributes& attributes() const { return attributes_; }
  const std::string& name() const { return attributes_.NAME; }

  // The buttons wired to _safe_run, in the order made; the runner presses the first.
  std::vector<QPushButton*> action_buttons() const;
  // Presses the first action button that shows on the form (Enter in an
  // entry does this); false when there is none.
  bool press_action();

  // ---- Files, the desktop way ----
  // The key of the form's first file picker; empty when it has none.
  const std::string& file_key() const { return file_key_; }
  // Puts path in the first file picker and presses the action button, as a
  // file dropped on the window or named on the command line; false when the
  // form has no file picker.
  bool open_file(const std::string& path);
  // The same with several files: all of them when the tool takes several
  // (takes_several_files), else the first. False when the form has no file
  // picker or paths is empty.
  bool open_files(const std::vector<std::string>& paths);
  // The first file picker's "Browse…" (Ctrl+O); the dialog starts in the
  // folder this tool used last, and picks several files when the tool takes
  // several.
  void browse_file();
  // "Save report…" (Ctrl+S): writes the report as a UTF-8 text file.
  void save_report();
  // The row under the report area holding "Save report…": more report
  // actions go beside it. nullptr when the tool has no report area.
  QWidget* report_actions() const { return report_actions_; }
  // A button of the report's row, after those made before it; tooltip names
  // its shortcut, if any. nullptr when the tool has no report area.
  QPushButton* add_report_action(std::string_view text, std::string_view tooltip, std::function<void()> action);
  // The file name "Save report…" proposes: the analysed file's name (the
  // tool's when there are several or none), then "_report.txt".
  std::string report_file_name() const;
  // The tool's name as a file name: lower case, words joined by underscores
  // ("hsx_file_analyzer").
  std::string name_stem() const;
  // The folder this tool's open dialogs start in: where its files came from
  // last (settings "folders/<NAME>").
  std::string last_folder() const;
  void remember_folder(const std::string& path_in_folder);
  // The folder its save dialogs start in: where it saved last (settings
  // "output_folders/<NAME>"), else where its files came from. Kept apart,
  // so that saving a report elsewhere does not move the next file dialog.
  std::string last_output_folder() const;
  void remember_output_folder(const std::string& path_in_folder);

  // The panel the tool's form is built on.
  QWidget* panel() const { return frame; }
  // The form's value holders and widgets by key (the report area's under
  // OUTPUT_KEY): for the runner, which fills the form, and the tests.
  const std::map<std::string, Holder>& vars() const { return _vars; }
  const std::map<std::string, QWidget*>& widgets() const { return _widgets; }

 protected:
  // What every tool's form is built with: its panel and the shell's theme.
  QWidget* frame;
  Theme theme;

 private:
  void _build_header();
  // Sets the width of the form's row labels (see make_row_label); called
  // once build_ui() has made the form.
  void _align_row_labels();
  const Holder& holder(const std::string& key) const;
  QPlainTextEdit* output() const;
  // The file dialog of the picker of `key`; writes the pick into its field.
  void pick_files(const std::string& key, const FileTypes& filetypes, bool several);

  // The form's holders and widgets by key (see vars() and widgets()).
  std::map<std::string, Holder> _vars;
  std::map<std::string, QWidget*> _widgets;
  ToolAttributes attributes_ = ToolAttributes::of<BaseTool>();
  std::vector<QPointer<QPushButton>> action_buttons_;
  std::vector<QPointer<QLabel>> row_labels_;
  std::vector<int> row_label_chars_;
  std::string file_key_;
  FileTypes file_types_;
  QWidget* report_actions_ = nullptr;

  std::vector<QPointer<QWidget>> busy_locked_;
  std::function<void()> busy_changed_;
  void install_enter_key();

  struct Background;
  std::unique_ptr<Background> background_;
  Background& background();
  void finish_background(std::uint64_t generation, Finish finish, std::exception_ptr error, bool cancelled);
  void show_failure(std::exception_ptr error);
};

}  // namespace corvalen
