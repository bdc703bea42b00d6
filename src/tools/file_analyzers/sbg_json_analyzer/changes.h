// What changed between INS configuration files: every setting of each file
// against the first file's, by key path. Widget-free: a file's settings are
// taken on the worker thread that read it, the comparison once all are read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sbg_json_analyzer/json_value.h"

namespace corvalen::sbg {

// One setting: a value that is not an object (or an empty object).
struct Setting {
  std::string path;   // key path, "settings › aiding › gnss1 › leverArmPrimary"
  std::string value;  // as the report writes it; compared, and never shown when secret
  std::string shown;  // as the section writes it: "(not shown)" for a secret, lever arms as the report's vectors
  std::string unit;   // from the key's label ("m" of "Lever Arm Primary (m)"), else empty
  const char* kind = "null";  // JsonValue::kind_name: 10 and "10" differ
  bool secret = false;
  std::optional<std::array<double, 3>> lever_arm;  // a lever arm of three numbers
};

struct Settings {
  std::string name;  // the file's base name
  bool read = true;  // false: the file could not be read, only its name is known
  std::vector<Setting> settings;
  std::size_t left_out = 0;  // settings past kMostSettings, not compared
};

// The most settings kept of one file (real configurations hold a few
// hundred), and the longest key path: deeper keys share their parent's path.
inline constexpr std::size_t kMostSettings = 20000;
inline constexpr std::size_t kLongestPath = 1024;

// Every setting of a decoded document, in file order.
Settings settings_of(const JsonValue& data, std::string name);

// The section "CHANGES BETWEEN FILES": each file after the first (the first
// one read) against it.
std::vector<std::string> changes_between(const std::vector<const Settings*>& files);

}  // namespace corvalen::sbg
