/*
 * Turns a parsed HSX survey file into a text report, summary columns, a lever-arm plot and a track
 * map, and compares the files of a run with each other. hsx_outcome() does the work for one file
 * and leaves an HsxAnalysis in the outcome's data; an outcome without data is passed over by the
 * comparison and the drawing code. compare_hsx_outcomes() runs after that, adds two columns to
 * each row and puts changed copies in place of analyses, which are shared as const. show() and
 * pictures() draw what these steps left, while the track export starts again from the file paths.
 */
#include "hsx_analyzer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <set>

#include "core/desktop.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/report_lines.h"
#include "hsx_analyzer/hsx_track_export.h"
#include "tool_module.h"
#include "widgets/pictures.h"
#include "widgets/plan_view.h"
#include "widgets/ui.h"

namespace corvalen::hsx_analyzer {
namespace {

// Used in turn for devices and, in the combined track, for files. The index wraps, so a ninth one
// gets the first colour again.
const char* const DEV_COLORS[] = {"#2196F3", "#4CAF50", "#F44336", "#FF9800",
                                  "#9C27B0", "#00BCD4", "#E91E63", "#8BC34A"};

// An all-zero offset under these labels is a placeholder, not a lever arm.
const char* const SKIP_IF_ZERO_LABELS[] = {"Gyro", "MRU"};

// A tag without an entry is labelled with itself, so an unlisted "ABC" appears in the report as
// "ABC (ABC):".
const std::map<std::string, std::string, std::less<>> TAG_LABELS = {
    {"RMB", "Raw Multibeam"},
    {"RSS", "Raw Sidescan"},
    {"POS", "Position"},
    {"GYR", "Gyro / Heading"},
    {"HCP", "Heave/Roll/Pitch (MRU)"},
    {"GPS", "GPS"},
    {"TID", "Tide Correction"},
    {"DFT", "Dynamic Draft"},
    {"FIX", "Fix / Event Mark"},
    {"CAB", "Cable Out"},
    {"SVM", "Towfish Sensor"},
    {"SNR", "Sonar Runtime Settings"},
    {"TOP", "Raw Laser XYZ"},
    {"PSA", "Pitch Stabilization"},
    {"PAN", "Pan/Tilt"},
};

// Names for the first five setting fields of a group of sonar ids, by position. The ids of the
// rows do not overlap, so the order of the rows does not matter.
struct SnrLabels {
  std::vector<std::int64_t> sonar_ids;
  const char* positions[5];
};

// The wording matters to snr_block(), which lists all values of a field whose label contains
// "Frequency". "Start Freq (x10 Hz)" does not contain it, so that field is shown as a single value
// or as a minimum and maximum.
const SnrLabels SNR_LABELS[] = {
    {{1, 23, 24, 25, 39}, {"Range (m)", "Power (0-8)", "Gain (1-45)", "Gain Mode (bits)", "\u2014"}},
    {{22, 53, 60, 62, 63, 109},
     {"Range (m)", "Tx Power (dBs re 1uPa)", "Rx Gain (0.1 dBs)", "Frequency (kHz)", "Pulse Width (us)"}},
    {{7, 8, 9, 10}, {"Pulse Power (%)", "ADC Gain", "Start Freq (x10 Hz)", "End Freq (x10 Hz)", "Sweep Length (ms)"}},
};

constexpr const char* kEmDash = "\u2014";

// Fields past the fifth, and all fields of a sonar id found in no row, are named by their
// zero-based index: the sixth field is "P5".
std::string snr_field_label(std::int64_t sonar_id, std::size_t i) {
  if (i < 5) {
    for (const auto& row : SNR_LABELS) {
      if (std::find(row.sonar_ids.begin(), row.sonar_ids.end(), sonar_id) != row.sonar_ids.end()) {
        return row.positions[i];
      }
    }
  }
  return "P" + std::to_string(i);
}

// Sort key of an SNR setting: a value made of digits, "-" and "." sorts by
// its number; one that is no number as written (1.2.3, 1-2) by its longest
// leading number; anything else as 0.
double setting_key(const std::string& value) {
  bool digits = false;
  for (const char c : value) {
    if (c >= '0' && c <= '9') digits = true;
    else if (c != '-' && c != '.') return 0.0;
  }
  // Text such as "-" or "..", and the empty string, has no digit and sorts as 0. Past this point
  // the value has at least one character, so value[0] below is valid.
  if (!digits) return 0.0;
  if (const auto v = parse_number(value)) return *v;
  // Finds the longest leading number by hand: an optional minus, digits, then a point with its
  // digits. "1.2.3" stops at the second point and gives 1.2; "1-2" stops at the minus and gives 1.
  std::size_t end = value[0] == '-' ? 1 : 0;
  const std::size_t int_start = end;
  while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
  bool any = end > int_start;
  if (end < value.size() && value[end] == '.') {
    std::size_t frac = end + 1;
    while (frac < value.size() && value[frac] >= '0' && value[frac] <= '9') ++frac;
    any = any || frac > end + 1;
    if (any) end = frac;
  }
  // No digit followed the optional sign and point, as in "--5", so there is no leading number to
  // use.
  if (!any) return 0.0;
  return parse_number(value.substr(0, end)).value_or(0.0);
}

std::vector<std::string> ordered_settings(const std::set<std::string, std::less<>>& values) {
  std::vector<std::string> out(values.begin(), values.end());
  // The set delivers the values in text order, where "10" comes before "9"; sorting by number puts
  // "9" first. Values with equal keys keep their text order. snr_block() relies on this order when
  // it takes the first and last value as minimum and maximum.
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string& a, const std::string& b) { return setting_key(a) < setting_key(b); });
  return out;
}

