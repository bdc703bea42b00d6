// ASCII XYZ Viewer: statistics, depth outliers and a preview of plain-text
// point files (one point per line, fields split by white space, commas or tabs).
//
// The tool reads the file in one streaming pass (scan_point_file) that keeps
// only the preview rows, the running statistics of each column and the
// flagged rows, so memory stays flat whatever the file size. The whole-file
// reading (_read_file, _column_stats) gives the same figures and serves
// callers that want the rows themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base_tool.h"
#include "core/job.h"

namespace corvalen::xyz {

// Data rows as field texts, in file order.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Minimum, maximum and mean of a column's numbers.
struct ColumnStats {
  double min = 0.0;
  double max = 0.0;
  double mean = 0.0;
};

// Running statistics of one column, fed in row order. The minimum and the
// maximum are replaced only by a strictly smaller (larger) later value, so a
// not-a-number that comes first stays and later ones are passed over. The
// mean's sum is Neumaier-compensated; the compensation is left out when it is
// not finite, so a column holding an infinity has an infinite mean rather
// than a not-a-number one.
class ColumnAccumulator {
 public:
  void add(double value);
  // nullopt when the column has no numbers.
  std::optional<ColumnStats> result() const;

 private:
  std::uint64_t count_ = 0;
  double min_ = 0.0;
  double max_ = 0.0;
  double sum_ = 0.0;
  double compensation_ = 0.0;
};

// A field as a number by the number-parsing rule (parse_number), with a fast
// path for plain ASCII decimals that gives exactly the same doubles.
std::optional<double> parse_field(std::string_view field);

// How data lines split into fields: at every `sep` (',' or '\t'; empty
// fields count) or, when absent, at runs of white space.
using Separator = std::optional<char>;

// Splits one raw line of the file. Returns false when the line is not a data
// row (blank after trimming, or a comment beginning with "#"); otherwise fills
// fields with views into the line or, when the line is not valid UTF-8, into
// `decoded` (the line with undecodable bytes replaced by U+FFFD).
bool split_data_line(std::string_view raw, Separator sep, std::string& decoded,
                     std::vector<std::string_view>& fields);

// What one run asks of the file.
struct ScanOptions {
  Separator sep;
  std::uint64_t skip = 0;      // header lines dropped before anything else
  std::uint64_t preview = 20;  // data rows kept for the preview
  bool flag_depth = false;
  std::uint64_t depth_col = 2;
  double threshold = 100.0;
};

struct FlaggedRow {
  std::uint64_t line = 0;  // data-row number + header lines + 1
  double value = 0.0;
};

// The report's figures.
struct PointFileSummary {
  static constexpr std::size_t kListedFlags = 50;

  std::uint64_t row_count = 0;
  std::size_t column_count = 0;
  std::vector<std::optional<ColumnStats>> stats;  // one per column
  std::uint64_t flagged_count = 0;
  std::vector<FlaggedRow> flagged;  // the first kListedFlags, in file order
  Rows preview;                     // the first `preview` data rows
};

// Reads the file once, keeping only what the report needs. Returns the
// system's message when the file cannot be opened or read. With a job,
// progress is the bytes read, and a stop request ends the reading with
// Cancelled.
std::optional<std::string> scan_point_file(const std::string& path, const ScanOptions& options,
                                           PointFileSummary& summary, JobControl* job = nullptr);

// The report lines joined by line feeds. `delimiter` is the drop-down text.
std::string format_report(const std::string& file_name, const std::string& delimiter,
                          const ScanOptions& options, const PointFileSummary& summary);

}  // namespace corvalen::xyz

namespace corvalen {

class AsciiXYZTool : public BaseTool {
 public:
  static constexpr const char* NAME = "ASCII XYZ Viewer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Inspect whitespace or CSV point files (X Y Z columns).";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.xyz *.csv *.txt *.pts";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // The whole file's data rows; on an open or read failure no rows and the
  // system's message.
  static std::pair<xyz::Rows, std::optional<std::string>> _read_file(const std::string& filepath,
                                                                     xyz::Separator sep, std::uint64_t skip);
  // Statistics of columns 0 to n_cols - 1; nullopt for a column without numbers.
  static std::vector<std::optional<xyz::ColumnStats>> _column_stats(const xyz::Rows& rows, std::size_t n_cols);
};

}  // namespace corvalen
