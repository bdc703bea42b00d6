// The welcome and About pages of the main window.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <algorithm>
#include <QImage>
#include <QLabel>
#include <QUrl>

#include "core/desktop.h"
#include "shell/app_shell.h"
#include "widgets/ui.h"

namespace corvalen {

using ui::Anchor;
using ui::qs;

namespace {

constexpr const char* kLogoResource = ":/logo.png";
constexpr int kLogoMaxWidth = 300;

// Looks a colour up in the shell's table by key and passes black as the fallback.
std::string color(const char* key) { return THEME.color(key, "#000000"); }

// Picks only the ending, never the number itself. Zero takes the plural form, so the summary reads
// "0 tools", "1 tool", "2 tools".
std::string plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

QLabel* AppShell::page_label(const std::string& text, const FontSpec& font, const std::string& colour, int wrap) {
  return ui::label(text, font, colour, wrap);
}

// Only spaces in the version are encoded: "1.2 beta" ends the subject as "1.2%20beta". The address
// and the other characters are copied unchanged, so neither may hold a character with a meaning of
// its own in a link, such as & or #.
std::string AppShell::feedback_link(const std::string& address, const std::string& version) {
  std::string encoded;
  for (char c : version) {
    if (c == ' ') {
      encoded += "%20";
    } else {
      encoded.push_back(c);
    }
  }
  return "mailto:" + address + "?subject=Corvalen%20Tools%20Feedback%20%E2%80%94%20" + encoded;
}

// Shared by both pages. The picture and its text substitute go through the same steps at the end,
// so either one opens the website and has the tooltip. The click handler keeps its own copy of the
// address because it runs long after this method has returned.
void AppShell::_show_logo(QWidget* parent) {
  const std::string site = MakerSettings::website();
  const std::string host = QUrl(qs(site)).host().toStdString();
  QLabel* logo = nullptr;
  // Drawn from its SVG source at the screen's pixel ratio where it can be.
  const QPixmap picture = ui::load_picture(QString::fromLatin1(kLogoResource), kLogoMaxWidth);
  if (!picture.isNull()) {
    _logo_photos.push_back(picture);
    logo = new QLabel;
    logo->setPixmap(_logo_photos.back());
    // A pixmap's size is in device pixels and a widget's in logical ones, hence the division: 600
    // x 200 pixels at a ratio of 2 give a label of 300 x 100. Without it the label would be too
    // large on a high-density screen and take clicks beside the picture.
    logo->setFixedSize((QSizeF(picture.size()) / picture.devicePixelRatio()).toSize());
  } else {
    logo = ui::label("Corvalen", {"Segoe UI", 22, FontSpec::Bold}, color("accent"));
  }
  logo->setCursor(Qt::PointingHandCursor);
  ui::on_click(logo, [site] { desktop().open_url(site); });
  _make_tooltip(logo, "Visit " + host);
  ui::pack(parent, logo, {32, 32, 0}, Anchor::West);
}

// Builds the page from the registry each time it shows. clear_panel() has to run before anything
// is packed into _tool_frame. Unlike _show_about(), this method makes no reset_rows() call of its
// own.
void AppShell::_show_welcome() {
  clear_panel();
  _show_logo(_tool_frame);
  ui::pack(_tool_frame, page_label("Welcome to Corvalen Tools", {"Segoe UI", 18, FontSpec::Bold}, color("accent")),
           {32, 24, 2});
  ui::pack(_tool_frame, page_label(VERSION, {"Segoe UI", 10, FontSpec::Italic}, color("muted")), {32, 0, 4});
  ui::pack(_tool_frame,
           page_label("Select a tool from the sidebar to get started.", {"Segoe UI", 11}, color("muted")),
           {32, 0, 0});

  const auto categories = registry.by_category();
  // The total is the sum of the category sizes. Two categories with 3 and 1 tools give "4 tools
  // loaded across 2 categories:".
  std::size_t total = 0;
  for (const auto& c : categories) total += c.second.size();
  const std::size_t cats = categories.size();

  auto* block = new QWidget;
  ui::column(block);
  const std::string summary = std::to_string(total) + " tool" + plural(total, "", "s") + " loaded across " +
                              std::to_string(cats) + " categor" + plural(cats, "y", "ies") + ":";
  ui::pack(block, page_label(summary, {"Segoe UI", 10}, "#444444"), {0, 0, 0});
  // The name column is 32 characters wide, or as wide as the longest name
  // where the font needs more, so descriptions line up and no name is cut.
  const QFont name_font = FontSpec("Segoe UI", 10, FontSpec::Bold).qfont();
  int name_width = ui::chars_width(name_font, 32);
  // A pass of its own, since the width must be final before the first row is built. The text
  // measured has to match the label made below, bullet and leading spaces included. If 32
  // characters took 224 pixels and the longest name 230, the column would be 238 wide with the 8
  // spare pixels.
  for (const auto& [category, classes] : categories) {
    for (const ToolClass* cls : classes) {
      name_width = std::max(name_width, QFontMetrics(name_font).horizontalAdvance(qs("  \u2022 " + cls->NAME())) + 8);
    }
  }
  for (const auto& [category, classes] : categories) {
    ui::pack(block, page_label(category, {"Segoe UI", 10, FontSpec::Bold}, color("accent")), {0, 10, 2});
    for (const ToolClass* cls : classes) {
      auto* line = new QWidget;
      auto* layout = ui::row(line);
      auto* name = page_label("  \u2022 " + cls->NAME(), {"Segoe UI", 10, FontSpec::Bold}, "#333333");
      name->setFixedWidth(name_width);
      layout->addWidget(name, 0, Qt::AlignTop);
      // A tool without a description gets its name alone, with no gap or empty label after it. A
      // long description wraps at 500, and the top alignment keeps the name level with its first
      // line.
      if (!cls->DESCRIPTION().empty()) {
        layout->addSpacing(4);
        layout->addWidget(page_label(cls->DESCRIPTION(), {"Segoe UI", 9}, color("muted"), 500), 0, Qt::AlignTop);
      }
      // The row is packed across the full width; the stretch takes up what is left over, so the
      // name and description stay together at the left.
      layout->addStretch(1);
      ui::pack(block, line, {0, 1, 1}, Anchor::Stretch);
    }
  }
  ui::pack(_tool_frame, block, {32, 32, 0}, Anchor::Stretch);
  ui::pack(_tool_frame, page_label(MakerSettings::notice(), {"Segoe UI", 9}, color("muted")), {32, 24, 8});
  // Comes last because how far the panel can scroll depends on everything packed above. Both pages
  // read the same page_scroll_, so its value at this point decides where the page starts.
  settle_scroll(page_scroll_);
}

void AppShell::_show_about() {
  clear_panel();
  reset_rows();
  _show_logo(_tool_frame);
  ui::pack(_tool_frame, page_label("About Corvalen Tools", {"Segoe UI", 16, FontSpec::Bold}, color("accent")),
           {32, 24, 2});
  ui::pack(_tool_frame, page_label(VERSION, {"Segoe UI", 10, FontSpec::Italic}, color("muted")), {32, 0, 12});
  ui::pack(_tool_frame,
           page_label("Corvalen Tools is a modular desktop application for hydrographic survey work.",
                      {"Segoe UI", 10}, "#333333", 680),
           {32, 0, 0});
  const std::string address = MakerSettings::feedback_email();
  auto* link = page_label("Bugs, comments or requests? Email: " + address,
                          {"Segoe UI", 10, FontSpec::Underline}, color("accent"));
  link->setCursor(Qt::PointingHandCursor);
  // Built once here and copied into the click handler, which outlives these local variables.
  const std::string mailto = feedback_link(address, VERSION);
  ui::on_click(link, [mailto] { desktop().open_url(mailto); });
  ui::pack(_tool_frame, link, {32, 16, 0});
  ui::pack(_tool_frame,
           page_label("These tools are informational, provided without warranty or cost, and should not be relied "
                      "upon when planning any survey where financial or safety factors are present. Corvalen is not "
                      "responsible for the consequences of any decisions or actions taken in reliance upon or as a "
                      "result of the information provided by these tools. Corvalen is not responsible for any human "
                      "or mechanical errors or omissions.",
                      {"Segoe UI", 9}, color("muted"), 680),
           {32, 24, 8});
  ui::pack(_tool_frame, page_label(MakerSettings::notice(), {"Segoe UI", 9, FontSpec::Bold}, color("muted")),
           {32, 0, 32});
  settle_scroll(page_scroll_);
}

}  // namespace corvalen