// The pointer leads into the map and holds only while that entry exists. Null means the key is
// missing; a key with an empty value gives a pointer to an empty string, so callers that care test
// for both.
const std::string* find(const std::map<std::string, std::string>& g, const char* key) {
  auto it = g.find(key);
  return it == g.end() ? nullptr : &it->second;
}

// The report's lines: rules of 60 characters, a label column of 28.
struct Report : ReportLines {
  Report() : ReportLines(60, 28) {}
};

std::string or_dash(const std::optional<std::string>& v) { return v && !v->empty() ? *v : kEmDash; }

std::string time_value(double secs) { return hsx::secs_to_hms(secs) + "  (" + fixed(secs, 2) + " s)"; }

std::string f8(double v) { return fmt::format("{:8.4f}", v); }

void device_block(Report& r, std::int64_t number, const hsx::Device& d) {
  r.line("  Device " + std::to_string(number) + ":  " + d.name);
  if (!d.dev_caps.empty()) r.row("  Capabilities:", d.dev_caps);
  if (!d.dv2_caps.empty()) r.row("  HYSWEEP Type:", d.dv2_caps);
  if (d.towfish.value_or(false)) r.row("  Mounted on:", "Tow Fish");
  // Only a flag that is present and false prints a status. A device whose flag was not given gets
  // no status row.
  if (d.enabled && !*d.enabled) r.row("  Status:", "DISABLED");
  for (const auto& [label, o] : d.offsets) {
    r.line("      [" + label + "]");
    r.line("        Offsets  \u2014 Starboard: " + f8(o.Starboard) + "  Forward: " + f8(o.Forward) +
           "  Vertical: " + f8(o.Vertical));
    // Rotations are looked up by the label of the offset, so a rotation whose label has no offset
    // is not printed.
    if (const hsx::Rotation* rot = d.rotation(label)) {
      r.line("        Rotations \u2014 Yaw: " + f8(rot->Yaw) + "  Roll: " + f8(rot->Roll) + "  Pitch: " + f8(rot->Pitch));
    }
  }
  r.blank();
}

void geodesy_block(Report& r, const std::map<std::string, std::string>& g) {
  r.section("GEODESY");
  const std::string* grid = find(g, "Grid");
  // An empty "Grid" counts as missing, so "GridName" gets its turn; the units below fall back from
  // "UnitsName" to "Units" in the same way.
  if (grid == nullptr || grid->empty()) grid = find(g, "GridName");
  const std::string* code = find(g, "Projection");
  const std::string projection_code = code ? *code : kEmDash;
  const auto named = hsx::PROJ_CODES.find(projection_code);
  // A code without a known name stands in for the name too, so it appears twice, once in the
  // parentheses. A missing code shows a dash in both places.
  const std::string projection_name = named != hsx::PROJ_CODES.end() ? named->second : projection_code;
  const std::string* units = find(g, "UnitsName");
  if (units == nullptr || units->empty()) units = find(g, "Units");
  const std::string* zone_id = find(g, "ZoneId");
  const std::string* zone_name = find(g, "ZoneName");
  const std::string* ellipsoid = find(g, "Ellipsoid");
  const std::string* geoid = find(g, "Geoid");
  const std::string* epsg = find(g, "EPSG");

  r.row("Grid Name:", grid ? *grid : kEmDash);
  r.row("Projection:", projection_name + "  (" + projection_code + ")");
  r.row("Units:", units ? *units : kEmDash);
  r.row("Zone ID:", zone_id ? *zone_id : kEmDash);
  r.row("Zone Name:", zone_name ? *zone_name : kEmDash);
  if (ellipsoid && !ellipsoid->empty()) r.row("Ellipsoid:", *ellipsoid);
  if (geoid && !geoid->empty()) r.row("Geoid:", *geoid);
  // A code of "0" is left out like an empty one.
  if (epsg && !epsg->empty() && *epsg != "0") r.row("EPSG Code:", *epsg);
  r.blank();
}

void data_counts_block(Report& r, const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
  r.section("DATA RECORD SUMMARY");
  auto ordered = counts;
  // Largest count first. The sort is stable and works on a copy, so tags with equal counts keep
  // the order they had in the summary, and the summary itself is not changed.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [tag, count] : ordered) {
    const auto it = TAG_LABELS.find(tag);
    r.row(tag + " (" + (it != TAG_LABELS.end() ? it->second : tag) + "):", commas(static_cast<std::int64_t>(count)));
  }
  r.blank();
}

