// One file's analysis as the window, the runner and documents use it: the
// report, the failure (if any), the figures of the summary table and the
// tool's own data for its pictures. Widget-free.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/export.h"

namespace corvalen {

// A figure of the summary table: empty, a whole number, a real or a text.
using SummaryValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct SummaryCell {
  std::string column;
  SummaryValue value;
};

struct FileOutcome {
  std::string path;
  std::string report;
  // What the error dialog of a failed run says ("File not found:\n…",
  // "Unexpected error:\n…"); nullopt when the file was analysed.
  std::optional<std::string> error;
  bool unexpected = false;  // the failure was not the input's fault
  std::vector<std::string> notes;    // information dialogs of the run
  std::vector<SummaryCell> summary;  // the file's row, in the tool's column order
  std::shared_ptr<const void> data;  // the tool's own (its pictures' data)

  const SummaryValue* cell(std::string_view column) const;
};

// ---- Several paths in one file field ----

// The paths of a file field: one path as typed, or several each in double
// quotes ("a.hsx" "b.hsx"), as file dialogs show several picks. Blank text
// gives none.
CORVALEN_API std::vector<std::string> split_paths(std::string_view field);
// The field text of paths: one path unquoted, several quoted.
CORVALEN_API std::string join_paths(const std::vector<std::string>& paths);

// ---- The summary table ----

// The table's columns: `fixed` first, then any other column of the rows in
// order of first appearance, then "error".
CORVALEN_API std::vector<std::string> summary_columns(const std::vector<FileOutcome>& outcomes,
                                                      const std::vector<std::string>& fixed);

enum class SummaryFormat { Csv, Tsv, Json };

// One row per outcome. CSV quotes as RFC 4180 asks (only where needed) and
// ends lines with CR LF; TSV never holds a tab or line break inside a value
// (they become blanks); JSON is an array of objects with numbers as numbers
// (a real that is not finite is null).
CORVALEN_API std::string summary_text(const std::vector<FileOutcome>& outcomes, const std::vector<std::string>& columns,
                                      SummaryFormat format);

// The table aligned in columns for a fixed-pitch font: texts left, numbers
// right, a rule under the heading.
CORVALEN_API std::vector<std::string> summary_table(const std::vector<FileOutcome>& outcomes,
                                                    const std::vector<std::string>& columns);

// A summary value as table text: whole numbers in digits, reals in plain
// number text, texts as they are.
CORVALEN_API std::string summary_value_text(const SummaryValue& value);

}  // namespace corvalen
