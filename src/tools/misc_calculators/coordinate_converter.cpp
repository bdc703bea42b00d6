/*
 * Takes a latitude and a longitude in one of three notations and prints both in all three. Every
 * value passes through decimal degrees: _parse_coord reads the entries of the selected notation
 * and reduces them to one unsigned double, and the fmt_ functions split that double again for
 * display. build_ui creates the entry panels for all notations up front, and _on_fmt_change shows
 * the matching pair whenever the format choice changes. Builder and parser share no field
 * pointers, only string keys made from "lat" or "lon" plus a suffix, so the two must agree on
 * them.
 */
#include "coordinate_converter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"

namespace corvalen {

namespace {

// Used for the hemisphere label and the entry labels alike, so both kinds of row start their
// controls at the same width.
constexpr int kSectionLabelChars = 20;
constexpr int kEntryChars = 16;
constexpr int kUnitGap = 6;
constexpr int kHemisphereGap = 10;

constexpr std::size_t kRuleLength = 56;
constexpr std::size_t kFormatColumn = 30;
constexpr std::size_t kLatitudeColumn = 26;

// Whole degrees of a value already in range (at most 180 in the tool).
long long whole(double x) { return static_cast<long long>(x); }

enum class Notation { DD, DMM, DMS };

// An unknown or empty value falls back to DD. Both the panel switch and the parser go through
// here, so the panel shown and the entries read agree even then.
Notation notation_of(std::string_view value) {
  if (value == "dmm") return Notation::DMM;
  if (value == "dms") return Notation::DMS;
  return Notation::DD;
}

}  // namespace

// No range check here; _parse_coord limits the minutes first. For example 48 and 27.75 give 48 +
// 0.4625 = 48.4625.
double dmm_to_dd(double degrees, double minutes) { return degrees + minutes / 60.0; }

// For example 48, 27 and 45 give 48 + 0.45 + 0.0125 = 48.4625.
double dms_to_dd(double degrees, double minutes, double seconds) {
  return degrees + minutes / 60.0 + seconds / 3600.0;
}

// Minutes come back unrounded, and a negative x would make both parts negative. 48.4625 gives 48
// and about 27.75.
DegreesMinutes dd_to_dmm(double x) {
  const double d = std::trunc(x);
  return {d, (x - d) * 60.0};
}

// Nothing is rounded here, so seconds can lie just under 60 and still print as 60.000; fmt_dms
// deals with that.
DegreesMinutesSeconds dd_to_dms(double x) {
  const double d = std::trunc(x);
  const double r = (x - d) * 60.0;
  const double m = std::trunc(r);
  return {d, m, (r - m) * 60.0};
}

// No carry step is needed, because rounding a single number carries by itself: 47.9999999 becomes
// 48.000000.
std::string fmt_dd(double x, std::string_view hemisphere) {
  return fixed(x, 6) + "\u00b0 " + std::string(hemisphere);
}

std::string fmt_dmm(double x, std::string_view hemisphere) {
  const auto [d, m] = dd_to_dmm(x);
  long long degrees = whole(d);
  std::string minutes = fixed(m, 4);
  // The test is on the rounded text, since the number itself is still below 60. 47.9999999 splits
  // into 47 and 59.999994, which prints as 60.0000, so the result is 48 degrees and 0.0000
  // minutes.
  if (minutes == "60.0000") {
    minutes = "0.0000";
    ++degrees;
  }
  return fmt::format("{}\u00b0  {}' {}", degrees, minutes, hemisphere);
}

std::string fmt_dms(double x, std::string_view hemisphere) {
  const auto [d, m, s] = dd_to_dms(x);
  long long degrees = whole(d);
  long long minutes = whole(m);
  // Width 6 with zero fill keeps two digits before the point: 5.25 becomes 05.250.
  std::string seconds = fmt::format("{:06.3f}", s);
  // The carry can run through two places. 47.99999999 splits into 47, 59 and about 59.99996; the
  // seconds round to 60.000, the minutes become 60, and the output is 48 degrees, 00 minutes,
  // 00.000 seconds.
  if (seconds == "60.000") {
    seconds = "00.000";
    ++minutes;
    if (minutes == 60) {
      minutes = 0;
      ++degrees;
    }
  }
  return fmt::format("{}\u00b0  {:02d}'  {}\" {}", degrees, minutes, seconds, hemisphere);
}

// The panel is created without a parent, so the caller has to pack or place it.
QWidget* CoordinateConverterTool::_plain_panel() const {
  auto* panel = new QWidget;
  ui::set_background(panel, theme.color("content_bg", "#f5f7fa"));
  ui::column(panel);
  return panel;
}

void CoordinateConverterTool::_add_radio_group(const std::string& key,
                                               const std::vector<std::pair<std::string, std::string>>& options,
                                               std::string_view default_value) {
  add_radio_group(key, options, default_value, ui::Pad::ltrb(32, 2, 0, 2));
}

// The same holder backs the edit field and the registered key, which is how _parse_coord later
// reads the typed text by key alone.
void CoordinateConverterTool::_add_entry_row(QWidget* panel, const std::string& key, std::string_view label,
                                             std::string_view default_value, std::string_view unit) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  auto holder = ValueHolder::text(std::string(default_value));
  layout->addWidget(make_row_label(label, kSectionLabelChars));
  QLineEdit* entry = make_entry(holder, kEntryChars);
  layout->addWidget(entry);
  layout->addSpacing(kUnitGap);
  if (!unit.empty()) {
    auto* u = new QLabel(ui::qs(unit));
    // QLabel otherwise guesses whether its text is rich text; this shows the unit literally.
    u->setTextFormat(Qt::PlainText);
    ui::set_label_colors(u, theme.color("muted", "#888888"));
    layout->addWidget(u);
  }
  layout->addStretch(1);
  ui::pack(panel, strip, {20, 3, 3}, ui::Anchor::Stretch);
  register_var(key, holder, entry);
}

