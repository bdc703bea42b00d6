// Coordinate Converter: a latitude and a longitude between decimal degrees
// (DD), degrees and decimal minutes (DMM) and degrees, minutes and decimal
// seconds (DMS). Magnitudes are unsigned; the hemisphere travels as a letter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_tool.h"

class QWidget;

namespace corvalen {

struct DegreesMinutes {
  double d;
  double m;
};

struct DegreesMinutesSeconds {
  double d;
  double m;
  double s;
};

double dmm_to_dd(double degrees, double minutes);
double dms_to_dd(double degrees, double minutes, double seconds);
// Whole degrees are truncated toward zero; the rest is minutes (and seconds).
DegreesMinutes dd_to_dmm(double x);
DegreesMinutesSeconds dd_to_dms(double x);

// "48.462500° N"
std::string fmt_dd(double x, std::string_view hemisphere);
// "48°  27.7500' N"; minutes that round to 60.0000 carry into the degrees.
std::string fmt_dmm(double x, std::string_view hemisphere);
// "48°  27'  45.000\" N"; seconds that round to 60.000 carry into the minutes,
// and 60 minutes into the degrees.
std::string fmt_dms(double x, std::string_view hemisphere);

class CoordinateConverterTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Coordinate Converter";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "Convert lat/lon between DD.DDDDDD, D MM.MMMM, and D MM SS.SSS.";
  static constexpr const char* VERSION = "2.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  QWidget* _lat_frame = nullptr;
  QWidget* _lon_frame = nullptr;
  QWidget* _lat_dd_frame = nullptr;
  QWidget* _lat_dmm_frame = nullptr;
  QWidget* _lat_dms_frame = nullptr;
  QWidget* _lon_dd_frame = nullptr;
  QWidget* _lon_dmm_frame = nullptr;
  QWidget* _lon_dms_frame = nullptr;
  QWidget* _bottom_frame = nullptr;

 private:
  struct SectionDefaults {
    std::string dd;
    std::string dmm_deg;
    std::string dmm_min;
    std::string dms_deg;
    std::string dms_min;
    std::string dms_sec;
  };

  void _build_coord_section(QWidget* parent, const std::string& prefix, std::string_view title,
                            const std::vector<std::pair<std::string, std::string>>& hemispheres,
                            std::string_view default_hemisphere, const SectionDefaults& defaults);
  void _add_entry_row(QWidget* panel, const std::string& key, std::string_view label, std::string_view default_value,
                      std::string_view unit = {});
  void _add_radio_group(const std::string& key, const std::vector<std::pair<std::string, std::string>>& options,
                        std::string_view default_value);
  void _on_fmt_change();
  double _parse_coord(const std::string& notation, const std::string& prefix, int maximum) const;
  QWidget* _plain_panel() const;
};

}  // namespace corvalen
