/*
 * Turns the outcomes of analysed files into one table and writes it as CSV, TSV, JSON or aligned
 * text. The caller passes the column list, which summary_columns can build, and each writer asks
 * value_of for one cell per outcome and column, so a figure that a file lacks leaves an empty cell
 * and does not shift its row. All forms but JSON take their cell text from summary_value_text. The
 * two path functions stand apart: they convert between the text of a file field and a list of
 * paths.
 */
#include "core/file_outcome.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen {

// The first cell of that name wins. The pointer leads into summary, so it is valid only until that
// vector changes.
const SummaryValue* FileOutcome::cell(std::string_view column) const {
  for (const auto& c : summary) {
    if (c.column == column) return &c.value;
  }
  return nullptr;
}

std::vector<std::string> split_paths(std::string_view field) {
  const std::string_view text = trim(field);
  std::vector<std::string> paths;
  if (text.empty()) return paths;
  // Without a leading quote the text is one path, blanks inside it included.
  if (text.front() != '"') return {std::string(text)};
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      // A quote that is never closed makes the whole text one path and drops those already
      // collected: "a" "b comes back as it stands.
      if (close == std::string_view::npos) return {std::string(text)};  // not a list after all
      paths.emplace_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else {
      return {std::string(text)};
    }
  }
  // An empty pair of quotes names no file, so a field of just "" gives an empty list.
  paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
  return paths;
}

std::string join_paths(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return paths.front();
  std::string out;
  for (const auto& p : paths) out += (out.empty() ? "\"" : " \"") + p + "\"";
  return out;
}

std::vector<std::string> summary_columns(const std::vector<FileOutcome>& outcomes,
                                         const std::vector<std::string>& fixed) {
  std::vector<std::string> columns = fixed;
  for (const auto& o : outcomes) {
    for (const auto& c : o.summary) {
      if (std::find(columns.begin(), columns.end(), c.column) == columns.end()) columns.push_back(c.column);
    }
  }
  columns.emplace_back("error");
  return columns;
}

std::string summary_value_text(const SummaryValue& value) {
  // std::visit picks the overload by the type held; a type added to SummaryValue needs its own
  // here.
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return plain(v); }
    std::string operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visit{}, value);
}

namespace {

SummaryValue value_of(const FileOutcome& o, const std::string& column) {
  // The column "error" is answered from the error field, before any summary cell is looked up.
  if (column == "error") return o.error ? SummaryValue(*o.error) : SummaryValue();
  if (const SummaryValue* v = o.cell(column)) return *v;
  return {};
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    // A quote inside is doubled: say "hi" becomes "say ""hi""".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string tsv_field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

std::string json_rows(const std::vector<FileOutcome>& outcomes, const std::vector<std::string>& columns) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartArray();
  for (const auto& o : outcomes) {
    w.StartObject();
    for (const auto& column : columns) {
      w.Key(column.c_str(), static_cast<rapidjson::SizeType>(column.size()));
      const SummaryValue v = value_of(o, column);
      if (const auto* i = std::get_if<std::int64_t>(&v)) {
        w.Int64(*i);
      } else if (const auto* d = std::get_if<double>(&v)) {
        // JSON has no form for infinity or nan, and the writer by default refuses them and writes
        // nothing, which would leave the key without a value.
        if (std::isfinite(*d)) {
          w.Double(*d);
        } else {
          w.Null();
        }
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string text = sanitize_utf8(*s);
        w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
      } else {
        w.Null();
      }
    }
    w.EndObject();
  }
  w.EndArray();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace

std::string summary_text(const std::vector<FileOutcome>& outcomes, const std::vector<std::string>& columns,
                         SummaryFormat format) {
  if (format == SummaryFormat::Json) return json_rows(outcomes, columns);
  const bool csv = format == SummaryFormat::Csv;
  const char* sep = csv ? "," : "\t";
  const char* end = csv ? "\r\n" : "\n";
  auto field = [csv](const std::string& text) { return csv ? csv_field(text) : tsv_field(text); };
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) out += (i > 0 ? sep : "") + field(columns[i]);
  out += end;
  for (const auto& o : outcomes) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      out += (i > 0 ? sep : "") + field(summary_value_text(value_of(o, columns[i])));
    }
    out += end;
  }
  return out;
}

std::vector<std::string> summary_table(const std::vector<FileOutcome>& outcomes,
                                       const std::vector<std::string>& columns) {
  std::vector<std::vector<std::string>> cells;
  // A column counts as numeric until a text turns up in it, so one with empty cells alone is
  // aligned right, heading included.
  std::vector<bool> numeric(columns.size(), true);
  std::vector<std::size_t> width(columns.size(), 0);
  for (std::size_t c = 0; c < columns.size(); ++c) width[c] = text_width(columns[c]);
  for (const auto& o : outcomes) {
    auto& row = cells.emplace_back();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const SummaryValue v = value_of(o, columns[c]);
      std::string text = summary_value_text(v);
      for (char& ch : text) {
        if (ch == '\n' || ch == '\t' || ch == '\r') ch = ' ';
      }
      if (std::holds_alternative<std::string>(v)) numeric[c] = false;
      width[c] = std::max(width[c], text_width(text));
      row.push_back(std::move(text));
    }
  }
  auto line_of = [&](const std::vector<std::string>& row) {
    std::string line;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      line += (c > 0 ? "  " : "") + (numeric[c] ? rjust(row[c], width[c]) : ljust(row[c], width[c]));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  };
  // line_of may run only once all rows are in, because it reads the final widths and alignments.
  std::vector<std::string> lines{line_of(columns)};
  std::size_t total = 0;
  // Widths 5, 3 and 8 give 16 plus two gaps of 2, so the rule is 20 long.
  for (std::size_t c = 0; c < columns.size(); ++c) total += width[c] + (c > 0 ? 2 : 0);
  lines.push_back(repeat("\u2500", total));
  for (const auto& row : cells) lines.push_back(line_of(row));
  return lines;
}

}  // namespace corvalen
