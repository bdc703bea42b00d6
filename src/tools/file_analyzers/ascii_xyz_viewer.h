// ASCII XYZ Viewer: statistics, depth outliers, a preview and a depth map of
// plain-text point files (one point per line, fields split by white space,
// commas, semicolons or tabs).
//
// The tool reads the file in one streaming pass (scan_point_file) that keeps
// only the preview rows, the running statistics of each column, the flagged
// rows and the bins of the depth map and histogram, so memory stays bounded
// whatever the file holds. A large file is split at line ends into parts
// read in parallel and merged into exactly the figures of one serial pass.
// The whole-file reading (_read_file, _column_stats) gives the same figures
// and serves callers that want the rows themselves.
//
// Several files in one run are read one per worker (two at a time), each
// on a single thread, so the two cores are not asked for four threads.
//
// Units and frames are the file's own: no unit is assumed or converted.
// Columns 0 and 1 are taken as x (east) and y (north) of a projected grid
// in one unit, equal on both axes (the depth map keeps equal scale); the
// depth column is plotted as its numbers stand, whatever their sign
// convention (depths positive down or heights positive up).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ascii_xyz_viewer/exact_sum.h"
#include "core/file_outcome.h"
#include "core/job.h"
#include "file_analyzer_tool.h"

namespace corvalen::xyz {

// Data rows as field texts, in file order.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Lines longer than this are refused: no point file has them.
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;  // 16 MiB
// Rows with more fields than this are refused.
inline constexpr std::size_t kMaxColumns = 1024;

// Minimum, maximum and mean of a column's numbers.
struct ColumnStats {
  double min = 0.0;
  double max = 0.0;
  double mean = 0.0;
};

// Running statistics of one column, fed in row order: its finite numbers
// give the minimum, the maximum and the mean; not-a-number and the
// infinities are only counted (a "nan" of a GDAL export must not make the
// mean nan), and so are missing values (empty fields). The sum is exact
// (ExactSum), so parts of a column merge into the very mean of one pass.
class ColumnAccumulator {
 public:
  void add(double value) {
    if (!ExactSum::finite(value)) {
      ++non_finite_;
      return;
    }
    ++count_;
    if (value < min_) min_ = value;
    if (value > max_) max_ = value;
    sum_.add_finite(value);
  }
  void add_missing() { ++missing_; }
  // Adds the numbers of the same column of a later part of the file.
  void merge(const ColumnAccumulator& later);
  // nullopt when the column has no finite numbers.
  std::optional<ColumnStats> result() const;
  std::uint64_t missing() const { return missing_; }
  std::uint64_t non_finite() const { return non_finite_; }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t missing_ = 0;
  std::uint64_t non_finite_ = 0;
  double min_ = std::numeric_limits<double>::infinity();
  double max_ = -std::numeric_limits<double>::infinity();
  ExactSum sum_;
};

// How data lines split into fields: at every `sep` (',', ';' or '\t'; empty
// fields count) or, when absent, at runs of white space. With ';' fields
// take a decimal comma.
using Separator = std::optional<char>;

// The name of a separator in the report: "Comma", "Semicolon", "Tab" or "Whitespace".
std::string separator_name(Separator sep);

// Splits one line of the file. Returns false when the line is not a data
// row (blank after trimming, or a comment beginning with "#", "%" or "//");
// otherwise fills fields with views into the line or into `decoded` (the
// line with undecodable bytes replaced by U+FFFD, and the texts of quoted
// fields: "a ""b""" is a "b"). Trimming keeps the tab of a tab-separated
// line: "\t5\t6" has three fields.
bool split_data_line(std::string_view raw, Separator sep, std::string& decoded,
                     std::vector<std::string_view>& fields);

// What one run asks of the file.
struct ScanOptions {
  Separator sep;
  bool auto_detect = false;    // choose sep from the first data lines instead
  std::uint64_t skip = 0;      // header lines dropped before anything else
  std::uint64_t preview = 20;  // data rows kept for the preview
  bool flag_depth = false;
  std::uint64_t depth_col = 2;
  double threshold = 100.0;
  bool picture = false;  // bin the depth map and the depth histogram
  // The map's cell size in file units; 0: chosen from the points' spacing.
  double cell = 0.0;