void snr_block(Report& r, const hsx::Summary& s) {
  r.section("SONAR RUNTIME SETTINGS (SNR)");
  for (const auto& [number, entry] : s.snr_summary) {
    const auto dev = s.devices.find(number);
    // Settings can belong to a number the header does not list; that device is then named after
    // its number.
    const std::string name = dev != s.devices.end() ? dev->second.name : "Device " + std::to_string(number);
    r.line("  Device " + std::to_string(number) + ": " + name + "  (Sonar ID " + std::to_string(entry.sonar_id) + ")");
    for (std::size_t i = 0; i < entry.fields.size(); ++i) {
      const std::string label = snr_field_label(entry.sonar_id, i);
      std::vector<std::string> values = ordered_settings(entry.fields[i]);
      if (label.find("Frequency") != std::string::npos) {
        // A "0" is dropped only when the field has other values too: "0", "200" and "400" are
        // listed as "200  400", while a lone "0" stays visible.
        if (values.size() > 1) values.erase(std::remove(values.begin(), values.end(), "0"), values.end());
        // A field without values gets no row, as in the branches below.
        if (values.empty()) continue;
        r.row("  " + label + ":", "", 30);
        std::string joined;
        for (const auto& v : values) joined += (joined.empty() ? "" : "  ") + v;
        r.row("    Frequencies Present:", joined, 30);
      } else if (values.size() == 1) {
        r.row("  " + label + ":", values.front(), 30);
      } else if (values.size() > 1) {
        r.row("  " + label + ":", "min=" + values.front() + "  max=" + values.back(), 30);
      }
    }
    r.blank();
  }
}

// The colour of each enabled device of the header, in device order.
std::map<std::int64_t, std::string> device_colors(const hsx::Summary& summary) {
  std::map<std::int64_t, std::string> out;
  std::size_t colour = 0;
  for (const auto& [number, d] : summary.devices) {
    if (!d.is_enabled()) continue;  // a disabled device does not take a colour
    // The index moves on only for enabled devices: with devices 1, 2 and 3 and device 2 disabled,
    // device 1 gets the first colour and device 3 the second.
    out[number] = DEV_COLORS[colour++ % std::size(DEV_COLORS)];
  }
  return out;
}

QWidget* notice(const std::string& text, const Theme& theme) {
  auto* label = ui::label(text, {"Segoe UI", 9, FontSpec::Italic}, theme.color("muted", "#888888"));
  ui::set_label_colors(label, theme.color("muted", "#888888"), theme.color("content_bg", "#f5f7fa"));
  return label;
}

}  // namespace

bool _is_nonzero_offset(const hsx::Offset& o) { return o.Starboard != 0.0 || o.Forward != 0.0 || o.Vertical != 0.0; }

std::vector<PlotPoint> collect_hsx_points(const hsx::Summary& summary) {
  std::vector<PlotPoint> points;
  const auto colors = device_colors(summary);
  for (const auto& [number, d] : summary.devices) {
    if (!d.is_enabled()) continue;
    const std::string name = d.name;
    // at() finds an entry for each device that gets here, because device_colors() leaves out the
    // same disabled devices as this loop. The two conditions have to stay alike, or at() throws.
    const std::string& color = colors.at(number);
    for (const auto& [label, o] : d.offsets) {
      // The words are searched for inside the label, so "Gyro 2" matches as well. Under other
      // labels an all-zero offset is kept and plotted at the origin.
      const bool placeholder = std::any_of(std::begin(SKIP_IF_ZERO_LABELS), std::end(SKIP_IF_ZERO_LABELS),
                                           [&label = label](const char* word) { return label.find(word) != std::string::npos; });
      if (placeholder && !_is_nonzero_offset(o)) continue;
      // Forward goes in ahead of Starboard, the reverse of the order in which device_block()
      // prints them.
      points.push_back({name + "\n" + label, label, name, o.Forward, o.Starboard, o.Vertical, color});
    }
  }
  return points;
}

std::string offset_units(const hsx::Summary& summary) {
  // A unit code that was not given is told apart from one that is merely unknown: the first shows
  // a dash, the second its number, as in "code 7" when the table has no 7.
  if (!summary.hsp || !summary.hsp->units_given) return kEmDash;
  const auto it = hsx::UNIT_NAMES.find(summary.hsp->units);
  return it != hsx::UNIT_NAMES.end() ? it->second : "code " + std::to_string(summary.hsp->units);
}

std::string offset_unit_symbol(const hsx::Summary& summary) {
  // Unlike offset_units(), this yields a unit in every case: a code that is missing or neither 1
  // nor 2 is drawn as metres, so a plot can carry "m" where the report shows a dash.
  const std::int64_t units = summary.hsp && summary.hsp->units_given ? summary.hsp->units : 0;
  if (units == 1) return "US ft";
  if (units == 2) return "intl ft";
  return "m";
}