// Builds one coordinate's heading, hemisphere choice and three entry panels. The defaults should
// describe the same position in each notation, because nothing converts the entries when the user
// switches format.
void CoordinateConverterTool::_build_coord_section(
    QWidget* parent, const std::string& prefix, std::string_view title,
    const std::vector<std::pair<std::string, std::string>>& hemispheres, std::string_view default_hemisphere,
    const SectionDefaults& defaults) {
  ui::pack(parent, ui::hrule(), {20, 8, 2}, ui::Anchor::Stretch);
  auto* caption = ui::label(title, {"Segoe UI", 9, FontSpec::Bold}, theme.color("accent", "#1a6fa8"));
  ui::pack(parent, caption, ui::Pad::ltrb(20, 0, 0, 0));
  ui::pack(parent, ui::hrule(), {20, 2, 4}, ui::Anchor::Stretch);

  auto* hem_row = new QWidget;
  auto* layout = ui::row(hem_row);
  auto hem = ValueHolder::text(std::string(default_hemisphere));
  register_var(prefix + "_hem", hem);
  layout->addWidget(make_row_label("Hemisphere", kSectionLabelChars));
  for (const auto& [label, value] : hemispheres) {
    layout->addWidget(ui::radio_button(hem, label, value));
    layout->addSpacing(kHemisphereGap);
  }
  layout->addStretch(1);
  ui::pack(parent, hem_row, {20, 3, 3}, ui::Anchor::Stretch);

  QWidget* dd = _plain_panel();
  _add_entry_row(dd, prefix + "_dd", "Decimal Degrees", defaults.dd, "\u00b0");
  QWidget* dmm = _plain_panel();
  _add_entry_row(dmm, prefix + "_dmm_deg", "Degrees", defaults.dmm_deg, "\u00b0");
  _add_entry_row(dmm, prefix + "_dmm_min", "Decimal Minutes", defaults.dmm_min, "'");
  QWidget* dms = _plain_panel();
  _add_entry_row(dms, prefix + "_dms_deg", "Degrees", defaults.dms_deg, "\u00b0");
  _add_entry_row(dms, prefix + "_dms_min", "Minutes", defaults.dms_min, "'");
  _add_entry_row(dms, prefix + "_dms_sec", "Decimal Seconds", defaults.dms_sec, "\"");
  // "Degrees" is in both sections: messages say which.
  for (const char* field : {"_dd", "_dmm_deg", "_dmm_min", "_dms_deg", "_dms_min", "_dms_sec"}) {
    set_field_name(prefix + field, std::string(title) + " " + field_name(prefix + field));
  }
  // All three panels start hidden; _on_fmt_change decides which one appears.
  for (QWidget* panel : {dd, dmm, dms}) {
    ui::pack(parent, panel, {0, 0, 0}, ui::Anchor::Stretch);
    ui::set_packed(panel, false);
  }
  // Any prefix other than "lat" fills the longitude pointers.
  if (prefix == "lat") {
    _lat_dd_frame = dd;
    _lat_dmm_frame = dmm;
    _lat_dms_frame = dms;
  } else {
    _lon_dd_frame = dd;
    _lon_dmm_frame = dmm;
    _lon_dms_frame = dms;
  }
}

