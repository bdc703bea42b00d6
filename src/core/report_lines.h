// The lines of an analyzer's report as they are built: rules, headers,
// label–value rows, blank and plain lines, joined by join_lines at the end.
// Labels are padded by characters (ljust), so "°" or "—" keep columns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen {

class ReportLines {
 public:
  // rule_width: characters of a rule; label_width: the rows' label column.
  ReportLines(std::size_t rule_width, std::size_t label_width) : rule_width_(rule_width), label_width_(label_width) {}

  void rule(const char* ch = "\u2550") { lines_.push_back(repeat(ch, rule_width_)); }
  // "  text"
  void hdr(std::string_view text) {
    std::string& line = lines_.emplace_back("  ");
    line += text;
  }
  // A header over its rule of "─".
  void section(std::string_view title) {
    hdr(title);
    rule("\u2500");
  }
  // "    label<padding> value"; the label column is label_width wide unless
  // width says otherwise.
  void row(std::string_view label, std::string_view value) { row(label, value, label_width_); }
  void row(std::string_view label, std::string_view value, std::size_t width) {
    std::string& line = lines_.emplace_back();
    line.reserve(5 + std::max(width, label.size()) + value.size());
    line += "    ";
    line += ljust(label, width);
    line += ' ';
    line += value;
  }
  void blank() { lines_.emplace_back(); }
  void line(std::string text) { lines_.push_back(std::move(text)); }

  std::string text() const { return join_lines(lines_); }

 private:
  std::size_t rule_width_;
  std::size_t label_width_;
  std::vector<std::string> lines_;
};

}  // namespace corvalen
