/*
 * Turns a font description into a QFont and looks up theme values by type, so a key holding the
 * other type gives the fallback.
 */
#include "core/theme.h"

namespace corvalen {

QFont FontSpec::qfont() const {
  QFont f(QString::fromStdString(family));
  f.setPointSize(size);
  // Each style flag is its own bit, so Bold | Italic (3) sets both.
  f.setBold((style & Bold) != 0);
  f.setItalic((style & Italic) != 0);
  f.setUnderline((style & Underline) != 0);
  return f;
}

std::string Theme::color(std::string_view key, std::string_view fallback) const {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  }
  return std::string(fallback);
}

FontSpec Theme::font(std::string_view key, const FontSpec& fallback) const {
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (const auto* f = std::get_if<FontSpec>(&it->second)) return *f;
  }
  return fallback;
}

}  // namespace corvalen