  // Parallel reading: at most `threads` workers (0: as many as the machine
  // has cores, at most kMaxThreads), each given at least min_part_bytes.
  static constexpr unsigned kMaxThreads = 2;
  unsigned threads = 0;
  std::uint64_t min_part_bytes = std::uint64_t{8} << 20;
};

struct FlaggedRow {
  std::uint64_t line = 0;  // the line's number in the file, from 1
  double value = 0.0;
  bool placed = false;  // the row has finite numbers in columns 0 and 1
  double x = 0.0;
  double y = 0.0;
};

// The depth map and histogram: the picture's figures. Cells and extents in
// the x/y units of columns 0 and 1, means in the depth column's units.
struct DepthMap {
  int level = 0;      // cells are base * 2^level wide
  double base = 1.0;  // the cell size asked for, or 1 when chosen from the spacing
  double asked_cell = 0.0;  // ScanOptions::cell
  std::int64_t i0 = 0;  // lattice index of the first column and row
  std::int64_t j0 = 0;
  int width = 0;
  int height = 0;
  std::vector<float> mean;             // width x height, rows from j0 up; NaN: no points
  std::vector<std::uint32_t> count;    // likewise
  double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0;  // the occupied cells' extent
  std::uint64_t points = 0;
  // The histogram of every finite number of the depth column.
  double value_min = 0.0, value_max = 0.0;
  std::uint64_t values = 0;
  std::array<std::uint64_t, 64> bins{};
  // The fine bins behind them: (index, count), bins 2^histogram_level wide.
  int histogram_level = 0;
  std::vector<std::pair<std::int64_t, std::uint64_t>> fine_bins;
};

// The start of the file, as its first lines tell it.
struct PointFileStart {
  Separator sep;  // the separator used (the detected one with auto_detect)
  // Lines before the data lines: the header lines the user skipped, the
  // header lines Auto-detect found after them, and a point count line.
  std::uint64_t lines_before_data = 0;
  std::uint64_t detected_headers = 0;  // leading lines holding no number (Auto-detect)
  // Line 1 holding the point count alone (Leica PTS), followed by points.
  std::optional<std::uint64_t> point_count;
  // With a chosen delimiter: the first and last of the leading data lines
  // that hold no number (perhaps a header the user did not skip); 0 if none.
  std::uint64_t not_numeric_first = 0;
  std::uint64_t not_numeric_last = 0;
  // Comment lines after the header lines (in the summary: all of them), and
  // whether one of them begins with "%" or "//" (a reader that knew only "#"
  // took those for rows).
  std::uint64_t comment_lines = 0;
  bool other_comments = false;
};

// The report's figures.
struct PointFileSummary : PointFileStart {
  static constexpr std::size_t kListedFlags = 50;
  // Field text the preview keeps at most (each field counts its bytes + 32).
  static constexpr std::size_t kPreviewBudget = std::size_t{1} << 20;

  std::uint64_t row_count = 0;
  std::size_t column_count = 0;
  std::vector<std::optional<ColumnStats>> stats;  // one per column
  std::uint64_t flagged_count = 0;
  std::vector<FlaggedRow> flagged;  // the first kListedFlags, in file order
  Rows preview;                     // the first `preview` data rows
  std::uint64_t preview_left_out = 0;  // preview rows beyond the budget
  // Column names from the last header line, when it has one per column.
  std::vector<std::string> names;
  // Per column: empty fields (missing values), and not-a-number or infinite
  // values (left out of the statistics).
  std::vector<std::uint64_t> missing;
  std::vector<std::uint64_t> non_finite;

