// The colour and font table handed to every tool. Tools read a key with a
// fallback of their own, used when the table lacks the key.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <QFont>

#include "core/export.h"

namespace corvalen {

// A font as family, size in points and style flags: {"Segoe UI", 9, Bold}.
struct CORVALEN_API FontSpec {
  enum Style : unsigned { Normal = 0, Bold = 1, Italic = 2, Underline = 4 };
  std::string family = "Segoe UI";
  int size = 10;
  unsigned style = Normal;

  FontSpec() = default;
  FontSpec(std::string f, int s, unsigned st = Normal) : family(std::move(f)), size(s), style(st) {}
  QFont qfont() const;
  bool operator==(const FontSpec&) const = default;
};

class CORVALEN_API Theme {
 public:
  using Value = std::variant<std::string, FontSpec>;

  Theme() = default;
  Theme(std::initializer_list<std::pair<const std::string, Value>> entries) : entries_(entries) {}

  bool contains(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  // The colour under key ("#1a6fa8"), or fallback when missing or not a colour.
  std::string color(std::string_view key, std::string_view fallback) const;
  // The font under key, or fallback when missing or not a font.
  FontSpec font(std::string_view key, const FontSpec& fallback) const;
  void set(const std::string& key, Value value) { entries_[key] = std::move(value); }

 private:
  std::map<std::string, Value, std::less<>> entries_;
};

}  // namespace corvalen
