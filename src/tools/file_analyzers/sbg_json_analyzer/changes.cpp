/*
 * Flattens each decoded document into a list of settings, then writes a text section that sets
 * every other file's list against the first file that could be read. settings_of walks one
 * document depth first and stores for each setting both the text that is compared and the text
 * that is shown. changes_between only reads those stored lists, matching settings by key path, so
 * it needs no decoded document. Its lookup tables point into the lists, which must stay alive and
 * unmodified until it returns.
 */
#include "sbg_json_analyzer/changes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"
#include "sbg_json_analyzer.h"

namespace corvalen::sbg {
namespace {

constexpr const char* kSep = " \u203a ";
constexpr std::size_t kRuleLength = 62;  // as the report's rules

// The unit a key's label gives in its closing brackets: "m" of "Lever Arm Primary (m)".
std::string unit_of(std::string_view key) {
  const auto label = lookup(FIELD_NAMES, key);
  if (!label || label->empty() || label->back() != ')') return {};
  const auto open = label->rfind('(');
  if (open == std::string_view::npos) return {};
  // For "Lever Arm Primary (m)", 21 bytes with the bracket at 18, this takes 21 - 18 - 2 = 1 byte
  // from 19: "m".
  return std::string(label->substr(open + 1, label->size() - open - 2));
}

// Integers beyond 64 bits are held as digits, so they are ruled out before number_of calls as_int.
bool is_number(const JsonValue& v) { return (v.is_integer() && !v.is_big()) || v.is_real(); }
double number_of(const JsonValue& v) { return v.is_real() ? v.as_real() : static_cast<double>(v.as_int()); }

// Elements past the third are allowed but not part of the position; they still count in the
// compared text.
std::optional<std::array<double, 3>> lever_arm(std::string_view key, std::string_view parent, const JsonValue& v) {
  if (!key.starts_with("leverArm") && parent != "leverArms") return std::nullopt;
  if (!v.is_array() || v.items().size() < 3) return std::nullopt;
  std::array<double, 3> xyz{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!is_number(v.items()[i])) return std::nullopt;
    xyz[i] = number_of(v.items()[i]);
  }
  return xyz;
}

struct Walker {
  Settings& out;

  // Recurses into objects only: an array is one setting, compared whole. The decoder's limit of
  // 1,000 levels bounds the recursion for parsed files.
  void walk(const JsonValue& v, std::string_view key, std::string_view parent, const std::string& path) {
    if (v.is_object() && (!v.members().empty() || path.empty())) {  // an empty document has no settings
      for (const auto& m : v.members()) {
        // A key past the longest path is cut at a character's start.
        std::size_t cut = std::min(m.key.size(), kLongestPath);
        while (cut < m.key.size() && cut > 0 && (static_cast<unsigned char>(m.key[cut]) & 0xC0) == 0x80) --cut;
        const std::string name = cut < m.key.size() ? m.key.substr(0, cut) + "\u2026" : m.key;
        // The length is tested before a name is added, so a path can end past kLongestPath, by at
        // most one separator and one cut name.
        walk(m.value, m.key, key, path.empty() ? name : path.size() > kLongestPath ? path : path + kSep + name);
      }
      return;
    }
    // Settings past the limit are still counted, as the report must say that the comparison is
    // partial.
    if (out.settings.size() >= kMostSettings) {
      ++out.left_out;
      return;
    }
    Setting s;
    s.path = path;
    s.secret = is_secret(key);
    s.kind = v.kind_name();
    // A long text compares whole, by a digest beside the cut value text.
    const bool long_text = v.is_text() && v.as_text().size() > 4096;
    s.value = value_text(v);
    // value_text cuts a text after 4,096 characters, so two long texts that differ only later
    // would look equal without the digest. The hash is only compared within one run and never
    // shown.
    if (long_text) s.value += "#" + std::to_string(std::hash<std::string_view>{}(v.as_text()));
    s.unit = unit_of(key);
    s.lever_arm = lever_arm(key, parent, v);
    if (s.lever_arm && s.unit.empty()) s.unit = "m";
    // The secret test comes first, so that no other form of the value can reach the report.
    s.shown = s.secret ? "(not shown)" : s.lever_arm ? fmt_vec(v) : long_text ? value_text(v) : s.value;
    out.settings.push_back(std::move(s));
  }
};

std::string with_unit(const std::string& text, const std::string& unit) { return unit.empty() ? text : text + " " + unit; }

}  // namespace