LeverArmScene hsx_scene(const std::vector<PlotPoint>& points, const std::string& title, const std::string& unit,
                        const References& references) {
  LeverArmScene scene;
  scene.title = title;
  scene.axis_unit = unit;
  LeverArmMarker origin;
  origin.color = QColor("#333333");
  origin.shape = LeverArmMarker::Shape::Star;
  origin.area = 120.0;
  origin.annotation = "  Origin\n  (0, 0, 0)";
  origin.legend = "Sonar / INS Origin";
  origin.line_from_origin = false;
  // The origin has to be the first marker: the reference loop below finds the marker of points[k]
  // at index k + 1.
  scene.markers.push_back(origin);
  std::set<std::string> named;
  for (const auto& p : points) {
    LeverArmMarker m;
    m.x = p.x;
    m.y = p.y;
    m.z = p.z;
    m.color = QColor(QString::fromStdString(p.color));
    m.annotation = "  " + p.label + "\n  (" + fmt::format("{:.3f}, {:.3f}, {:.3f}", p.x, p.y, p.z) + ")";
    // insert() reports true only the first time a device name is seen, so a device with three
    // lever arms gets one legend entry, not three.
    if (named.insert(p.dev_name).second) m.legend = p.dev_name;
    m.line_opacity = 0.4;
    scene.markers.push_back(m);
  }
  // references may be empty, which is the usual case for a single file, or hold one slot per
  // point. The loop stops at the shorter of the two.
  for (std::size_t k = 0; k < points.size() && k < references.size(); ++k) {
    if (references[k]) add_reference_marker(scene, scene.markers[k + 1], *references[k], "Where most files have it");
  }
  scene.invert_z = true;
  scene.invert_y = true;
  return scene;
}

LeverArmView* build_hsx_plot(QWidget* parent, const std::vector<PlotPoint>& points, const std::string& title,
                             const Theme& theme, const std::string& unit, const References& references) {
  return build_lever_arm_plot(parent, hsx_scene(points, title, unit, references), theme);
}

namespace {

// The picture of the summary's devices and geodesy with track (the
// summary's own, moved out or copied).
std::shared_ptr<const TrackPicture> picture_of(const hsx::Summary& summary, hsx::Track track) {
  // Null stands for "no track". The code that draws, merges or saves tracks tests the pointer and
  // does not look for an empty picture.
  if (track.empty()) return nullptr;
  const auto colors = device_colors(summary);
  // Tracked devices without a header colour, being disabled or not listed, continue after the
  // colours already given. With three enabled devices the first such track takes the fourth
  // colour.
  std::size_t next_colour = colors.size();
  std::vector<TrackStyle> styles;
  // One style is added per track device, in the same order, because styles and devices are matched
  // by index.
  for (const auto& d : track.devices) {
    const auto dev = summary.devices.find(d.device);
    TrackStyle style;
    style.name = dev != summary.devices.end() && !dev->second.name.empty() ? dev->second.name
                                                                          : "Device " + std::to_string(d.device);
    const auto c = colors.find(d.device);
    const std::string color = c != colors.end() ? c->second : DEV_COLORS[next_colour++ % std::size(DEV_COLORS)];
    style.color = QColor(QString::fromStdString(color));
    styles.push_back(std::move(style));
  }
  const std::string* units = find(summary.geodesy, "UnitsName");
  return std::make_shared<TrackPicture>(std::move(track), std::move(styles), "Survey Track \u2014 " + summary.filename,
                                        units ? *units : std::string());
}

}  // namespace

std::shared_ptr<const TrackPicture> track_picture(const hsx::Summary& summary) {
  // Passes a copy of the track, so the caller's summary stays whole.
  return picture_of(summary, summary.track);
}

HsxAnalysis analyze_hsx(const std::string& path, JobControl* job) {
  JobControl never_stopped;
  FileOutcome o = hsx_outcome(path, job != nullptr ? *job : never_stopped);
  // The outcome holds its analysis as shared const data, so a copy is taken before the report is
  // moved into it.
  HsxAnalysis a = *std::static_pointer_cast<const HsxAnalysis>(o.data);
  a.report = std::move(o.report);
  return a;
}

void HSXAnalyzerTool::build_ui() {
  add_separator("Select HSX File");
  add_file_picker("filepath", "HSX File", {{"HSX files", "*.hsx *.HSX"}, {"All files", "*.*"}});
  add_input("gap_threshold", "Gap between files over", "60", "s (several files)");

  add_analyzer_controls();
  add_output_area(40);
}

