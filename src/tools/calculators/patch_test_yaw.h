// Yaw patch-test line spacing: the separation of two lines whose swaths
// still overlap by the desired share where the water is shallowest.
//
// Constants below: depths in metres, the total swath angle in degrees
// (centred on nadir), overlap in percent of the swath width.
#pragma once

#include <QString>

#include "base_tool.h"

namespace corvalen::patch_test_yaw {

inline constexpr double DEPTH_MIN_M = 0.1;
inline constexpr double DEPTH_MAX_M = 11000.0;
inline constexpr double SWATH_MIN_DEG = 10.0;
inline constexpr double SWATH_MAX_DEG = 178.0;
inline constexpr double OVERLAP_MIN_PCT = 0.1;
inline constexpr double OVERLAP_MAX_PCT = 100.0;

// The chart-style diagram, compiled in (420 x 242 px).
inline constexpr const char* DIAGRAM = ":/diagrams/patch_test_yaw.png";

class PatchTestYawTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Patch Test \u2013 Yaw Line Spacing";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION =
      "Line separation for a yaw patch test from depth, swath angle, and desired overlap.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // The label showing the diagram; null when the image could not be decoded.
  QPointer<QLabel> _photo;

 protected:
  // Where the diagram comes from (a test points it at a missing image).
  virtual QString diagram_resource() const { return DIAGRAM; }

 private:
  void _add_diagram();
};

}  // namespace corvalen::patch_test_yaw
