/*
 * Estimates how long a rectangular area takes to survey with parallel lines. build_ui() creates
 * the keyed fields and run() reads them back, converts to metres and metres per second, and checks
 * the limits before computing. The chain runs from swath width to line spacing, to a whole number
 * of lines, and then to sailing time plus the turns between lines. Entries that fail a check, or a
 * total that overflows, throw ValueError before a report is set.
 */
#include "core/text.h"
#include "mbes_survey_time.h"

#include <fmt/format.h>

#include <QLabel>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/units.h"
#include "tool_module.h"

namespace corvalen::mbes_survey_time {

namespace {

// The spacing formula in run() agrees with this: at 100 % the lines lie half a swath apart, so the
// outer beams of one line reach the track of the next.
constexpr const char* NOTE =
    "Note: 100% overlap means the outer beams of the current line touch the nadir beams of the adjacent line.";

// The names repeat the dropdown entries in build_ui() as separate literals. An entry renamed only
// there would fall through to the nautical mile factor.
double area_factor(const std::string& unit) {
  if (unit == "Kilometres") return M_PER_KM;
  if (unit == "Miles") return M_PER_MILE;
  return M_PER_NM;
}

double speed_factor(const std::string& unit) {
  if (unit == "Kilometres per Hour") return MS_PER_KMH;
  if (unit == "Miles per Hour") return MS_PER_MPH;
  return MS_PER_KNOT;
}

// One row of the results table: label, value in its 10-character field, unit.
std::string result_row(const std::string& label, const std::string& value, const std::string& unit) {
  // The table heading goes through this function too, which keeps it aligned with the values.
  return "  " + ljust(label, 32) + " " + rjust(value, 10) + "  " + unit;
}

}  // namespace

void MBESSurveyTimeTool::build_ui() {
  add_separator("Survey Area");
  add_input("length", "Length of Survey Area", "1");
  add_input("width", "Width of Survey Area", "1");
  add_dropdown("area_unit", "Area unit", {"Kilometres", "Nautical Miles", "Miles"}, "Nautical Miles");

  add_separator("Sonar Parameters");
  // The ranges in the hints are plain text; run() enforces the header constants, so both need the
  // same edit.
  add_input("swath_angle", "Swath Width Angle", "120", "degrees  (10 \u2013 178)");
  add_input("overlap", "Required Overlap", "100", "%  (0.1 \u2013 125)");
  auto* note = ui::label(NOTE, {"Segoe UI", 8, FontSpec::Italic}, theme.color("muted", "#888888"), 560);
  place(note, {20, 0, 4}, ui::Anchor::West);
  add_input("depth", "Average Depth", "25");
  add_dropdown("depth_unit", "Depth unit", distance_units(), METRES);

  add_separator("Vessel Parameters");
  add_input("speed", "Speed of Advance", "5");
  add_dropdown("speed_unit", "Speed unit", {"Knots", "Kilometres per Hour", "Miles per Hour"}, "Knots");
  add_input("transit_time", "Vessel Transit Time (turn)", "5", "minutes  (0.2 \u2013 30)");

  add_separator("Output");
  add_dropdown("out_unit", "Distance result unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(24);
}

void MBESSurveyTimeTool::run() {
  const double length = get_float("length");
  const double width = get_float("width");
  const std::string area_unit = get("area_unit");
  const double swath_angle = get_float("swath_angle");
  const double overlap = get_float("overlap");
  const double depth = get_float("depth");
  const std::string depth_unit = get("depth_unit");
  const double speed = get_float("speed");
  const std::string speed_unit = get("speed_unit");
  const double transit_time = get_float("transit_time");
  const std::string out_unit = get("out_unit");

  // Length and width share this one factor, which later also turns the 100 m minimum back into the
  // chosen unit for the messages: about 0.054 nautical miles.
  const double f = area_factor(area_unit);
  const double length_m = length * f;
  const double width_m = width * f;
  const double depth_m = to_metres(depth, depth_unit);
  const double speed_ms = speed * speed_factor(speed_unit);
  const double speed_kn = speed_ms / MS_PER_KNOT;

  // Length, width and speed have one-sided limits, which inf and nan would
  // slip past; they must never reach the line count or the time.
  require_finite(length, "Length of Survey Area");
  if (!(length_m >= AREA_MIN_M))
    throw ValueError("Length must be at least " + general4(AREA_MIN_M / f) + " " + area_unit + ".");
  require_finite(width, "Width of Survey Area");
  if (!(width_m >= AREA_MIN_M))
    throw ValueError("Width must be at least " + general4(AREA_MIN_M / f) + " " + area_unit + ".");
  // Keeping the full angle at 178 degrees or less holds the half angle below 90, where the tangent
  // would blow up.
  if (!within(swath_angle, SWATH_MIN_DEG, SWATH_MAX_DEG))
    throw ValueError("Swath angle must be between " + plain(SWATH_MIN_DEG) + " and " + plain(SWATH_MAX_DEG) +
                     " degrees.");
  if (!within(overlap, OVERLAP_MIN_PCT, OVERLAP_MAX_PCT))
    throw ValueError("Overlap must be between " + plain(OVERLAP_MIN_PCT) + " and " + plain(OVERLAP_MAX_PCT) +
                     " %.");
  // The check is made in metres, but the message quotes the limits in the user's depth unit.
  if (!within(depth_m, DEPTH_MIN_M, DEPTH_MAX_M))
    throw ValueError("Depth must be between " + general4(from_metres(DEPTH_MIN_M, depth_unit)) + " and " +
                     general4(from_metres(DEPTH_MAX_M, depth_unit)) + " " + depth_unit + ".");
  // Infinity would pass the test for a positive speed, so finiteness is checked first. Speed is a
  // divisor in the line time, so zero has to be refused as well.
  require_finite(speed, "Speed of Advance");
  if (!(speed_ms > 0)) throw ValueError("Speed must be greater than zero.");
  if (!within(transit_time, TRANSIT_MIN_MIN, TRANSIT_MAX_MIN))
    throw ValueError("Transit time must be between " + plain(TRANSIT_MIN_MIN) + " and " + plain(TRANSIT_MAX_MIN) +
                     " minutes.");

  // Both sides of nadir on a flat bottom: 2 x 25 m x tan 60 = 86.6 m for a 120 degree swath.
  const double tsw = 2.0 * depth_m * std::tan(swath_angle * std::numbers::pi / 180.0 / 2.0);
  // Overlap is taken as a share of half the swath, not of the whole: 100 % of 86.6 m leaves 43.3
  // m. Even the 125 % limit leaves 0.375 of the swath, so the divisor below stays positive.
  const double spacing = tsw - (overlap / 100.0) * tsw / 2.0;
  // Nearest whole number, halves to the even neighbour (the default rounding mode).
  const double n_lines = std::nearbyint(width_m / spacing) + 1.0;
  // One pass along the length; the knot factor cancels the division made for speed_kn. One
  // nautical mile at 5 knots takes 1852 / 2.572 = 720 s.
  const double line_time_s = length_m / (speed_kn * MS_PER_KNOT);
  const double turn_time_s = transit_time * 60.0;
  // There is one turn fewer than there are lines. A width of 1852 m at 43.3 m spacing rounds 42.77
  // to 43 and gives 44 lines, so 44 x 720 s + 43 x 300 s is 12.38 h. A width that rounds to zero
  // spacings still gives one line and no turns.
  const double total_h = (n_lines * line_time_s + (n_lines - 1.0) * turn_time_s) / 3600.0;
  // Finite entries can still overflow (a vast area at a crawl).
  if (!std::isfinite(total_h))
    throw ValueError("The survey is too large to compute: check the length, width and speed.");

  // Splits the decimal hours for display: 12.38 h becomes 12h 23m.
  double hours = std::floor(total_h);
  double minutes = std::nearbyint((total_h - hours) * 60.0);
  // Rounding can produce a full 60 minutes, which must carry into the hours: 2.995 h leaves 59.7
  // minutes, which rounds to 60 and shows as 3h 00m.
  if (minutes >= 60.0) {
    hours += 1.0;
    minutes = 0.0;
  }

  const std::string dist = distance_label(out_unit);
  const std::string rule = repeat("=", 54);
  const std::string dash = "  " + repeat("-", 50);
  // Entries are echoed in their own units; only swath width and line spacing follow the result
  // unit.
  const std::vector<std::string> lines{
      rule,
      "  MBES SURVEY TIME RESULTS",
      rule,
      "",
      fmt::format("  Survey Length       : {:>10.4f}  {}", length, area_unit),
      fmt::format("  Survey Width        : {:>10.4f}  {}", width, area_unit),
      fmt::format("  Swath Angle         : {:>10.1f}  degrees", swath_angle),
      fmt::format("  Required Overlap    : {:>10.1f}  %", overlap),
      fmt::format("  Average Depth       : {:>10.4f}  {}", depth, depth_unit),
      fmt::format("  Speed of Advance    : {:>10.4f}  {}", speed, speed_unit),
      fmt::format("  Transit Time (turn) : {:>10.2f}  minutes", transit_time),
      "  Output unit         : " + out_unit,
      "",
      dash,
      result_row("Result", "Value", "Unit"),
      dash,
      result_row("Total Swath Width", fixed(from_metres(tsw, out_unit), 1), dist),
      result_row("Line Spacing", fixed(from_metres(spacing, out_unit), 1), dist),
      result_row("Number of Survey Lines", fixed(n_lines, 0), "lines"),
      result_row("Total Survey Time", fixed(total_h, 2), "decimal hours"),
      "  " + ljust("  ( approx. )", 32) + " " + rjust(fixed(hours, 0), 7) + "h " + fmt::format("{:02.0f}", minutes) +
          "m",
      dash,
      "",
      "  Formulas:",
      "    Total Swath Width = 2 x depth x tan(swathAngle / 2)",
      "    Line Spacing      = TSW - (overlap/100 x TSW/2)",
      "    No. of Lines      = ROUND(width / lineSpacing) + 1",
      "    Total Time        = (nLines x lineTime + (nLines-1)",
      "                        x transitTime) / 3600",
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen::mbes_survey_time

using corvalen::mbes_survey_time::MBESSurveyTimeTool;
CORVALEN_TOOL_MODULE(MBESSurveyTimeTool)
