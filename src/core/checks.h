// Checks shared by the calculators.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "core/number_text.h"
#include "core/units.h"
#include "core/value_error.h"

namespace corvalen {

// inf and nan pass the number-parsing rule; a calculation must never form a
// result from them. Throws "<field> must be a finite number." otherwise.
inline double require_finite(double value, std::string_view field) {
  if (!std::isfinite(value)) throw ValueError(std::string(field) + " must be a finite number.");
  return value;
}

// lo <= value <= hi. Written so that nan lies in no range (a plain
// `v < lo || v > hi` test lets it through).
inline bool within(double value, double lo, double hi) { return value >= lo && value <= hi; }

// Checks a distance, entered in `unit` and converted to metres, against
// limits in metres. The message quotes the limits in the entered unit with 4
// significant digits: "Altitude must be between 0.3281 and 3.609e+04 US Survey Feet."
inline void require_distance_within(double metres, double lo_m, double hi_m, std::string_view field,
                                    std::string_view unit) {
  if (within(metres, lo_m, hi_m)) return;
  throw ValueError(std::string(field) + " must be between " + general4(from_metres(lo_m, unit)) + " and " +
                   general4(from_metres(hi_m, unit)) + " " + std::string(unit) + ".");
}

}  // namespace corvalen
