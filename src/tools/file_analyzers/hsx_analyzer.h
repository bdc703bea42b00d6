// HSX File Analyzer: reads a HYSWEEP HSX file, reports its header, devices,
// geodesy, data records and sonar settings, draws the device lever arms in
// the rotatable 3-D view and the survey track in a plan view.
#pragma once

#include <array>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_analyzer_tool.h"
#include "hsx_analyzer/hsx_consistency.h"
#include "hsx_analyzer/hsx_reader.h"
#include "hsx_analyzer/hsx_track_plot.h"
#include "widgets/lever_arm_view.h"

namespace corvalen::hsx_analyzer {

// One lever arm to draw: the device's offset in the vessel frame
// (x forward, y starboard, z down).
struct PlotPoint {
  std::string label;        // device name, line feed, offset label
  std::string short_label;  // the offset label alone
  std::string dev_name;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::string color;
};

// True when any of the offset's values differs from 0.0.
bool _is_nonzero_offset(const hsx::Offset& offset);

// The lever arms of the enabled devices, each device in its own colour.
std::vector<PlotPoint> collect_hsx_points(const hsx::Summary& summary);

// The unit of the offsets as the report names it: from the HSP work units,
// "—" when no HSP record gives them.
std::string offset_units(const hsx::Summary& summary);
// Its short form for the lever-arm axes: "m", "US ft" or "intl ft"; metres
// when the file does not say.
std::string offset_unit_symbol(const hsx::Summary& summary);

// The scene of the lever-arm view: the origin star, then per point a dashed
// line from the origin, a marker and its boxed annotation; one legend entry
// per device name; z and y inverted; the axes titled in the offsets' unit.
// references, one per point when given: where most files of a day have a
// lever arm that this file has elsewhere (a faint marker there, a line to it).
using References = std::vector<std::optional<std::array<double, 3>>>;
LeverArmScene hsx_scene(const std::vector<PlotPoint>& points, const std::string& title,
                        const std::string& unit = "m", const References& references = {});

// Adds the view and its toolbar to parent. Returns the view.
LeverArmView* build_hsx_plot(QWidget* parent, const std::vector<PlotPoint>& points, const std::string& title,
                             const Theme& theme, const std::string& unit = "m", const References& references = {});

// The survey-track picture of a summary: each device with positions in its
// lever-arm colour (devices that have none continue the colours), the axes
// in the geodesy block's unit name. Null when the file has no positions.
std::shared_ptr<const TrackPicture> track_picture(const hsx::Summary& summary);

// Everything the window shows of one file.
struct HsxAnalysis {
  std::string report;
  std::vector<PlotPoint> points;  // lever arms; empty shows the notice
  std::string lever_arm_title;
  std::string unit;               // of the lever arms' axes
  std::shared_ptr<const TrackPicture> track;  // null shows the notice
  std::shared_ptr<const hsx::FileFacts> facts;  // what a day's files are compared on
  // One of several files: the file of the run it follows after a gap over
  // the threshold (its index), and the gap in seconds.
  std::optional<std::pair<std::size_t, double>> after_gap;
  References references;  // one of several files: per point, where most files have it when not here
};

// The refusal of a file read whole that holds no line of the format (an
// empty file, random bytes, another kind of file renamed .hsx).
inline constexpr const char* kNotHsxMessage = "No HSX records found: this does not look like an HSX file.";

// Reads the file and builds the report and both pictures. Widget-free: runs
// on a worker thread. Throws what parse_hsx throws, ValueError with
// kNotHsxMessage (and Cancelled on a stop).
HsxAnalysis analyze_hsx(const std::string& path, JobControl* job = nullptr);

// The outcome of one file for the window, the runner, summaries and
// documents: the report, a summary row, and the analysis (without its
// report) as the pictures' data. Throws ValueError with kNotHsxMessage for
// a file without HSX records, which the caller records as the file's error.
FileOutcome hsx_outcome(const std::string& path, JobControl& job);

// The section across a day's files (hsx_outcome's): each file's header
// against the others and the day's times, gaps over gap_threshold seconds
// listed. Adds "differs" and "gap_before_s" to every row.
std::vector<std::string> compare_hsx_outcomes(std::vector<FileOutcome>& outcomes, double gap_threshold);

class HSXAnalyzerTool : public FileAnalyzerTool {
 public:
  static constexpr const char* NAME = "HSX File Analyzer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Read and summarise HYSWEEP HSX (ASCII) multibeam/sidescan data files.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.hsx";

  using FileAnalyzerTool::FileAnalyzerTool;
  void build_ui() override;
  Analysis prepare(const std::vector<std::string>& paths) override;
  // With several files: checks the gap threshold.
  Comparison prepare_comparison() override;
  void show(const FileOutcome& outcome, bool alone) override;
  std::vector<std::string> summary_fixed_columns() const override {
    return {"file",       "size_bytes", "lines",           "hsx_version", "survey_date", "data_start",
            "data_end",   "duration_s", "devices",         "enabled_devices", "offset_units"};
  }
  // The fixed columns, one per record tag seen in any of the files (its
  // count), then "warnings" and "error".
  std::vector<std::string> summary_columns(const std::vector<FileOutcome>& outcomes) const override;
  std::string summary_help() const override;
  // Times in seconds with the two decimals the report writes them with.
  std::string summary_display(const std::string& column, const SummaryValue& value) const override;
  // The lever arms (when there are any) and the track (when the file has
  // positions), as the window shows them when `shown`.
  std::vector<Picture> pictures(const FileOutcome& outcome, bool shown) const override;

  // Adds "Export track…" beside the report's other actions.
  void form_built() override;
  // --track: the last run's files' tracks (export_tracks).
  std::optional<std::string> write_run_file(const std::string& kind, const std::string& path, JobControl& job) override;
  // "Export track…": asks for a .gpkg, .kml or .geojson file and writes the
  // shown run's tracks to it on a worker thread; what was written is shown
  // in an information dialog.
  void export_track();

  // The report of a summary.
  static std::string _format(const hsx::Summary& summary);
  // The pictures of an analysis in two tabs: the lever arms, then the track
  // (each a notice when there is nothing to draw).
  void _show_plot(const HsxAnalysis& analysis);

 private:
  QPointer<QPushButton> export_track_;
};

}  // namespace corvalen::hsx_analyzer
