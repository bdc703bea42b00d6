/*
 * Builds a form and turns its entries into a fixed-width report of how many soundings land in one
 * square grid cell. build_ui() gives the fields their keys; run() reads the same keys, converts to
 * metres and metres per second, and throws ValueError for an entry outside its limits. Two figures
 * travel through the form itself: the slant range, then the ping rate derived from it, are written
 * to their fields and read back rounded. That fixes the order, since the ping rate needs the
 * rounded range.
 */
#include "core/text.h"
#include "hits_per_grid_cell.h"

#include <QLabel>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/units.h"
#include "tool_module.h"

namespace corvalen {

namespace {

// This tool's knot factor; the survey-time tool uses 0.5144.
constexpr double MS_PER_KNOT = 0.514444;
// 1000 m over 3600 s.
constexpr double MS_PER_KMH = 0.2777777777777778;
constexpr double MS_PER_MPH = 0.44704;
constexpr double SWATH_MIN = 10.0;
constexpr double SWATH_MAX = 178.0;
// Depth and cell limits are compared after conversion to metres, so they hold alike for both
// distance units.
constexpr double DEPTH_MIN_M = 1.0;
constexpr double DEPTH_MAX_M = 11000.0;
constexpr double CELL_MIN_M = 0.05;
constexpr double CELL_MAX_M = 10000.0;
constexpr long long BEAMS_MIN = 10;
constexpr long long BEAMS_MAX = 4096;
constexpr long long SWATHS_MIN = 0;
constexpr long long SWATHS_MAX = 10;

// These names are both the dropdown entries and the text that metres_per_second() compares, so
// sharing the constants keeps the two in step.
constexpr const char* KNOTS = "Knots";
constexpr const char* KMH = "Kilometres per Hour";
constexpr const char* MPH = "Miles per Hour";

constexpr double RAD_PER_DEG = std::numbers::pi / 180.0;

// The comparison is by text, and a unit that matches neither name is taken as knots. For example,
// 5 knots gives 2.57222 m/s.
double metres_per_second(double speed, std::string_view unit) {
  if (unit == KMH) return speed * MS_PER_KMH;
  if (unit == MPH) return speed * MS_PER_MPH;
  return speed * MS_PER_KNOT;
}

// The caller's tail supplies the unit and the full stop; the integer overload below adds its own
// full stop.
std::string between(const char* what, double lo, double hi, const char* tail) {
  return std::string(what) + " must be between " + plain(lo) + " and " + plain(hi) + tail;
}

std::string between(const char* what, long long lo, long long hi) {
  return fmt::format("{} must be between {} and {}.", what, lo, hi);
}

}  // namespace

// An empty unit leaves the note alone as the hint, as for the range, whose unit has its own
// dropdown. With a unit the hint reads "pings/s  (auto-calculated; editable)".
void HitsPerGridCellTool::_add_auto_field(const std::string& key, std::string_view label, std::string_view unit) {
  const std::string note = "(auto-calculated; editable)";
  add_input(key, label, "", unit.empty() ? note : std::string(unit) + "  " + note);
}

void HitsPerGridCellTool::build_ui() {
  auto* note = ui::label(
      "This calculator assumes that Beams are Equidistant, and that the sonar range setting will give a full "
      "swath for the Average Depth specified.",
      {"Segoe UI", 9, FontSpec::Italic}, theme.color("accent", "#1a6fa8"), 600);
  place(note, {20, 0, 4}, ui::Anchor::West);

  add_separator("Water Column");
  add_input("depth", "Average Depth", "25");
  add_dropdown("depth_unit", "Depth unit", distance_units(), METRES);
  add_separator("Sonar Geometry");
  // The limits in these hints are typed by hand, while run() enforces the constants at the top, so
  // a changed limit has to be changed in both places.
  add_input("swath_angle", "Swath Width", "120", "degrees  (10 \u2013 178)");
  _add_auto_field("range_display", "Sonar Range Setting");
  add_dropdown("range_unit", "Range unit", distance_units(), METRES);
  add_separator("Vessel & Sonar");
  add_input("speed", "Speed of Advance", "5");
  add_dropdown("speed_unit", "Speed unit", {KNOTS, KMH, MPH}, KNOTS);
  _add_auto_field("ping_rate_display", "Estimated Ping Rate", "pings/s");
  add_input("beams", "Beams / Soundings per Ping", "256", "(10 \u2013 4096)");
  add_input("swaths", "Swaths per Ping", "1", "(0 \u2013 10)");
  add_separator("Grid");
  add_input("cell", "Grid Cell Size", "1");
  add_dropdown("cell_unit", "Cell unit", distance_units(), METRES);
  add_separator("Output");
  add_dropdown("out_unit", "Result unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(20);
}

void HitsPerGridCellTool::run() {
  const double swath_angle = get_float("swath_angle");
  const std::string range_unit = get("range_unit");
  const double depth = get_float("depth");
  const std::string depth_unit = get("depth_unit");
  const double speed = get_float("speed");
  const std::string speed_unit = get("speed_unit");
  const long long beams = get_int("beams");
  const long long swaths = get_int("swaths");
  const double cell = get_float("cell");
  const std::string cell_unit = get("cell_unit");
  const std::string out_unit = get("out_unit");

  const double depth_m = to_metres(depth, depth_unit);
  const double cell_m = to_metres(cell, cell_unit);
  // The swath angle is the full angle centred on nadir, so each side spans half of it: 120 degrees
  // gives tan 60 = 1.732.
  const double tan_half = std::tan(swath_angle * RAD_PER_DEG / 2.0);

  // The range field is refreshed before any check, and the run goes on with
  // the figure it shows (rounded to 0.1 of the range unit).
  const double side = depth_m * tan_half;
  // Slant range from the sonar to the outermost beam on a flat bottom. At 25 m depth and 120
  // degrees the side is 43.3 m and the range sqrt(625 + 1875) = 50.0 m.
  const double range_computed = std::sqrt(depth_m * depth_m + side * side);
  vars().at("range_display")->set(fixed(from_metres(range_computed, range_unit), 1));
  const double range_shown = get_float("range_display");
  const double range_m = to_metres(range_shown, range_unit);

  const double speed_ms = metres_per_second(speed, speed_unit);
  const double speed_kts = speed_ms / MS_PER_KNOT;

  // The upper limit keeps the half angle at 89 degrees or less, short of the 90 where the tangent
  // has no finite value.
  if (!within(swath_angle, SWATH_MIN, SWATH_MAX)) {
    throw ValueError(between("Swath angle", SWATH_MIN, SWATH_MAX, " degrees."));
  }
  // The lower limit also keeps depth and swath width above zero before both are used as divisors
  // below.
  if (!within(depth_m, DEPTH_MIN_M, DEPTH_MAX_M)) {
    throw ValueError(between("Depth", DEPTH_MIN_M, DEPTH_MAX_M, " m equivalent."));
  }
  // Speed is a divisor in the along-track figure. Written as a negated comparison, this also stops
  // nan, while infinity passes it and is left to the next check.
  if (!(speed_ms > 0.0)) throw ValueError("Speed must be greater than zero.");
  require_finite(speed, "Speed of Advance");
  if (beams < BEAMS_MIN || beams > BEAMS_MAX) throw ValueError(between("Beams", BEAMS_MIN, BEAMS_MAX));
  // Zero swaths is accepted and makes the across-track and total hits zero.
  if (swaths < SWATHS_MIN || swaths > SWATHS_MAX) {
    throw ValueError(between("Swaths per Ping", SWATHS_MIN, SWATHS_MAX));
  }
  if (!within(cell_m, CELL_MIN_M, CELL_MAX_M)) {
    throw ValueError(between("Grid cell", CELL_MIN_M, CELL_MAX_M, " m equivalent."));
  }

  // Two-way travel over the range lengthened by 5 % at 1500 m/s, plus 4 ms.
  const double ping_computed = 1.0 / (2.0 * (range_m * 1.05) / 1500.0 + 0.004) + 0.0003;
  // This field changes only once the checks have passed, and the result uses its two decimals. A
  // 50.0 m range gives 105 m / 1500 = 0.07 s, plus 0.004 s, hence 13.5138, shown and used as
  // 13.51.
  vars().at("ping_rate_display")->set(fixed(ping_computed, 2));
  const double ping_rate = get_float("ping_rate_display");

  const double swath_width_m = 2.0 * depth_m * tan_half;
  // Depth cancels out, leaving 2 x tan(half angle): 3.46 at 120 degrees, whatever the depth.
  const double depth_ratio = swath_width_m / depth_m;
  // Time to cross one cell multiplied by pings per second. A 1 m cell at 5 knots and 13.51 pings/s
  // gives 1 / 2.57222 x 13.51 = 5.25 pings.
  const double along = cell_m / (speed_kts * MS_PER_KNOT) * ping_rate;
  // Soundings per metre of swath times the cell side: 256 beams and one swath over 86.6 m put 2.96
  // in a 1 m cell, about 15.5 hits in total. The casts make the product floating point from the
  // start.
  const double across = static_cast<double>(beams) * static_cast<double>(swaths) * (1.0 / swath_width_m) * cell_m;
  const double total = along * across;

  const std::string rule = repeat("=", 54);
  const std::string dashes = "  " + repeat("-", 50);
  // The widths 34 and 10 match the "Result / Value / Unit" heading below and must change with it.
  const auto row = [](std::string_view label, double value, int decimals, std::string_view unit) {
    return "  " + ljust(label, 34) + " " + rjust(fixed(value, decimals), 10) + "  " + std::string(unit);
  };
  // Inputs are echoed in the units they were entered in; only the swath width is converted to the
  // result unit.
  const std::vector<std::string> lines{
      rule,
      "  HITS PER GRID CELL RESULTS",
      rule,
      "",
      fmt::format("  Swath Angle         : {:>8.1f}  degrees", swath_angle),
      fmt::format("  Sonar Range (auto)  : {:>8.1f}  {}  (auto-calculated)", range_shown, range_unit),
      fmt::format("  Average Depth       : {:>8.4f}  {}", depth, depth_unit),
      fmt::format("  Speed               : {:>8.4f}  {}", speed, speed_unit),
      fmt::format("  Ping Rate (est.)    : {:>8.2f}  pings/s", ping_rate),
      fmt::format("  Beams per Ping      : {:>8}", beams),
      fmt::format("  Swaths per Ping     : {:>8}", swaths),
      fmt::format("  Grid Cell Size      : {:>8.4f}  {}", cell, cell_unit),
      "  Output unit         : " + out_unit,
      "",
      dashes,
      "  " + ljust("Result", 34) + " " + rjust("Value", 10) + "  Unit",
      dashes,
      row("Total Swath Width", from_metres(swath_width_m, out_unit), 1, distance_label(out_unit)),
      row("x Water Depth", depth_ratio, 1, "(ratio)"),
      row("Along-track Pings per Cell", along, 2, "pings"),
      row("Across-track Hits per Cell", across, 1, "hits"),
      row("Total Hits per Grid Cell", total, 1, "hits"),
      dashes,
      "",
      "  Formulas:",
      "    Range        = sqrt(depth^2 + (depth x tan(swath/2))^2)",
      "    TSW          = 2 x depth x tan(swathAngle / 2)",
      "    x Water Depth= TSW / depth",
      "    Along pings  = (cell / (speed_kts x 0.514444)) x pingRate",
      "    Across hits  = beams x swaths x (1/TSW) x cell",
      "    Total hits   = Along pings x Across hits",
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::HitsPerGridCellTool;
CORVALEN_TOOL_MODULE(HitsPerGridCellTool)
