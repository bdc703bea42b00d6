/*
 * Computes how wide a strip of flat seafloor a swath covers, from altitude and total angle, and
 * prints it with its ratio to the altitude and the slant range to its edge. build_ui() lays out
 * the diagram, the inputs and the result area; run() reads those fields by the same keys. Lengths
 * are converted to metres on entry, worked out there, and converted to the result unit only for
 * printing.
 */
#include "core/text.h"
#include "swath_width.h"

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

// Limits in metres, compared after conversion, so they hold whichever altitude unit is chosen.
constexpr double ALT_MIN_M = 0.1;
constexpr double ALT_MAX_M = 11000.0;

// Wider diagrams are scaled down to this width.
constexpr int DIAGRAM_MAX_WIDTH = 420;

constexpr double RAD_PER_DEG = std::numbers::pi / 180.0;

}  // namespace

// _photo stays null when the picture fails, while the caller still gets the placeholder label to
// work with.
QLabel* SwathWidthTool::_add_diagram(const QString& resource) {
  _photo = add_diagram(resource, {0, 8, 0}, DIAGRAM_MAX_WIDTH);
  if (_photo != nullptr) return _photo;
  // Qt reads JPEG through its image-format plugin (qjpeg); without it the form works, minus the picture.
  auto* placeholder = new QLabel(ui::qs("[Diagram \u2014 install the JPEG image-format plugin of Qt to show it]"));
  placeholder->setTextFormat(Qt::PlainText);
  ui::set_label_colors(placeholder, theme.color("muted", "#888888"));
  place(placeholder, {20, 8, 0}, ui::Anchor::West);
  return placeholder;
}

void SwathWidthTool::build_ui() {
  _add_diagram();
  add_separator("Inputs");
  add_input("altitude", "Altitude", "100");
  add_dropdown("alt_unit", "Altitude unit", distance_units(), METRES);
  add_input("swath_angle", "Swath width angle", "120", "degrees  (10 - 178, total across-track)");
  add_separator("Output");
  add_dropdown("out_unit", "Result unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(14);
}

void SwathWidthTool::run() {
  const double altitude = get_float("altitude");
  const double swath_angle = get_float("swath_angle");
  const std::string alt_unit = get("alt_unit");
  const std::string out_unit = get("out_unit");

  const double h = to_metres(altitude, alt_unit);
  require_distance_within(h, ALT_MIN_M, ALT_MAX_M, "Altitude", alt_unit);
  // The upper limit keeps the half-angle at 89 degrees or less, short of 90, where the tangent
  // grows without bound.
  if (!within(swath_angle, 10.0, 178.0)) throw ValueError("Swath angle must be between 10 and 178 degrees.");

  const double half_angle = swath_angle / 2.0;
  // Each side covers h * tan(half-angle). The defaults, 100 m and 120 degrees, give 2 * 100 *
  // tan(60) = 346.4 m.
  const double width_m = 2.0 * h * std::tan(swath_angle * RAD_PER_DEG / 2.0);
  // Free of units, and h is at least 0.1 here, so the division is defined. The default inputs give
  // 3.464, printed as 3.5.
  const double ratio = width_m / h;
  // Slant distance from the sonar to the outer edge of the swath, the hypotenuse of altitude and
  // half width: 200 m for the default inputs.
  const double min_range_m = std::sqrt(h * h + (0.5 * width_m) * (0.5 * width_m));
  const std::string unit = distance_label(out_unit);

  const std::string rule = repeat("=", 50);
  const std::string dashes = "  " + repeat("-", 46);
  const auto row = [](std::string_view label, double value, std::string_view unit_text) {
    return "  " + ljust(label, 26) + " " + rjust(fixed(value, 1), 10) + "  " + std::string(unit_text);
  };
  const std::vector<std::string> lines{
      rule,
      "  SWATH WIDTH RESULTS",
      rule,
      "",
      fmt::format("  Altitude        : {:>12.4f}  {}", altitude, alt_unit),
      fmt::format("  Swath angle     : {:>12.1f}  degrees (total)", swath_angle),
      fmt::format("  Half-angle      : {:>12.1f}  degrees", half_angle),
      "  Output unit     : " + out_unit,
      "",
      dashes,
      "  " + ljust("Result", 26) + " " + rjust("Value", 10) + "  Unit",
      dashes,
      row("Total Swath Width", from_metres(width_m, out_unit), unit),
      row("x Water Depth", ratio, "(ratio)"),
      row("Minimum Range Setting", from_metres(min_range_m, out_unit), unit),
      dashes,
      "",
      "  Formulas:",
      "    Swath Width   = 2 x alt x tan(angle / 2)",
      "    x Water Depth = swathWidth / altitude",
      "    Min Range     = sqrt(alt^2 + (0.5 x swathWidth)^2)",
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::SwathWidthTool;
CORVALEN_TOOL_MODULE(SwathWidthTool)
