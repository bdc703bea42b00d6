// The main window: a dark sidebar listing the tools by category, and a
// scrolling content panel that shows the open tool or the welcome and
// About pages.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base_tool.h"
#include "core/app_info.h"
#include "core/log.h"
#include "core/theme.h"
#include "plugin_registry.h"

class QLabel;
class QScrollArea;
class QKeyEvent;
class QWheelEvent;

namespace corvalen {

// The shell's colour and font table, handed to every tool.
extern const Theme THEME;

// The maker's settings (set at build time).
struct MakerSettings {
  static const char* website();
  static const char* feedback_email();
  static const char* notice();
};

class AppShell : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* APP_TITLE = kAppTitle;
  static constexpr const char* VERSION = kAppVersion;
  // What fits a 1366 x 768 screen at 150 % with the taskbar and title bar.
  static constexpr int MIN_WIDTH = 900;
  static constexpr int MIN_HEIGHT = 500;
  static constexpr int START_WIDTH = 1100;
  static constexpr int START_HEIGHT = 700;
  static constexpr int SIDEBAR_W = 266;

  // base_dir holds tools/ and assets/ (the window icon comes from assets/).
  AppShell(PluginRegistry& registry, const std::string& base_dir);
  ~AppShell() override;

  // The NAME of the active tool (active_tool()); empty when there is none.
  std::string _get_active_name() const;
  // Shows the About page (the sidebar rows unmarked, the active tool kept).
  void _show_about();

  // Opens a tool as a click on its sidebar row does; false when no row has that NAME.
  bool open_tool_row(const std::string& name);
  // Opens a file as a drop on the window does: the tool whose OPENS patterns
  // match the file's name, with the path filled in and the analysis run.
  // False when no tool opens it.
  bool open_file(const std::string& path);
  // Opens files as a drop of several does: the tool of the first file opens
  // with every file that tool opens (all in one run when it takes several,
  // else the first). An information dialog names the files left out.
  // False when no tool opens the first file.
  bool open_files(const std::vector<std::string>& paths);
  // Brings back the window's size and place and the last tool shown, as
  // written by save_state() (settings through desktop()).
  void restore_state();
  void save_state();
  // Clicks the sidebar title (the welcome page).
  void click_title();
  BaseTool* active_tool() const { return _active_tool; }
  // The tool shown in the panel; nullptr on the welcome and About pages.
  BaseTool* shown_tool() const;
  // Every tool opened so far, kept with its form, report and pictures until
  // the window closes.
  std::vector<BaseTool*> open_tools() const;
  // True while any tool's run works.
  bool any_busy() const;
  // The sidebar's keyboard stops, top to bottom: the title, the tool rows,
  // "About".
  const std::vector<QLabel*>& sidebar_stops() const { return stops_; }
  // Keeps the window's size and place within the available area of its
  // screen (its title bar on screen), and its least size within it too.
  void fit_to_screen();

  // The mailto: link of the About page's feedback label.
  static std::string feedback_link(const std::string& address, const std::string& version);

  // The window's parts, for the tests.
  // Each tool's sidebar row by NAME: the row's strip and its label.
  const std::map<std::string, std::pair<QWidget*, QLabel*>>& sidebar_rows() const { return _sidebar_btns; }
  QWidget* sidebar() const { return _sidebar; }
  // The sidebar's title, "Corvalen Tools" (a click shows the welcome page).
  QLabel* sidebar_title() const { return _sidebar_title; }
  // The scrolling area of the tool rows, and the list inside it.
  QScrollArea* sidebar_area() const { return _sidebar_canvas; }
  QWidget* sidebar_list() const { return _sidebar_inner; }
  // The scrolling area of the content, and the panel it shows (a tool's
  // form or a page).
  QScrollArea* content_area() const { return _content_canvas; }
  QWidget* shown_panel() const { return _tool_frame; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void _apply_styles();
  void _build_layout();
  void _populate_sidebar();
  void _add_sidebar_item(const ToolClass* cls);
  void _add_sidebar_action(const std::string& text, std::function<void()> action);
  void _open_tool(const ToolClass* cls, QWidget* strip, QLabel* label);
  void _make_tooltip(QWidget* widget, const std::string& text);

  // Pages.
  void _show_welcome();
  void _show_logo(QWidget* parent);

  PluginRegistry& registry;
  BaseTool* _active_tool = nullptr;
  std::map<std::string, std::pair<QWidget*, QLabel*>> _sidebar_btns;
  QWidget* _sidebar = nullptr;
  QLabel* _sidebar_title = nullptr;
  QScrollArea* _sidebar_canvas = nullptr;
  QWidget* _sidebar_inner = nullptr;
  QWidget* _content = nullptr;
  QScrollArea* _content_canvas = nullptr;
  QWidget* _tool_frame = nullptr;
  std::vector<QPixmap> _logo_photos;

  void reset_rows();
  void scroll_units(QScrollArea* area, int units);
  void clear_panel();
  // Shows panel in the scrolling area; the panel shown before is parked
  // (a tool's) or destroyed (a page's). scroll: where the panel shows from.
  void show_panel(QWidget* panel, bool is_page, int scroll);
  QWidget* new_panel();
  // Lays the shown panel out and scrolls it to value (as far as it goes).
  void settle_scroll(int value);
  void add_stop(QLabel* label, std::function<void()> action);
  bool handle_sidebar_key(QLabel* stop, QKeyEvent* key);
  void focus_stop(std::size_t index);
  void show_sidebar_stop(QLabel* stop);
  void step_tool(int step);
  void mark_busy(const ToolClass* cls);
  void hide_tooltip();
  bool handle_wheel(QWidget* widget, QWheelEvent* wheel);
  bool handle_drop(QEvent* event);
  void remember_page(const std::string& tool_name);
  QLabel* page_label(const std::string& text, const FontSpec& font, const std::string& color, int wrap = 0);

  std::string base_dir_;
  Logger log_{"shell.app_shell"};
  // The tooltip window shown, if any: one at a time.
  QPointer<QWidget> tooltip_;
  const QWidget* tooltip_owner_ = nullptr;
  // The tool shown in the panel (empty for the welcome and About pages):
  // the page the next start comes back to.
  std::string shown_tool_;
  // The tools opened so far, by class, and the scroll position each was left at.
  std::map<const ToolClass*, std::unique_ptr<BaseTool>> tools_;
  std::map<const QWidget*, int> scroll_of_;
  // The panel shown is a page (welcome, About, a tool that failed to open):
  // rebuilt whenever it shows.
  bool page_shown_ = true;
  int page_scroll_ = 0;
  // Tool panels not shown: hidden, alive.
  QWidget* parking_ = nullptr;
  // Keyboard stops of the sidebar and what Enter on each does.
  std::vector<QLabel*> stops_;
  std::map<const QLabel*, std::function<void()>> stop_actions_;
  // Each tool row's busy mark.
  std::map<std::string, QLabel*> busy_marks_;
};

// Scroll units of a wheel delta: -floor(delta / 120); negative scrolls up.
int wheel_units(int delta);

}  // namespace corvalen