FileOutcome hsx_outcome(const std::string& path, JobControl& job) {
  // The refusal that follows applies only to a file that was read to its end. One whose reading
  // stopped early goes on to a report even if no record of the format had been met.
  hsx::Summary summary = hsx::parse_hsx(path, &job);
  // A file read whole without one line of the format is no survey with
  // nothing in it: a report of dashes would pass for one.
  if (summary.read_whole && !summary.hsx_records) throw ValueError(kNotHsxMessage);
  FileOutcome o;
  o.report = HSXAnalyzerTool::_format(summary);
  const auto whole = [](std::uint64_t v) { return SummaryValue(static_cast<std::int64_t>(v)); };
  // A value missing from the file becomes an empty summary value, not an empty text or a 0, so it
  // stays distinct from one that was really written that way. seconds() does the same for times.
  const auto text = [](const std::optional<std::string>& v) { return v ? SummaryValue(*v) : SummaryValue(); };
  const auto seconds = [](const std::optional<double>& v) { return v ? SummaryValue(*v) : SummaryValue(); };
  std::int64_t enabled = 0;
  for (const auto& [number, d] : summary.devices) enabled += d.is_enabled() ? 1 : 0;
  const std::string units = offset_units(summary);
  o.summary = {
      {"size_bytes", whole(summary.filesize)},
      {"lines", whole(summary.lines)},
      {"hsx_version", text(summary.hsx_version)},
      {"survey_date", text(summary.date)},
      {"data_start", seconds(summary.data_start)},
      {"data_end", seconds(summary.data_end)},
      // To the hundredth of a second the times are written with.
      {"duration_s", summary.data_start && summary.data_end
                         ? SummaryValue(std::round((*summary.data_end - *summary.data_start) * 100.0) / 100.0)
                         : SummaryValue()},
      {"devices", whole(summary.devices.size())},
      {"enabled_devices", SummaryValue(enabled)},
      {"offset_units", units == kEmDash ? SummaryValue() : SummaryValue(units)},
  };
  // Record counts use their tag as column name, so rows of different files can have different
  // columns; summary_columns() brings them together.
  for (const auto& [tag, count] : summary.data_counts) o.summary.push_back({tag, whole(count)});
  o.summary.push_back({"warnings", whole(summary.errors.size())});
  auto a = std::make_shared<HsxAnalysis>();
  a->points = collect_hsx_points(summary);
  a->lever_arm_title = "Device Lever Arms \u2014 " + base_name(path);
  a->unit = offset_unit_symbol(summary);
  a->facts = std::make_shared<const hsx::FileFacts>(
      hsx::file_facts(summary, base_name(path), a->unit, snr_field_label));
  // This moves the track out of the summary, so whatever needs the complete summary, such as
  // _format() and file_facts(), has to run before it.
  a->track = picture_of(summary, std::move(summary.track));
  o.data = std::move(a);
  return o;
}

std::vector<std::string> HSXAnalyzerTool::summary_columns(const std::vector<FileOutcome>& outcomes) const {
  // Record tags in order of first appearance across the files, before the warnings.
  std::vector<std::string> columns = summary_fixed_columns();
  for (const auto& o : outcomes) {
    for (const auto& c : o.summary) {
      // Held back until all files are seen. If one file has RMB and the next RMB and POS, the
      // order is RMB, POS, warnings; adding it on sight would put POS after it.
      if (c.column == "warnings") continue;
      if (std::find(columns.begin(), columns.end(), c.column) == columns.end()) columns.push_back(c.column);
    }
  }
  columns.emplace_back("warnings");
  columns.emplace_back("error");
  return columns;
}

std::string HSXAnalyzerTool::summary_help() const {
  std::string text;
  for (const auto& c : summary_fixed_columns()) text += c + ", ";
  return text + "with two or more files differs and gap_before_s, one column per record tag seen in any of the files (its count), warnings, error";
}

std::string HSXAnalyzerTool::summary_display(const std::string& column, const SummaryValue& value) const {
  // Two decimals for finite numbers, so 12.5 shows as "12.50". Infinities, NaN, whole numbers and
  // texts are left to the base class.
  if (const auto* d = std::get_if<double>(&value); d != nullptr && std::isfinite(*d)) return fixed(*d, 2);
  return FileAnalyzerTool::summary_display(column, value);
}

FileAnalyzerTool::Analysis HSXAnalyzerTool::prepare(const std::vector<std::string>& paths) {
  check_paths(paths, "Please select an HSX file first.");
  // A plain function serves as the job: the analysis depends on the path alone and captures
  // nothing of the form.
  return hsx_outcome;
}

FileAnalyzerTool::Comparison HSXAnalyzerTool::prepare_comparison() {
  const double threshold = get_float("gap_threshold");
  // NaN needs the isfinite() test because it would pass "< 0.0" as false. Exactly 0 is accepted.
  if (!std::isfinite(threshold) || threshold < 0.0) {
    throw ValueError("The gap between files must be 0 seconds or more.");
  }
  // The threshold is captured by value, so the comparison does not go back to the form.
  return [threshold](std::vector<FileOutcome>& outcomes) { return compare_hsx_outcomes(outcomes, threshold); };
}

