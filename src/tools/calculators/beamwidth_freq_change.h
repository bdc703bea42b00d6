// Receive and transmit beamwidths scaled from a reference frequency to a new
// one (beamwidth varies inversely with frequency).
//
// Beamwidths are full angles in degrees, frequencies in kHz: new = reference
// x reference frequency / new frequency.
#pragma once

#include "base_tool.h"

namespace corvalen {

class BeamwidthFreqChangeTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Beamwidth After Frequency Change";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION = "New receive and transmit beamwidths after a sonar frequency change.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;
};

}  // namespace corvalen
