// MBES survey time: swath width, line spacing, number of lines and total
// time for surveying a rectangular area with lines along its length.
//
// Constants below: lengths in metres, speeds in m/s, angles in degrees,
// overlap in percent of the swath width, transit (turn) time in minutes.
#pragma once

#include "base_tool.h"

namespace corvalen::mbes_survey_time {

inline constexpr double M_PER_KM = 1000.0;
inline constexpr double M_PER_MILE = 1609.344;
inline constexpr double M_PER_NM = 1852.0;
// This tool's figures are defined with the rounded knot (hits per grid cell
// uses 0.514444).
inline constexpr double MS_PER_KNOT = 0.5144;
inline constexpr double MS_PER_KMH = 0.2777777777777778;
inline constexpr double MS_PER_MPH = 0.44704;

inline constexpr double AREA_MIN_M = 100.0;
inline constexpr double DEPTH_MIN_M = 0.1;
inline constexpr double DEPTH_MAX_M = 11000.0;
inline constexpr double SWATH_MIN_DEG = 10.0;
inline constexpr double SWATH_MAX_DEG = 178.0;
inline constexpr double OVERLAP_MIN_PCT = 0.1;
inline constexpr double OVERLAP_MAX_PCT = 125.0;
inline constexpr double TRANSIT_MIN_MIN = 0.2;
inline constexpr double TRANSIT_MAX_MIN = 30.0;

class MBESSurveyTimeTool : public BaseTool {
 public:
  static constexpr const char* NAME = "MBES Survey Time";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION = "Line spacing, number of lines, and total time for an MBES survey.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;
};

}  // namespace corvalen::mbes_survey_time