std::vector<std::string> compare_hsx_outcomes(std::vector<FileOutcome>& outcomes, double gap_threshold) {
  const auto facts = facts_of_files(outcomes, &HsxAnalysis::facts);
  hsx::Consistency c = hsx::compare_files(facts.files, gap_threshold);
  // Each lever arm's position in most files (the first such file's on a tie).
  using Position = std::array<double, 3>;
  std::map<std::string, std::vector<std::pair<Position, std::size_t>>> positions;
  for (const auto& o : outcomes) {
    const auto a = std::static_pointer_cast<const HsxAnalysis>(o.data);
    if (!a) continue;
    for (const auto& p : a->points) {
      auto& seen = positions[p.label];
      const Position at{p.x, p.y, p.z};
      // Positions are compared exactly, without a tolerance, so a difference in the last digit
      // counts as another position. New positions are appended, which keeps them in file order.
      const auto it = std::find_if(seen.begin(), seen.end(), [&at](const auto& s) { return s.first == at; });
      if (it == seen.end()) seen.emplace_back(at, 1);
      else ++it->second;
    }
  }
  std::map<std::string, Position> most;
  for (const auto& [label, seen] : positions) {
    // max_element() returns the first of equal maxima, and the list is in file order; that is what
    // settles a tie. Two files at 1.20 and two at 1.25 give the position met first.
    most[label] = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                    return a.second < b.second;
                  })->first;
  }
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    auto& row = outcomes[i].summary;
    // Right after the fixed columns, before the record counts.
    const auto at = row.empty() ? row.end() : row.begin() + 1;
    // Second place in the row is enough: summary_columns() lists the fixed columns first and
    // appends further names as it meets them, so these two come ahead of the tags.
    row.insert(at, {{"differs", c.differs[i] ? SummaryValue(*c.differs[i]) : SummaryValue()},
                    {"gap_before_s", c.gap_before[i] ? SummaryValue(*c.gap_before[i]) : SummaryValue()}});
    const auto read = std::static_pointer_cast<const HsxAnalysis>(outcomes[i].data);
    if (!read) continue;
    // The analysis is const and may be held elsewhere, so the changes go into a copy. The copy is
    // dropped at the end of the loop body if nothing was set in it.
    auto a = std::make_shared<HsxAnalysis>(*read);
    // The track of the day marks the gap, the lever arms what moved.
    if (c.long_gap_after[i] && c.gap_before[i]) a->after_gap = std::pair{*c.long_gap_after[i], *c.gap_before[i]};
    bool moved = false;
    // One slot per point, in the same order, as hsx_scene() expects. A slot stays empty where the
    // point is at its usual position.
    a->references.resize(a->points.size());
    for (std::size_t k = 0; k < a->points.size(); ++k) {
      const PlotPoint& p = a->points[k];
      // at() finds an entry because the counting loop above went through the points of the same
      // outcomes. Skipping points there but not here would make it throw.
      const Position& usual = most.at(p.label);
      if (usual == Position{p.x, p.y, p.z}) continue;
      a->references[k] = usual;
      moved = true;
    }
    // Without a moved point the list goes back to empty, so that no slots are carried along for
    // nothing.
    if (!moved) a->references.clear();
    if (moved || a->after_gap) outcomes[i].data = std::move(a);
  }
  return std::move(c.lines);
}

namespace {

// The unit of a track picture's axes ("m" of "Easting [m]"); empty when none.
std::string axis_unit(const TrackPicture& picture) {
  const std::string title = picture.x_title();
  const auto open = title.find('[');
  // Expects the closing bracket to end the title. In "Easting [m]" the bracket opens at 8 and the
  // length is 11, so 11 - 8 - 2 = 1 character is taken: "m".
  return open == std::string::npos ? std::string() : title.substr(open + 1, title.size() - open - 2);
}

// Every file's track in one plan view: one colour per file, the legend
// naming the files (and the device, where a file has several).
std::shared_ptr<const TrackPicture> combined_track(const std::vector<FileOutcome>& outcomes) {
  hsx::Track merged;
  std::vector<TrackStyle> styles;
  std::optional<std::string> units;
  std::size_t files = 0;
  for (const auto& o : outcomes) {
    const auto a = std::static_pointer_cast<const HsxAnalysis>(o.data);
    if (!a || !a->track) continue;
    const hsx::Track& t = a->track->track();
    // files is both the colour index and the count of files with a track; a file without one was
    // skipped above and uses up no colour.
    const QColor color(QString::fromLatin1(DEV_COLORS[files++ % std::size(DEV_COLORS)]));
    const std::string name = base_name(o.path);
    for (std::size_t i = 0; i < t.devices.size(); ++i) {
      merged.devices.push_back(t.devices[i]);
      const std::string device = i < a->track->styles().size() ? a->track->styles()[i].name : std::string();
      // Added in step with merged.devices, since the two are matched by index. The colour belongs
      // to the file, so its devices share it and only the legend text tells them apart.
      styles.push_back({t.devices.size() > 1 ? name + " — " + device : name, color});
    }
    merged.fixes.insert(merged.fixes.end(), t.fixes.begin(), t.fixes.end());
    if (t.extent) {
      // The first extent is copied as it is, and later ones widen it. Starting from zeros instead
      // would stretch the view to the coordinate origin.
      if (!merged.extent) {
        merged.extent = t.extent;
      } else {
        merged.extent->min_x = std::min(merged.extent->min_x, t.extent->min_x);
        merged.extent->min_y = std::min(merged.extent->min_y, t.extent->min_y);
        merged.extent->max_x = std::max(merged.extent->max_x, t.extent->max_x);
        merged.extent->max_y = std::max(merged.extent->max_y, t.extent->max_y);
      }
    }
    // The coarsest tolerance of the files applies to the merged track, while the counts of what
    // was left out add up.
    merged.tolerance = std::max(merged.tolerance, t.tolerance);
    merged.devices_left_out += t.devices_left_out;
    merged.fixes_left_out += t.fixes_left_out;
    merged.fixes_unplaced += t.fixes_unplaced;
    // Files in different units share no axis unit.
    const std::string unit = axis_unit(*a->track);
    // Once two units differ the result stays empty: "m", "ft", "m" gives "m", then "", then ""
    // again, because the third unit does not equal the empty one.
    units = !units || *units == unit ? unit : std::string();
  }
  // With fewer than two tracks there is nothing to combine; show() takes the null as a sign to
  // draw the file's own track.
  if (files < 2 || merged.empty()) return nullptr;
  // Gaps between files: from where the file before ends to where the next begins.
  std::vector<TrackGap> gaps;
  for (const auto& o : outcomes) {
    const auto a = std::static_pointer_cast<const HsxAnalysis>(o.data);
    // A gap is drawn only if both files have a track. The index of the file before is checked
    // against this run, because the outcomes passed in may be fewer than those that were compared.
    if (!a || !a->after_gap || !a->track || a->after_gap->first >= outcomes.size()) continue;
    const auto before = std::static_pointer_cast<const HsxAnalysis>(outcomes[a->after_gap->first].data);
    if (!before || !before->track) continue;
    const auto& from = before->track->track().devices;
    const auto& to = a->track->track().devices;
    if (from.empty() || to.empty() || from.front().points.empty() || to.front().points.empty()) continue;
    // The line runs from the last point of the earlier file's first device to the first point of
    // this file's first device. The label is rounded to whole seconds: 75.4 reads "75 s".
    gaps.push_back({from.front().points.back(), to.front().points.front(), fixed(a->after_gap->second, 0) + " s"});
  }
  auto picture = std::make_shared<TrackPicture>(std::move(merged), std::move(styles),
                                                "Survey Track — " + std::to_string(files) + " files", units.value_or(""));
  picture->set_gaps(std::move(gaps));
  return picture;
}

}  // namespace