Settings settings_of(const JsonValue& data, std::string name) {
  Settings out;
  out.name = std::move(name);
  Walker{out}.walk(data, "", "", "");
  return out;
}

std::vector<std::string> changes_between(const std::vector<const Settings*>& files) {
  std::vector<std::string> lines;
  lines.push_back(repeat("\u2550", kRuleLength));
  lines.emplace_back("  CHANGES BETWEEN FILES");
  lines.push_back(repeat("\u2550", kRuleLength));
  // Unread files before the reference are not lost: the loop below still lists them as not
  // compared.
  std::size_t first_at = 0;
  while (first_at < files.size() && !files[first_at]->read) ++first_at;
  if (first_at == files.size()) {
    lines.emplace_back("  No file could be read: nothing to compare.");
    lines.push_back(repeat("\u2550", kRuleLength));
    return lines;
  }
  const Settings* first = files[first_at];
  lines.push_back("  Each file against the first, " + first->name + ".");
  if (first->left_out > 0) {
    lines.push_back("  Only the first " + commas(static_cast<std::int64_t>(kMostSettings)) + " settings of " +
                    first->name + " are compared.");
  }
  std::unordered_map<std::string_view, const Setting*> reference;
  // Deep settings can share a path; emplace keeps the first of them.
  for (const Setting& s : first->settings) reference.emplace(s.path, &s);

  for (std::size_t i = 0; i < files.size(); ++i) {
    const Settings* f = files[i];
    if (i == first_at) continue;
    lines.emplace_back();
    if (!f->read) {
      lines.push_back("  " + f->name + "  not compared: the file could not be read");
      continue;
    }
    std::vector<std::string> changed, added, removed;
    std::unordered_map<std::string_view, const Setting*> mine;
    for (const Setting& s : f->settings) {
      mine.emplace(s.path, &s);
      const auto r = reference.find(s.path);
      if (r == reference.end()) {
        added.push_back("    added    " + s.path + "  = " + with_unit(s.shown, s.unit));
        continue;
      }
      const Setting& old = *r->second;
      const bool same_text = old.value == s.value;
      // The kind is compared too, since the number 10 and the text "10" have the same value text.
      if (same_text && std::string_view(old.kind) == s.kind) continue;
      if (s.secret || old.secret) {
        changed.push_back("    " + s.path + "  changed (not shown)");
      } else if (old.lever_arm && s.lever_arm) {
        const auto& a = *old.lever_arm;
        const auto& b = *s.lever_arm;
        // Straight-line distance between the two positions: from (0, 0, 0) to (0.3, 0.4, 0) is the
        // root of 0.09 + 0.16, so 0.5. It can be 0 when only the notation changed, as from 1 to
        // 1.0.
        const double moved = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                       (b[2] - a[2]) * (b[2] - a[2]));
        changed.push_back("    " + s.path + "  " + old.shown + " \u2192 " + with_unit(s.shown, s.unit) +
                          "  (moved " + fixed(moved, 3) + " " + s.unit + ")");
      } else if (same_text) {
        // The shown texts are equal here, so the kinds are written out to make the difference
        // visible.
        changed.push_back("    " + s.path + "  " + old.shown + " (" + old.kind + ") \u2192 " + s.shown + " (" + s.kind + ")");
      } else {
        changed.push_back("    " + s.path + "  " + old.shown + " \u2192 " + with_unit(s.shown, s.unit));
      }
    }
    for (const Setting& s : first->settings) {
      if (!mine.contains(s.path)) removed.push_back("    removed  " + s.path + "  (was " + with_unit(s.shown, s.unit) + ")");
    }
    const std::size_t count = changed.size() + added.size() + removed.size();
    // A file with settings left out is not called identical, because those were never compared.
    if (count == 0 && f->left_out == 0) {
      lines.push_back("  " + f->name + "  identical to " + first->name);
      continue;
    }
    lines.push_back("  " + f->name + "  (" + std::to_string(count) + (count == 1 ? " change)" : " changes)"));
    lines.push_back(repeat("\u2500", kRuleLength));
    for (auto* list : {&changed, &added, &removed}) {
      for (auto& l : *list) lines.push_back(std::move(l));
    }
    if (f->left_out > 0) {
      lines.push_back("    Only the first " + commas(static_cast<std::int64_t>(kMostSettings)) + " settings are compared.");
    }
  }
  lines.push_back(repeat("\u2550", kRuleLength));
  return lines;
}

}  // namespace corvalen::sbg
