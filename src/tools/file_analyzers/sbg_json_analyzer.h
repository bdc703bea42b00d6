// SBG Systems INS configuration files: the configuration report, the
// lever-arm points of the 3-D view, and the analyzer tool.
//
// Key paths are written with "›": settings › aiding › gnss1 is the member
// gnss1 of the member aiding of the member settings of the document.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_analyzer_tool.h"
#include "widgets/lever_arm_view.h"
#include "sbg_json_analyzer/json_text.h"
#include "sbg_json_analyzer/json_value.h"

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

// ---- Reading a file ----

// The largest file read: configuration documents are a few kB, and the
// decoded document takes a multiple of the file's size.
constexpr std::uintmax_t MAX_DOCUMENT_SIZE = std::uintmax_t{64} << 20;

// The decoded document of a file. A file larger than MAX_DOCUMENT_SIZE is
// refused before it is read, and a syntax error raises "Invalid JSON file:"
// with the fault, both as a ValueError; a file that cannot be read raises a
// runtime error. notes, when given, receives what decoding the text found
// ("20 NUL bytes skipped from line 5", "Text decoded as Windows-1252").
JsonValue read_document(const std::string& path, std::vector<std::string>* notes = nullptr);

// ---- Value text ----

// value_text: sbg_json_analyzer/json_text.h.

// True for a member whose value is a credential (a password or secret):
// reports name it but never show its value.
bool is_secret(std::string_view key);

// The FIELD_NAMES label of key, or the key unchanged.
std::string fn(std::string_view key);

// An array as "[0.1250,  -1.5000,  2]": reals with four decimals, other
// elements as value text. Anything else as its value text.
std::string fmt_vec(const JsonValue& v);

// True for an array with at least one element that is neither the number 0
// nor false.
bool is_nonzero(const JsonValue& v);

// The configuration report of a decoded document; filename is shown in the
// "File:" row. Every value no section shows is listed last, under OTHER
// SETTINGS, by its key path. A member the report must read into that is not
// an object, and a few other malformed members, raise a ValueError naming
// the key path. Each of notes (what decoding the file's text found) is a
// "Note:" row under "File:".
std::string format_report(const JsonValue& data, const std::string& filename,
                          const std::vector<std::string>& notes = {});

// ---- Lever-arm points ----

// Point key → (x forward, y starboard, z down) in metres from the IMU, as the
// document gives its lever arms (SBG's body frame), in drawing order: the
// IMU origin first, then each qualifying lever arm.
using PointMap = std::vector<std::pair<std::string, std::vector<double>>>;

// Point key → colour and label. Monitoring points take the keys
// monitoring1, monitoring2, … and the entry "monitoring" with their number.
extern const LabelTable<13> COLORS;
extern const LabelTable<13> LABELS;

// The IMU origin and the lever arms worth drawing. A qualifying lever arm
// with fewer than three values, or a value that is no number, raises a
// ValueError naming its key path.
PointMap collect_points(const JsonValue& data);

// Per point, when given: where the first of several files has a lever arm
// that this file has elsewhere (a faint marker there, a line to it).
using References = std::vector<std::optional<std::array<double, 3>>>;

// The scene of the lever-arm view of the points.
LeverArmScene plot_scene(const PointMap& points, const std::string& title, const References& references = {});

// Adds the lever-arm view of the points to parent's stack (parent is not
// cleared) and returns it.
LeverArmView* build_plot(QWidget* parent, const PointMap& points, const std::string& title, const Theme& theme,
                         const References& references = {});

// ---- The tool ----

inline constexpr const char* kNoLeverArms =
    "No non-zero lever arms found in this file.\nOnly the IMU origin (0, 0, 0) would be plotted.";

// The section "CHANGES BETWEEN FILES" of several outcomes of the tool.
std::vector<std::string> compare_sbg_outcomes(std::vector<FileOutcome>& outcomes);

class SBGJsonAnalyzerTool : public FileAnalyzerTool {
 public:
  static constexpr const char* NAME = "SBG INS JSON Analyzer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Read and summarise SBG Systems INS session/configuration JSON files.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.json";

  using FileAnalyzerTool::FileAnalyzerTool;
  void build_ui() override;
  Analysis prepare(const std::vector<std::string>& paths) override;
  Comparison prepare_comparison() override;
  void show(const FileOutcome& outcome, bool alone) override;
  std::vector<std::string> summary_fixed_columns() const override {
    return {"file", "product_code", "serial_number", "imu_product_code", "motion_profile", "lever_arms", "warnings"};
  }
  std::vector<Picture> pictures(const FileOutcome& outcome, bool shown) const override;

  // Draws the view of an already decoded document; the path defaults to the
  // form's. Leaves the plot area alone when nothing but the IMU origin qualifies.
  void _plot_lever_arms(const JsonValue* data = nullptr, std::optional<std::string> filepath = std::nullopt);
  // Draws the points, or says that only the IMU origin would be drawn.
  void _show_points(const PointMap& points, const std::string& filepath, const References& references = {});
};

}  // namespace corvalen::sbg