void CoordinateConverterTool::build_ui() {
  add_separator("Input Format");
  _add_radio_group("input_fmt",
                   {{"DD.DDDDDD   (Decimal Degrees)", "dd"},
                    {"D MM.MMMM   (Degrees Decimal Minutes)", "dmm"},
                    {"D MM SS.SSS (Degrees Minutes Seconds)", "dms"}},
                   "dd");

  _lat_frame = _plain_panel();
  place(_lat_frame, {0, 0, 0}, ui::Anchor::Stretch);
  _build_coord_section(_lat_frame, "lat", "Latitude", {{"North", "North"}, {"South", "South"}}, "North",
                       {"48.462500", "48", "27.7500", "48", "27", "45.000"});

  _lon_frame = _plain_panel();
  place(_lon_frame, {0, 0, 0}, ui::Anchor::Stretch);
  _build_coord_section(_lon_frame, "lon", "Longitude", {{"East", "East"}, {"West", "West"}}, "West",
                       {"123.365600", "123", "21.9360", "123", "21", "56.160"});

  _bottom_frame = _plain_panel();
  ui::pack(_bottom_frame, make_action_button("Convert"), ui::Pad::ltrb(20, 12, 0, 4));
  place(_bottom_frame, {0, 0, 0}, ui::Anchor::Stretch);

  add_output_area(18);

  // Subscribed only after both sections exist, because the handler uses all six panel pointers
  // they set.
  vars().at("input_fmt")->subscribe([this] { _on_fmt_change(); });
  // The first call is made by hand: no change has happened yet, and without it every entry panel
  // would stay hidden.
  _on_fmt_change();
}

// Only visibility changes. Text in the hidden panels stays as it was and is not read by run.
void CoordinateConverterTool::_on_fmt_change() {
  const Notation shown = notation_of(get("input_fmt"));
  const std::pair<Notation, std::array<QWidget*, 2>> panels[] = {
      {Notation::DD, {_lat_dd_frame, _lon_dd_frame}},
      {Notation::DMM, {_lat_dmm_frame, _lon_dmm_frame}},
      {Notation::DMS, {_lat_dms_frame, _lon_dms_frame}},
  };
  for (const auto& [notation, frames] : panels) {
    for (QWidget* f : frames) ui::set_packed(f, notation == shown);
  }
}