void HSXAnalyzerTool::show(const FileOutcome& outcome, bool alone) {
  if (export_track_) export_track_->setEnabled(true);  // a run shows: it has tracks to export
  set_result(outcome.report);
  const auto a = std::static_pointer_cast<const HsxAnalysis>(outcome.data);
  if (!a) return;
  // One of several: the track tab shows every file's track together.
  const auto& runs = {&shown_outcomes(), &outcomes()};
  for (const std::vector<FileOutcome>* run : runs) {
    // Whether the outcome belongs to a run is decided by its address, so a copy of an outcome
    // would not be recognised and would show only its own track.
    if (alone || run->size() < 2 || &outcome < run->data() || &outcome >= run->data() + run->size()) continue;
    if (auto together = combined_track(*run)) {
      // Only the track is replaced, in a copy: the lever-arm tab still shows the selected file
      // alone.
      HsxAnalysis several = *a;
      several.track = std::move(together);
      _show_plot(several);
      return;
    }
    // The run holding this outcome was found but has fewer than two tracks, so the other list is
    // not tried.
    break;
  }
  _show_plot(*a);
}

std::vector<Picture> HSXAnalyzerTool::pictures(const FileOutcome& outcome, bool shown) const {
  const auto a = std::static_pointer_cast<const HsxAnalysis>(outcome.data);
  if (!a) return {};
  std::vector<Picture> out;
  if (!a->points.empty()) {
    // The references go along, so a saved picture carries the same marks for moved lever arms as
    // the plot on screen.
    out.push_back(lever_arm_picture(hsx_scene(a->points, a->lever_arm_title, a->unit, a->references),
                                    shown ? plot_container()->findChild<LeverArmView*>() : nullptr));
  }
  if (a->track) {
    // The live view follows the user only while it shows this file's own track.
    PlanView* live = shown ? plot_container()->findChild<PlanView*>() : nullptr;
    // When the tab holds the combined track, its content is another object than this file's
    // picture. The file's own track is then drawn without the live view.
    if (live != nullptr && &live->content() != a->track.get()) live = nullptr;
    out.push_back(plan_picture(a->track, live));
  }
  return out;
}

void HSXAnalyzerTool::_show_plot(const HsxAnalysis& a) {
  ui::clear(plot_container());
  const std::string background = theme.color("content_bg", "#f5f7fa");
  auto page = [&background] {
    auto* w = new QWidget;
    ui::column(w);
    ui::set_background(w, background);
    return w;
  };
  QWidget* lever_arms = page();
  // A page without data gets a notice instead of a plot, so the same two tabs are there for each
  // file.
  if (!a.points.empty()) {
    build_hsx_plot(lever_arms, a.points, a.lever_arm_title, theme, a.unit, a.references);
  } else {
    ui::pack(lever_arms, notice("No non-zero lever arms found to plot.", theme), {0, 20, 20}, ui::Anchor::Center);
  }
  QWidget* track = page();
  if (a.track) {
    build_plan_plot(track, a.track, theme, "track.png");
  } else {
    ui::pack(track, notice("No position records to plot.", theme), {0, 20, 20}, ui::Anchor::Center);
  }
  auto* tabs = new QTabWidget;
  tabs->setDocumentMode(true);
  tabs->addTab(lever_arms, QStringLiteral("Lever arms"));
  tabs->addTab(track, QStringLiteral("Track"));
  ui::pack(plot_container(), tabs, {0, 0, 0}, ui::Anchor::Stretch);
}

