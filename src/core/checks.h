// Checks shared by the calculators.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "core/value_error.h"

namespace corvalen {

// inf and nan pass the number-parsing rule; a calculation must never form a
// result from them. Throws "<field> must be a finite number." otherwise.
inline double require_finite(double value, std::string_view field) {
  if (!std::isfinite(value)) throw ValueError(std::string(field) + " must be a finite number.");
  return value;
}

}  // namespace corvalen
