// SBG Systems INS configuration files: the configuration report, the
// lever-arm points of the 3-D view, and the analyzer tool.
//
// Key paths are written with "›": settings › aiding › gnss1 is the member
// gnss1 of the member aiding of the member settings of the document.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_tool.h"
#include "sbg_json_analyzer/json_value.h"

namespace corvalen {
class LeverArmView;
}

namespace corvalen::sbg {

// A label table: key → label, in the order shown in documentation.
template <std::size_t N>
using LabelTable = std::array<std::pair<std::string_view, std::string_view>, N>;

// The label of key in a table; nullopt when the table has no such key.
template <std::size_t N>
std::optional<std::string_view> lookup(const LabelTable<N>& table, std::string_view key) {
  for (const auto& [k, label] : table) {
    if (k == key) return label;
  }
  return std::nullopt;
}

extern const LabelTable<68> FIELD_NAMES;
extern const LabelTable<12> PORT_NAMES;
extern const LabelTable<7> MOTION_PROFILES;
extern const LabelTable<4> HEADING_MODES;

// ---- Value text ----

// A value as the report writes it: texts unchanged, True/False/None,
// integers in digits, reals in plain number text (2.0, 1e-05, nan), arrays
// and objects in nested form with quoted texts: {'a': 1, 'b': [1, 'x']}.
std::string value_text(const JsonValue& v);

// The FIELD_NAMES label of key, or the key unchanged.
std::string fn(std::string_view key);

// An array as "[0.1250,  -1.5000,  2]": reals with four decimals, other
// elements as value text. Anything else as its value text.
std::string fmt_vec(const JsonValue& v);

// True for an array with at least one element that is neither the number 0
// nor false.
bool is_nonzero(const JsonValue& v);

// The configuration report of a decoded document; filename is shown in the
// "File:" row. A member the report must read into that is not an object,
// and a few other malformed members, raise a ValueError naming the key path.
std::string format_report(const JsonValue& data, const std::string& filename);

// ---- Lever-arm points ----

// Point key → (x forward, y starboard, z down), in drawing order: the IMU
// origin first, then each qualifying lever arm.
using PointMap = std::vector<std::pair<std::string, std::vector<double>>>;

extern const LabelTable<7> COLORS;
extern const LabelTable<7> LABELS;

// The IMU origin and the lever arms worth drawing. A qualifying lever arm
// with fewer than three values, or a value that is no number, raises a
// ValueError naming its key path.
PointMap collect_points(const JsonValue& data);

// Adds the lever-arm view of the points to parent's stack (parent is not
// cleared) and returns it.
LeverArmView* build_plot(QWidget* parent, const PointMap& points, const std::string& title, const Theme& theme);

// ---- The tool ----

class SBGJsonAnalyzerTool : public BaseTool {
 public:
  static constexpr const char* NAME = "SBG INS JSON Analyzer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Read and summarise SBG Systems INS session/configuration JSON files.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.json";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // Draws the view of an already decoded document; the path defaults to the
  // form's. Leaves the plot area alone when nothing but the IMU origin qualifies.
  void _plot_lever_arms(const JsonValue* data = nullptr, std::optional<std::string> filepath = std::nullopt);
  void _open_in_editor();
  // Draws the points, or says that only the IMU origin would be drawn.
  void _show_points(const PointMap& points, const std::string& filepath);

  QWidget* _plot_container = nullptr;
};

}  // namespace corvalen::sbg