void HSXAnalyzerTool::form_built() {
  FileAnalyzerTool::form_built();
  export_track_ = add_report_action("Export track\u2026",
                                    "Save each file's survey track for GIS: GeoPackage, KML or GeoJSON",
                                    [this] { export_track(); });
  // Stays off until show() has displayed a result, since export_track() has nothing to work on
  // before that.
  if (export_track_) export_track_->setEnabled(false);
}

void HSXAnalyzerTool::export_track() {
  // Does nothing without shown results or while another job is running.
  if (shown_outcomes().empty() || busy()) return;
  const std::string folder = last_output_folder();
  const std::string name = shown_file_name("_track.gpkg");
  const auto target = desktop().ask_save_file(
      frame->window(), {{"GeoPackage", "*.gpkg"}, {"KML (Google Earth)", "*.kml"}, {"GeoJSON", "*.geojson"}},
      folder.empty() ? name : (fs_path(folder) / fs_path(name)).string());
  // No target means the save dialog was cancelled.
  if (!target) return;
  std::vector<std::string> paths;
  // The paths are collected before the job starts, so the background work does not read the list
  // of shown outcomes, which can change meanwhile. Files that ended in an error are left out.
  for (const auto& o : shown_outcomes()) {
    if (!o.error) paths.push_back(o.path);
  }
  run_in_background([this, paths, target = *target](JobControl& job) -> Finish {
    std::string written = hsx::export_tracks(paths, target, job);
    // The job returns this closure in place of touching the form itself; the output folder is
    // remembered only once export_tracks() has returned without throwing.
    return [this, target, written = std::move(written)] {
      remember_output_folder(target);
      show_info(written);
    };
  });
}

std::optional<std::string> HSXAnalyzerTool::write_run_file(const std::string& kind, const std::string& path,
                                                           JobControl& job) {
  // An empty result tells the caller that this kind of file is not written here, which is
  // different from a failure.
  if (kind != "track") return std::nullopt;
  std::vector<std::string> paths;
  // Takes the outcomes of the run, where export_track() takes those on display.
  for (const auto& o : outcomes()) {
    if (!o.error) paths.push_back(o.path);
  }
  if (paths.empty()) throw ValueError("No file of the run was read: no track to export.");
  return hsx::export_tracks(paths, path, job);
}

std::string HSXAnalyzerTool::_format(const hsx::Summary& s) {
  Report r;
  r.rule();
  r.hdr("HSX FILE ANALYSIS REPORT");
  r.rule();
  r.blank();

  r.section("FILE INFORMATION");
  r.row("File Name:", s.filename);
  r.row("File Size:", commas(static_cast<std::int64_t>(s.filesize)) + " bytes  (" +
                          commas(static_cast<std::int64_t>(s.lines)) + " lines)");
  r.row("HSX Version:", or_dash(s.hsx_version));
  r.row("FTP Record:", or_dash(s.ftp_version));
  r.blank();

  r.section("DATE & TIME");
  r.row("Survey Date:", or_dash(s.date));
  if (s.start_time && !s.start_time->empty()) r.row("Header Start:", *s.start_time);
  // Both ends are needed: with only one of them the block says that there are no timed records.
  if (s.data_start && s.data_end) {
    r.row("Data Start:", time_value(*s.data_start));
    r.row("Data End:", time_value(*s.data_end));
    const hsx::HoursMinutesSeconds d = hsx::split_hms(*s.data_end - *s.data_start);
    r.row("Duration:", fmt::format("{:02d}h {:02d}m {}s", d.hours, d.minutes, d.seconds));
  } else {
    r.row("Data Times:", "No timed data records found");
  }
  r.blank();

  r.section("SURVEY INFORMATION");
  r.row("Surveyor:", or_dash(s.surveyor));
  r.row("Vessel:", or_dash(s.vessel));
  r.row("Project:", or_dash(s.project));
  r.row("Area:", or_dash(s.area));
  // A sound velocity of 0 is left out like a missing one.
  if (s.sound_vel && *s.sound_vel != 0.0) r.row("Sound Velocity:", fmt::format("{:.1f}", *s.sound_vel) + " m/s");
  r.blank();

  r.section("DEVICES  (" + std::to_string(s.devices.size()) + " found)");
  r.row("Offset Units:", offset_units(s));
  if (s.devices.empty()) r.line("    No devices found in header.");
  for (const auto& [number, d] : s.devices) device_block(r, number, d);

  // Geodesy, record counts, sonar settings and warnings appear only when there is something in
  // them. The devices and sound velocity sections are printed in any case and say so when nothing
  // was found.
  if (!s.geodesy.empty()) geodesy_block(r, s.geodesy);

  r.section("SOUND VELOCITY PROFILE");
  r.row("SVP Present:", s.has_svp ? "Yes" : "No");
  r.blank();

  if (!s.data_counts.empty()) data_counts_block(r, s.data_counts);
  if (!s.snr_summary.empty()) snr_block(r, s);

  if (!s.errors.empty()) {
    r.section("PARSE WARNINGS");
    for (const auto& e : s.errors) r.line("  ! " + e);
    r.blank();
  }
  r.rule();
  return r.text();
}

}  // namespace corvalen::hsx_analyzer

using corvalen::hsx_analyzer::HSXAnalyzerTool;
CORVALEN_TOOL_MODULE(HSXAnalyzerTool)
