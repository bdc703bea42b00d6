/*
 * Computes roll, pitch and yaw patch-test line spacing for a tilted sonar head and reports the
 * three together. build_ui() places the diagram, the sign conventions and the fields, with the
 * offset row assembled by hand because it combines a number with a port or starboard choice. run()
 * reads them by key, converts distances with the form's single unit, checks the limits, and works
 * from the magnitudes of the angles and the offset. Distances stay in metres until the report rows
 * are formatted.
 */
#include "core/text.h"
#include "patch_test_tilted_head.h"

#include <fmt/format.h>

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/units.h"
#include "tool_module.h"

namespace corvalen::patch_test_tilted_head {

namespace {

// Right-hand column starts at the 34th character so the two line up in Consolas.
constexpr const char* SIGN_CONVENTIONS =
    "Sign conventions:\n"
    "  X-Axis = Positive Forward      Roll  = Positive as Port side goes up\n"
    "  Y-Axis = Positive Starboard    Pitch = Positive Bow up\n"
    "  Z-Axis = Positive Down         Yaw   = Positive to Starboard";

// Shared by the starboard and port limits; the range is typed here and enforced separately from
// the header constants in run().
constexpr const char* SWATH_UNIT = "degrees from nadir  (0 \u2013 89, +ve = starboard)";
constexpr const char* SWATH_HINT = "    Angle measured from nadir. Positive rotation is to starboard.";

// run() passes magnitudes already limited to 89 degrees or less, so the result is finite and not
// negative.
double tan_deg(double degrees) { return std::tan(degrees * std::numbers::pi / 180.0); }

}  // namespace

// The path comes through the virtual diagram_resource() and not straight from DIAGRAM, so that an
// override takes effect.
void PatchTestTiltedHeadTool::_add_diagram() {
  _photo = add_diagram(diagram_resource(), {0, 8, 4});
}

void PatchTestTiltedHeadTool::build_ui() {
  _add_diagram();
  place(ui::label(SIGN_CONVENTIONS, {"Consolas", 8}, theme.color("muted", "#666666")), {20, 0, 6},
        ui::Anchor::West);

  add_separator("Vessel & Sonar Parameters");
  {
    // These two holders carry the values. They are registered under keys at the end of the block
    // so that run() can read them with get_float() and get() like the other fields.
    auto offset = ValueHolder::text("0");
    auto side = ValueHolder::text("Starboard");
    auto* strip = new QWidget;
    auto* layout = ui::row(strip);
    layout->addWidget(make_row_label("Sonar Lateral Offset"));
    QLineEdit* entry = make_entry(offset, 10);
    layout->addWidget(entry);
    layout->addSpacing(4);
    // The text is fixed because the offset has no unit of its own: run() converts it with the
    // "unit" dropdown further down, which serves the depths too.
    auto* unit = new QLabel(QStringLiteral("m / ft"));
    ui::set_label_colors(unit, theme.color("muted", "#888888"));
    layout->addWidget(unit);
    layout->addSpacing(10);
    // Both radio buttons share the one holder, so picking a side replaces the other's text and a
    // single key is enough for the pair.
    QRadioButton* port = ui::radio_button(side, "Port", "Port");
    layout->addWidget(port);
    layout->addSpacing(6);
    layout->addWidget(ui::radio_button(side, "Starboard", "Starboard"));
    layout->addStretch(1);
    place(strip, {20, 4, 4}, ui::Anchor::Stretch);
    register_var("offset", offset, entry);
    register_var("offset_side", side, port);
  }

  const std::string muted = theme.color("muted", "#888888");
  // Captures the local colour by reference, which is sound because it is called only within this
  // function.
  auto hint = [&](const char* text) { place(ui::label(text, {"Segoe UI", 8, FontSpec::Italic}, muted), {20, 0, 0}); };

  add_input("swath_stbd", "Swath Starboard Limit", "60", SWATH_UNIT);
  hint(SWATH_HINT);
  add_input("swath_port", "Swath Port Limit", "60", SWATH_UNIT);
  hint(SWATH_HINT);
  add_input("tilt", "Physical Tilt", "15", "degrees  (0 \u2013 60, +ve = starboard)");

  add_separator("Patch Test Parameters");
  add_input("avg_depth", "Average Depth", "25");
  add_input("min_depth", "Minimum Depth", "5");
  hint("    Minimum Depth is required for the Yaw test line spacing.");
  add_input("overlap", "Desired Swath Overlap", "25", "%  (0.1 \u2013 100)");
  hint("    Overlap is required for the Yaw test line spacing.");

  add_separator("Units");
  add_dropdown("unit", "Distance unit", distance_units(), METRES);
  add_run_button("Calculate");
  add_output_area(26);
}

void PatchTestTiltedHeadTool::run() {
  const double offset = get_float("offset");
  const std::string offset_side = get("offset_side");
  const double swath_stbd = get_float("swath_stbd");
  const double swath_port = get_float("swath_port");
  const double tilt = get_float("tilt");
  const double avg_depth = get_float("avg_depth");
  const double min_depth = get_float("min_depth");
  const double overlap = get_float("overlap");
  const std::string unit = get("unit");

  // One unit covers every distance on this form, entries and results alike, so these two helpers
  // are the only conversions the calculation needs.
  auto to_m = [&](double v) { return to_metres(v, unit); };
  auto to_out = [&](double metres) { return fixed(from_metres(metres, unit), 1); };

  // The side is for the record only: an offset typed negative counts by its size.
  const double offset_m = to_m(std::fabs(offset));
  const double avg_m = to_m(avg_depth);
  const double min_m = to_m(min_depth);

  // The limit is tested in metres and quoted in the chosen unit, so 30 m appears as roughly 98.4
  // in US survey feet.
  if (!within(offset_m, OFFSET_MIN_M, OFFSET_MAX_M))
    throw ValueError("Lateral offset must be between " + general4(from_metres(OFFSET_MIN_M, unit)) + " and " +
                     general4(from_metres(OFFSET_MAX_M, unit)) + " " + unit + ".");
  // Begins with a space because each check puts its field name in front of it.
  const std::string swath_range = " must be between " + general4(SWATH_MIN_DEG) + " and " + general4(SWATH_MAX_DEG) +
                                  " degrees.";
  // The range applies to the size of the angle, so a negative entry is accepted. The 89 degree
  // ceiling keeps the tangent finite.
  if (!within(std::fabs(swath_stbd), SWATH_MIN_DEG, SWATH_MAX_DEG))
    throw ValueError("Swath Starboard Limit" + swath_range);
  if (!within(std::fabs(swath_port), SWATH_MIN_DEG, SWATH_MAX_DEG)) throw ValueError("Swath Port Limit" + swath_range);
  // Unlike the range checks, this compares the entries with their signs. Equal limits pass.
  if (swath_stbd < swath_port)
    throw ValueError("Swath Starboard (" + plain(swath_stbd) + "\u00b0) must be \u2265 Swath Port (" +
                     plain(swath_port) + "\u00b0).");
  if (!within(std::fabs(tilt), TILT_MIN_DEG, TILT_MAX_DEG))
    throw ValueError("Physical Tilt must be between " + general4(TILT_MIN_DEG) + " and " + general4(TILT_MAX_DEG) +
                     " degrees.");
  // The depth limits are quoted in metres whatever the unit.
  const std::string depth_range =
      " is out of range (" + general4(DEPTH_MIN_M) + " \u2013 " + general(DEPTH_MAX_M, 6) + " m equivalent).";
  if (!within(avg_m, DEPTH_MIN_M, DEPTH_MAX_M)) throw ValueError("Average Depth" + depth_range);
  if (!within(min_m, DEPTH_MIN_M, DEPTH_MAX_M)) throw ValueError("Minimum Depth" + depth_range);
  // Equal depths are allowed, as on a flat bottom.
  if (min_m > avg_m) throw ValueError("Minimum Depth must be \u2264 Average Depth.");
  if (!within(overlap, OVERLAP_MIN_PCT, OVERLAP_MAX_PCT))
    throw ValueError("Overlap must be between " + plain(OVERLAP_MIN_PCT) + " and " + plain(OVERLAP_MAX_PCT) + " %.");

  // Signs are dropped here, so from this point a limit entered as -60 counts the same as 60.
  const double t_port = tan_deg(std::fabs(swath_port));
  const double t_stbd = tan_deg(std::fabs(swath_stbd));
  const double t_tilt = tan_deg(std::fabs(tilt));
  // With equal limits the tangents cancel and only twice the offset remains: a 2 m offset gives
  // 4.0 m, and no offset gives 0.0 m.
  const double roll_spacing = avg_m * (t_port - t_stbd) + 2.0 * offset_m;
  // The same terms with the tangents added: 25 m depth, 60 degrees on both sides and no offset
  // give 25 x 3.464 = 86.6 m.
  const double roll_overlap = avg_m * (t_port + t_stbd) + 2.0 * offset_m;
  // Twice the horizontal shift of the tilted axis at the bottom plus the offset: 2 x 25 m x tan 15
  // = 13.4 m without an offset.
  const double pitch_spacing = 2.0 * (avg_m * t_tilt + offset_m);
  // Uses the minimum depth, where the swath is narrowest, and the port limit alone. The overlap is
  // a share of one port half-width: at 5 m, 60 degrees and 25 %, 17.32 - 0.25 x 8.66 = 15.2 m.
  // Even at 100 % a full half-width remains.
  const double yaw_separation = 2.0 * (min_m * t_port) - (overlap / 100.0) * (min_m * t_port) + 2.0 * offset_m;

  const std::string label = distance_label(unit);
  // Takes metres and converts through to_out(), so callers must not convert beforehand.
  auto result_row = [&](const char* name, double metres) {
    return "  " + ljust(name, 32) + " " + rjust(to_out(metres), 8) + "  " + label;
  };
  const std::string rule = repeat("=", 56);
  const std::string double_rule = "  " + repeat("=", 52);
  const std::string dash = "  " + repeat("-", 52);
  // The offset is echoed as typed, sign included, beside its side; this line is the only place
  // where the side is used.
  const std::vector<std::string> lines{
      rule,
      "  PATCH TEST \u2013 TILTED HEAD LINE SPACING",
      rule,
      "",
      "  INPUTS",
      dash,
      fmt::format("  Sonar Lateral Offset  : {:>8.4f}  {} ({})", offset, unit, offset_side),
      fmt::format("  Swath Starboard Limit : {:>8.1f}  degrees from nadir", swath_stbd),
      fmt::format("  Swath Port Limit      : {:>8.1f}  degrees from nadir", swath_port),
      fmt::format("  Physical Tilt         : {:>8.1f}  degrees", tilt),
      fmt::format("  Average Depth         : {:>8.4f}  {}", avg_depth, unit),
      fmt::format("  Minimum Depth         : {:>8.4f}  {}", min_depth, unit),
      fmt::format("  Desired Overlap       : {:>8.1f}  %", overlap),
      "",
      double_rule,
      "  ROLL TEST",
      dash,
      result_row("Roll Test Line Spacing", roll_spacing),
      result_row("Total Overlap Width", roll_overlap),
      "",
      double_rule,
      "  PITCH TEST",
      dash,
      result_row("Pitch Test Line Spacing", pitch_spacing),
      "",
      double_rule,
      "  YAW TEST",
      dash,
      result_row("Yaw Line Separation", yaw_separation),
      "",
      double_rule,
      "  FORMULAS",
      dash,
      "  Roll Spacing  = depth\u00d7(tan(|port|)\u2212tan(|stbd|)) + 2\u00d7offset",
      "  Roll Overlap  = depth\u00d7(tan(|port|)+tan(|stbd|)) + 2\u00d7offset",
      "  Pitch Spacing = 2\u00d7(depth\u00d7tan(|tilt|) + offset)",
      "  Yaw Sep       = 2\u00d7(minDepth\u00d7tan(|port|))",
      "                  \u2212 overlap%\u00d7(minDepth\u00d7tan(|port|)) + 2\u00d7offset",
      "",
      rule,
  };
  set_result(join_lines(lines));
}

}  // namespace corvalen::patch_test_tilted_head

using corvalen::patch_test_tilted_head::PatchTestTiltedHeadTool;
// The using-declaration above lets the macro's argument be the plain class name at global scope.
CORVALEN_TOOL_MODULE(PatchTestTiltedHeadTool)
