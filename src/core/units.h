// Distance units offered by the MBES calculators.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvalen {

// Metres per US survey foot (1200/3937).
inline constexpr double US_SURVEY_FOOT = 0.3048006096012192;

inline constexpr const char* METRES = "Metres";
inline constexpr const char* US_SURVEY_FEET = "US Survey Feet";

// The options of a distance drop-down, in order.
inline std::vector<std::string> distance_units() { return {METRES, US_SURVEY_FEET}; }

inline bool is_us_feet(std::string_view unit) { return unit == US_SURVEY_FEET; }

// An entered distance in metres.
inline double to_metres(double value, std::string_view unit) {
  return is_us_feet(unit) ? value * US_SURVEY_FOOT : value;
}
// A distance in metres expressed in the chosen unit.
inline double from_metres(double metres, std::string_view unit) {
  return is_us_feet(unit) ? metres / US_SURVEY_FOOT : metres;
}
// An area in square metres expressed in the square of the chosen unit.
inline double area_from_square_metres(double square_metres, std::string_view unit) {
  return is_us_feet(unit) ? square_metres / (US_SURVEY_FOOT * US_SURVEY_FOOT) : square_metres;
}

// Report labels: "m" / "US Survey ft", and "m²" / "sq US Survey ft".
inline std::string distance_label(std::string_view unit) { return is_us_feet(unit) ? "US Survey ft" : "m"; }
inline std::string area_label(std::string_view unit) { return is_us_feet(unit) ? "sq US Survey ft" : "m\u00b2"; }

}  // namespace corvalen
