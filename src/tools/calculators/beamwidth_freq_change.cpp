/*
 * Scales two reference beamwidths to a new sonar frequency, taking beamwidth as inversely
 * proportional to frequency. run() reads the fields that build_ui() created, by the same keys, and
 * checks all four before calculating. Inputs out of range stop the run with an error, while
 * results out of range are still reported, with a note added.
 */
#include "beamwidth_freq_change.h"

#include <fmt/format.h>
#include <string>
#include <vector>

#include "core/checks.h"
#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"

namespace corvalen {

namespace {

// Degrees for the beamwidths and kHz for the frequencies. The beamwidth limits serve twice, for
// the inputs and for judging the results.
constexpr double BW_MIN = 0.05;
constexpr double BW_MAX = 20.0;
constexpr double FREQ_MIN = 10.0;
constexpr double FREQ_MAX = 1500.0;

void check_range(double value, double lo, double hi, const char* what, const char* unit) {
  if (!within(value, lo, hi)) {
    throw ValueError(std::string(what) + " must be between " + plain(lo) + " and " + plain(hi) + " " + unit + ".");
  }
}

// The value as the report shows it, rounded to `decimals` places: the
// out-of-range note judges what the user reads, not the raw figure.
double rounded(double value, int decimals) { return parse_number(fixed(value, decimals)).value_or(value); }

}  // namespace

void BeamwidthFreqChangeTool::build_ui() {
  add_separator("Reference Beamwidths");
  add_input("ref_rx_bw", "Reference Receive Beamwidth", "0.5", "degrees  (0.05 \u2013 20)");
  add_input("ref_tx_bw", "Reference Transmit Beamwidth", "1.0", "degrees  (0.05 \u2013 20)");
  add_separator("Frequencies");
  add_input("ref_freq", "Reference Frequency", "400", "kHz  (10 \u2013 1500)");
  add_input("new_freq", "New Frequency", "200", "kHz  (10 \u2013 1500)");
  add_run_button("Calculate");
  add_output_area(16);
}

void BeamwidthFreqChangeTool::run() {
  const double ref_rx = get_float("ref_rx_bw");
  const double ref_tx = get_float("ref_tx_bw");
  const double ref_freq = get_float("ref_freq");
  const double new_freq = get_float("new_freq");

  // These checks must stay ahead of the division: they keep the new frequency at 10 kHz or more,
  // so the ratio cannot divide by zero.
  check_range(ref_rx, BW_MIN, BW_MAX, "Reference Receive Beamwidth", "degrees");
  check_range(ref_tx, BW_MIN, BW_MAX, "Reference Transmit Beamwidth", "degrees");
  check_range(ref_freq, FREQ_MIN, FREQ_MAX, "Reference Frequency", "kHz");
  check_range(new_freq, FREQ_MIN, FREQ_MAX, "New Frequency", "kHz");

  // Going from 400 to 200 kHz gives a ratio of 2, so 0.5 and 1.0 degrees become 1.00 and 2.00.
  const double ratio = ref_freq / new_freq;
  const double new_across = rounded(ratio * ref_rx, 2);
  const double new_along = rounded(ratio * ref_tx, 2);
  // Tested on the rounded figures: a raw 20.006 counts as 20.01 and sets the flag.
  const bool outside = !within(new_across, BW_MIN, BW_MAX) || !within(new_along, BW_MIN, BW_MAX);
  // Compares the frequencies, not the rounded results. From 400 to 399.9 kHz the report says
  // "wider", although 0.5 degrees still shows as 0.50.
  const char* direction = new_freq > ref_freq ? "narrower" : new_freq < ref_freq ? "wider" : "unchanged";

  const std::string rule = repeat("=", 52);
  const std::string dashes = "  " + repeat("-", 48);
  // The widths 32 and 10 must match those of the column heading below.
  const auto row = [](std::string_view label, double value) {
    return "  " + ljust(label, 32) + " " + rjust(fixed(value, 2), 10) + "  degrees";
  };
  std::vector<std::string> lines{
      rule,
      "  BEAMWIDTH AFTER FREQUENCY CHANGE",
      rule,
      "",
      fmt::format("  Ref. Receive Beamwidth  : {:>8.4f}  degrees", ref_rx),
      fmt::format("  Ref. Transmit Beamwidth : {:>8.4f}  degrees", ref_tx),
      fmt::format("  Reference Frequency     : {:>8.1f}  kHz", ref_freq),
      fmt::format("  New Frequency           : {:>8.1f}  kHz", new_freq),
      fmt::format("  Frequency Ratio         : {:>8.4f}  (ref / new)", ratio),
      std::string("  Beam is                 : ") + direction,
      "",
      dashes,
      "  " + ljust("Result", 32) + " " + rjust("Value", 10) + "  Unit",
      dashes,
      row("New Across-Track Beamwidth", new_across),
      row("New Along-Track Beamwidth", new_along),
      dashes,
  };
  // Appended before the formula lines, so that the note stands directly under the results it is
  // about. A reference of 20 degrees taken from 400 to 200 kHz gives 40.00 and brings it up.
  if (outside) {
    lines.insert(lines.end(), {"", "  NOTE: One or more results fall outside the normal",
                               "  beamwidth range (" + plain(BW_MIN) + "\u2013" + plain(BW_MAX) +
                                   " degrees). Verify inputs."});
  }
  lines.insert(lines.end(), {"", "  Formula:", "    New BW = (refFreq / newFreq) x refBeamwidth", "", rule});
  set_result(join_lines(lines));
}

}  // namespace corvalen

using corvalen::BeamwidthFreqChangeTool;
// Defines the module's entry function, which returns a list holding this one class.
CORVALEN_TOOL_MODULE(BeamwidthFreqChangeTool)
