/*
 * Computes the size of the sonar footprint straight below the vessel from two beamwidths and an
 * altitude. build_ui() creates the form fields under string keys, and run() reads them back by the
 * same keys, so a key must change in both places. All geometry is done in metres; units are
 * converted once on the way in and once on the way out.
 */
#include "beam_footprint.h"

#include <QLabel>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/units.h"
#include "tool_module.h"

namespace corvalen {

namespace {

// Altitude limits in metres and beamwidth limits in degrees, whatever units the form has selected.
constexpr double ALT_MIN_M = 0.1;
constexpr double ALT_MAX_M = 11000.0;
constexpr double BW_MIN = 0.05;
constexpr double BW_MAX = 20.0;

constexpr double RAD_PER_DEG = std::numbers::pi / 180.0;

void check_beamwidth(double degrees, const char* what) {
  if (!within(degrees, BW_MIN, BW_MAX)) {
    throw ValueError(std::string(what) + " must be between " + plain(BW_MIN) + " and " + plain(BW_MAX) +
                     " degrees.");
  }
}

}  // namespace

void BeamFootprintTool::build_ui() {
  auto* note = ui::label(
      "Note: This calculator computes the size of the nadir footprint. Off-nadir beam footprints increase with "
      "the steering angle.",
      {"Segoe UI", 9, FontSpec::Italic}, theme.color("accent", "#1a6fa8"), 580);
  place(note, {20, 4, 6}, ui::Anchor::West);

  add_separator("Inputs");
  add_input("rx_bw", "Receive Beamwidth", "0.5", "degrees  (0.05 \u2013 20)");
  add_input("tx_bw", "Transmit Beamwidth", "1.0", "degrees  (0.05 \u2013 20)");
  add_input("altitude", "Sonar Altitude", "100");
  add_dropdown("alt_unit", "Altitude unit", distance_units(), METRES);
  add_separator("Output");
  add_dropdown("out_unit", "Result unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(18);
}

// The altitude is converted before it is checked, because its limits are in metres. A value out of
// range throws ValueError before set_result() is reached.
void BeamFootprintTool::run() {
  const double tx = get_float("tx_bw");
  const double rx = get_float("rx_bw");
  const double altitude = get_float("altitude");
  const std::string alt_unit = get("alt_unit");
  const std::string out_unit = get("out_unit");

  const double h = to_metres(altitude, alt_unit);
  check_beamwidth(tx, "Transmit Beamwidth");
  check_beamwidth(rx, "Receive Beamwidth");
  require_distance_within(h, ALT_MIN_M, ALT_MAX_M, "Altitude", alt_unit);

  // Half of the full beam angle on each side of the vertical gives a radius of h x tan(half
  // angle). With 0.5 and 1.0 degrees at 100 m, the diameters are 0.873 m across and 1.745 m along.
  const double tan_half_rx = std::tan(rx * RAD_PER_DEG / 2.0);
  const double tan_half_tx = std::tan(tx * RAD_PER_DEG / 2.0);
  const double across = from_metres(2.0 * h * tan_half_rx, out_unit);
  const double along = from_metres(2.0 * h * tan_half_tx, out_unit);
  // Ellipse area, pi times the two radii: 1.196 square metres for the same example. It is worked
  // out in square metres and converted as an area, since a length factor would have to apply
  // twice.
  const double area = area_from_square_metres(std::numbers::pi * h * h * tan_half_tx * tan_half_rx, out_unit);

  const std::string rule = repeat("=", 52);
  const std::string dashes = "  " + repeat("-", 48);
  // The widths 30 and 12 are repeated in the column heading below; change them together or the
  // columns no longer line up.
  const auto row = [](std::string_view label, double value, std::string_view unit) {
    return "  " + ljust(label, 30) + " " + rjust(fixed(value, 3), 12) + "  " + std::string(unit);
  };
  const std::vector<std::string> lines{
      rule,
      "  BEAM FOOTPRINT SIZE RESULTS",
      rule,
      "",
      fmt::format("  Transmit Beamwidth : {:>10.4f}  degrees", tx),
      fmt::format("  Receive Beamwidth  : {:>10.4f}  degrees", rx),
      fmt::format("  Sonar Altitude     : {:>10.4f}  {}", altitude, alt_unit),
      "  Output unit        : " + out_unit,
      "",
      dashes,
      "  " + ljust("Result", 30) + " " + rjust("Value", 12) + "  Unit",
      dashes,
      row("Across-Track Diameter", across, distance_label(out_unit)),
      row("Along-Track Diameter", along, distance_label(out_unit)),
      row("Total Footprint Area", area, area_label(out_unit)),
      dashes,
      "",
      "  Formulas:",
      "    Across-Track = 2 x alt x tan(rxBeamwidth / 2)",
      "    Along-Track  = 2 x alt x tan(txBeamwidth / 2)",
      "    Area         = pi x alt^2 x tan(tx/2) x tan(rx/2)",
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::BeamFootprintTool;
// The using line above lets the class be named without its namespace. The macro turns its argument
// into the declared name, so a qualified name here would change that text.
CORVALEN_TOOL_MODULE(BeamFootprintTool)