// Returns the magnitude in decimal degrees, or throws ValueError for a value out of range. Degrees
// may have a fraction even beside minutes: 48.5 and 30 give 49.
double CoordinateConverterTool::_parse_coord(const std::string& notation, const std::string& p,
                                             int maximum) const {
  const bool is_lat = p == "lat";
  const std::string P = is_lat ? "Lat" : "Lon";
  const std::string coordinate = is_lat ? "Latitude" : "Longitude";
  // The entries read, with the names a non-number message gives them.
  std::vector<std::pair<double, std::string>> entries;
  double x = 0.0;
  switch (notation_of(notation)) {
    case Notation::DD:
      x = get_float(p + "_dd");
      entries = {{x, " decimal degrees"}};
      break;
    case Notation::DMM: {
      const double deg = get_float(p + "_dmm_deg");
      const double mins = get_float(p + "_dmm_min");
      entries = {{deg, " degrees"}, {mins, " decimal minutes"}};
      // Checked before the sum, which would hide the excess: 48 degrees 75 minutes would otherwise
      // pass as 49.25.
      if (mins >= 60) throw ValueError(P + " minutes must be less than 60.");
      x = dmm_to_dd(deg, mins);
      break;
    }
    case Notation::DMS: {
      const double deg = get_float(p + "_dms_deg");
      const double mins = get_float(p + "_dms_min");
      const double secs = get_float(p + "_dms_sec");
      entries = {{deg, " degrees"}, {mins, " minutes"}, {secs, " decimal seconds"}};
      if (mins >= 60) throw ValueError(P + " minutes must be less than 60.");
      if (secs >= 60) throw ValueError(P + " seconds must be less than 60.");
      x = dms_to_dd(deg, mins, secs);
      break;
    }
  }
  if (x < 0) throw ValueError("Enter positive " + p + " value; use hemisphere selector for direction.");
  // The limit itself is allowed: 90 degrees 0 minutes passes for a latitude, 90 degrees 1 minute
  // does not.
  if (x > maximum) {
    throw ValueError(coordinate + " magnitude cannot exceed " + std::to_string(maximum) + "\u00b0.");
  }
  // Only nan gets here unrefused (from a nan entry, or inf and -inf entries
  // cancelling); it has no whole degrees, so name the entry behind it.
  if (std::isnan(x)) {
    for (const auto& [value, name] : entries) require_finite(value, coordinate + name);
  }
  return x;
}

void CoordinateConverterTool::run() {
  const std::string notation = get("input_fmt");
  // Both coordinates are parsed before any output is built, so a refused entry leaves before
  // set_result. Latitude goes first and is the one reported if both are bad.
  const double lat = _parse_coord(notation, "lat", 90);
  const double lon = _parse_coord(notation, "lon", 180);
  // The first letter is the suffix shown, "North" giving "N". It never changes the sign of the
  // number.
  const std::string lat_h = get("lat_hem").substr(0, 1);
  const std::string lon_h = get("lon_hem").substr(0, 1);

  const std::string rule = repeat("=", kRuleLength);
  const std::string dashes = "  " + repeat("-", 52);
  // Longitude is last and needs no padding. With texts that fit their columns, latitude starts
  // after 33 characters and longitude after 60.
  auto line = [](std::string_view format, const std::string& lat_text, const std::string& lon_text) {
    return "  " + ljust(format, kFormatColumn) + " " + ljust(lat_text, kLatitudeColumn) + " " + lon_text;
  };
  const std::vector<std::string> lines{
      rule,
      "  COORDINATE CONVERSION RESULTS",
      rule,
      "",
      line("Format", "Latitude", "Longitude"),
      dashes,
      line("Decimal Degrees", fmt_dd(lat, lat_h), fmt_dd(lon, lon_h)),
      line("Degrees Decimal Minutes", fmt_dmm(lat, lat_h), fmt_dmm(lon, lon_h)),
      line("Degrees Minutes Seconds", fmt_dms(lat, lat_h), fmt_dms(lon, lon_h)),
      dashes,
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::CoordinateConverterTool;
CORVALEN_TOOL_MODULE(CoordinateConverterTool)