  // What decoding the text found: NULs dropped (and the line of the first),
  // and bytes read as Windows-1252.
  std::uint64_t nul_bytes = 0;
  std::uint64_t first_nul_line = 0;
  bool windows1252 = false;
  // With options.picture, when columns 0, 1 and depth_col have numbers.
  std::shared_ptr<const DepthMap> map;
};

// Reads the file once, keeping only what the report and the picture need.
// Returns the system's message when the file cannot be opened or read, or a
// message naming the line when a line is longer than 16 MiB or has more than
// 1,024 fields. With a job, progress is the bytes read, and a stop request
// ends the reading with Cancelled.
std::optional<std::string> scan_point_file(const std::string& path, const ScanOptions& options,
                                           PointFileSummary& summary, JobControl* job = nullptr);

// The report lines joined by line feeds. `delimiter` is the drop-down text;
// with options.auto_detect the detected separator's name follows it.
std::string format_report(const std::string& file_name, const std::string& delimiter,
                          const ScanOptions& options, const PointFileSummary& summary);

// Why a summary has no depth map ("No depth map: column 1 is not numeric.");
// empty when it has one or when no picture was asked for.
std::string map_notice(const ScanOptions& options, const PointFileSummary& summary);

// Everything a run shows for one file.
struct PointFileAnalysis {
  PointFileSummary summary;
  std::string report;
  std::string notice;  // map_notice, or empty
};

// Scans the file and formats the report: the whole work of one run, free of
// widgets. A file that cannot be read throws ValueError with the message.
PointFileAnalysis analyze_point_file(const std::string& path, const std::string& delimiter,
                                     const ScanOptions& options, JobControl* job = nullptr);

// The summary table's columns after "file": the row and column counts, the
// minimum, maximum and mean of columns 0 to 2, and the flagged rows.
const std::vector<std::string>& summary_figures();

// A file's summary cells in summary_figures() order. A column that is
// missing or holds no numbers leaves its three cells empty; "flagged" is
// empty when outliers were not looked for.
std::vector<SummaryCell> summary_cells(const ScanOptions& options, const PointFileSummary& summary);

class DepthMapContent;

// What the window and documents draw of one file: the depth map, or the
// notice that says why there is none (both empty for a file without rows).
struct PointFileDrawing {
  std::shared_ptr<const DepthMapContent> map;
  std::string notice;
  std::string image_name;  // suggested by "Save image…"
};

// One file's analysis as an outcome: the report, the summary cells and the
// drawing as the outcome's data. Throws what analyze_point_file throws.
FileOutcome point_file_outcome(const std::string& path, const std::string& delimiter, const ScanOptions& options,
                               JobControl& job);

}  // namespace corvalen::xyz

namespace corvalen {

class AsciiXYZTool : public FileAnalyzerTool {
 public:
  static constexpr const char* NAME = "ASCII XYZ Viewer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Inspect whitespace or CSV point files (X Y Z columns).";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.xyz *.csv *.txt *.pts";

  using FileAnalyzerTool::FileAnalyzerTool;
  void build_ui() override;
  Analysis prepare(const std::vector<std::string>& paths) override;
  void show(const FileOutcome& outcome, bool alone) override;
  std::vector<std::string> summary_fixed_columns() const override;
  std::string summary_help() const override;
  // The depth map with its histogram, when the file has one; as the window
  // shows it (zoom and centre) when `shown`.
  std::vector<Picture> pictures(const FileOutcome& outcome, bool shown) const override;
  void form_built() override;
  // Writes the grid of the map shown to path (.tif or .asc); the reason
  // when it cannot.
  std::optional<std::string> write_grid_file(const std::string& path);
  // --grid: write_grid_file, its reason refused as a ValueError.
  std::optional<std::string> write_run_file(const std::string& kind, const std::string& path, JobControl& job) override;
  // "Export grid…": the map shown as GeoTIFF or ESRI ASCII grid.
  void export_grid();
  // The picture shown: one file's map, or every file's map of a several-file run.
  std::shared_ptr<const xyz::DepthMapContent> shown_map() const { return shown_map_; }
  // The "Full range" toggle under the map.
  void set_full_range(bool full);

  // The whole file's data rows (a byte-order mark skipped); on a failure no
  // rows and the message (the system's, or that of a line too long or too
  // wide).
  static std::pair<xyz::Rows, std::optional<std::string>> _read_file(const std::string& filepath,
                                                                     xyz::Separator sep, std::uint64_t skip);
  // Statistics of columns 0 to n_cols - 1; nullopt for a column without
  // numbers. With decimal_comma, fields take a decimal comma.
  static std::vector<std::optional<xyz::ColumnStats>> _column_stats(const xyz::Rows& rows, std::size_t n_cols,
                                                                    bool decimal_comma = false);

  // The panel above the report holding the depth map (or its notice).
  QWidget* picture_area() const { return _picture_area; }

 private:
  void _show_map(std::shared_ptr<const xyz::DepthMapContent> map, const std::string& image_name);
  std::shared_ptr<const xyz::DepthMapContent> _combined_map(const FileOutcome& outcome) const;
  void _update_grid_action();

  QWidget* _picture_area = nullptr;
  std::shared_ptr<const xyz::DepthMapContent> shown_map_;
  bool full_range_ = false;
  std::string image_name_;  // what "Save image…" proposes for the map shown
  QPointer<QPushButton> export_grid_;
};

}  // namespace corvalen
