// Swath width on a flat seafloor, its ratio to the water depth and the
// minimum range setting, from altitude and total swath angle.
//
// The swath angle is the total across-track angle in degrees, split evenly
// about nadir; altitude and results in the chosen units (metres or US
// survey feet), converted through metres.
#pragma once

#include <QString>

#include "base_tool.h"

class QLabel;

namespace corvalen {

class SwathWidthTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Swath Width";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION =
      "Swath width, x-water-depth ratio, and minimum range from altitude and swath angle.";
  static constexpr const char* VERSION = "1.3";
  static constexpr const char* AUTHOR = "";

  // The cross-section diagram compiled into the module.
  static constexpr const char* DIAGRAM_RESOURCE = ":/diagrams/swath_width.jpg";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // Places the diagram from `resource`, or a placeholder line when it cannot
  // be decoded. Returns the placed label.
  QLabel* _add_diagram(const QString& resource = DIAGRAM_RESOURCE);

  // The label showing the diagram; null when only the placeholder could be shown.
  QLabel* _photo = nullptr;
};

}  // namespace corvalen
