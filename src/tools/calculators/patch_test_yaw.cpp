/*
 * Computes the line separation for a yaw patch test from the minimum depth, the full swath angle
 * and the wanted overlap. build_ui() lays out a diagram and the keyed fields; run() reads them,
 * checks each against a two-sided range and throws ValueError if one is outside. The swath width
 * is worked out in metres, reduced by the overlap, and converted to the result unit only when the
 * report is written.
 */
#include "core/text.h"
#include "patch_test_yaw.h"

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

namespace corvalen::patch_test_yaw {

namespace {

// Used for the heading as well as the values, which keeps the columns aligned.
std::string result_row(const std::string& label, const std::string& value, const std::string& unit) {
  return "  " + ljust(label, 30) + " " + rjust(value, 10) + "  " + unit;
}

}  // namespace

// Asks diagram_resource() for the image path and keeps the label that add_diagram() returns in
// _photo.
void PatchTestYawTool::_add_diagram() {
  _photo = add_diagram(diagram_resource(), {0, 8, 0});
}

void PatchTestYawTool::build_ui() {
  _add_diagram();
  add_separator("Inputs");
  add_input("min_depth", "Minimum Depth", "25");
  add_dropdown("depth_unit", "Depth unit", distance_units(), METRES);
  // The range in the hint is only text; run() checks against named constants, so keep the two in
  // agreement.
  add_input("swath_angle", "Swath Width Angle", "120", "degrees  (10 \u2013 178)");
  add_input("overlap", "Desired Swath Overlap", "25", "%  (0.1 \u2013 100)");
  add_separator("Output");
  add_dropdown("out_unit", "Result unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(16);
}

void PatchTestYawTool::run() {
  const double min_depth = get_float("min_depth");
  const std::string depth_unit = get("depth_unit");
  const double swath_angle = get_float("swath_angle");
  const double overlap = get_float("overlap");
  const std::string out_unit = get("out_unit");

  const double depth_m = to_metres(min_depth, depth_unit);
  // Tested in metres, so the limit does not depend on the entry's unit; the message converts it
  // back to that unit.
  if (!within(depth_m, DEPTH_MIN_M, DEPTH_MAX_M))
    throw ValueError("Minimum depth must be between " + general4(from_metres(DEPTH_MIN_M, depth_unit)) + " and " +
                     general4(from_metres(DEPTH_MAX_M, depth_unit)) + " " + depth_unit + ".");
  if (!within(swath_angle, SWATH_MIN_DEG, SWATH_MAX_DEG))
    throw ValueError("Swath angle must be between " + plain(SWATH_MIN_DEG) + " and " + plain(SWATH_MAX_DEG) +
                     " degrees.");
  if (!within(overlap, OVERLAP_MIN_PCT, OVERLAP_MAX_PCT))
    throw ValueError("Overlap must be between " + plain(OVERLAP_MIN_PCT) + " and " + plain(OVERLAP_MAX_PCT) + " %.");

  // The overlap is a share of the whole swath width.
  const double tsw = 2.0 * depth_m * std::tan(swath_angle * std::numbers::pi / 180.0 / 2.0);
  // At 25 m and 120 degrees the swath is 86.6 m, and 25 % overlap leaves 0.75 of it, 65.0 m. An
  // overlap of 100 % is accepted and gives a separation of zero.
  const double separation = (1.0 - overlap / 100.0) * tsw;

  const std::string label = distance_label(out_unit);
  const std::string rule = repeat("=", 50);
  const std::string dash = "  " + repeat("-", 46);
  // Depth is echoed in its own unit, while the two distances below follow the result unit, which
  // may differ.
  const std::vector<std::string> lines{
      rule,
      "  PATCH TEST \u2013 YAW LINE SPACING",
      rule,
      "",
      fmt::format("  Minimum Depth   : {:>10.4f}  {}", min_depth, depth_unit),
      fmt::format("  Swath Angle     : {:>10.1f}  degrees (total)", swath_angle),
      fmt::format("  Desired Overlap : {:>10.1f}  %", overlap),
      "  Output unit     : " + out_unit,
      "",
      dash,
      result_row("Result", "Value", "Unit"),
      dash,
      result_row("Total Swath Width", fixed(from_metres(tsw, out_unit), 1), label),
      result_row("Yaw Line Separation", fixed(from_metres(separation, out_unit), 1), label),
      dash,
      "",
      "  Formula:",
      "    TSW      = 2 x depth x tan(swathAngle / 2)",
      "    Line sep = (1 - overlap/100) x TSW",
      "",
      rule,
  };
  // Reached only when the three checks have passed, since each failure throws first.
  set_result(join_lines(lines));
}

}  // namespace corvalen::patch_test_yaw

using corvalen::patch_test_yaw::PatchTestYawTool;
CORVALEN_TOOL_MODULE(PatchTestYawTool)
