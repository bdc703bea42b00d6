// Patch-test line spacing for a sonar head tilted on its mount: roll, pitch
// and yaw line spacing from the asymmetric swath limits, tilt and offset.
//
// Swath limits are angles from nadir in degrees, each measured on its own
// side; the physical tilt is in degrees, positive to starboard; the
// head's horizontal offset from the centreline is entered with its side
// (port or starboard). Constants below: distances in metres, angles in
// degrees, overlap in percent.
#pragma once

#include <QString>

#include "base_tool.h"

namespace corvalen::patch_test_tilted_head {

inline constexpr double OFFSET_MIN_M = 0.0;
inline constexpr double OFFSET_MAX_M = 30.0;
inline constexpr double SWATH_MIN_DEG = 0.0;
inline constexpr double SWATH_MAX_DEG = 89.0;
inline constexpr double TILT_MIN_DEG = 0.0;
inline constexpr double TILT_MAX_DEG = 60.0;
inline constexpr double DEPTH_MIN_M = 0.1;
inline constexpr double DEPTH_MAX_M = 11000.0;
inline constexpr double OVERLAP_MIN_PCT = 0.1;
inline constexpr double OVERLAP_MAX_PCT = 100.0;

// The aft-view diagram, compiled in (480 x 205 px).
inline constexpr const char* DIAGRAM = ":/diagrams/patch_test_tilted_head.png";

class PatchTestTiltedHeadTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Patch Test \u2013 Tilted Head Line Spacing";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION =
      "Roll, Pitch, and Yaw patch test line spacing for a physically tilted sonar head.";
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

}  // namespace corvalen::patch_test_tilted_head
