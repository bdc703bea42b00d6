// The lever-arm points of the 3-D view.
#include <cmath>

#include "core/number_text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"

namespace corvalen::sbg {

const LabelTable<13> COLORS{{
    {"imu", "#2196F3"},
    {"cog", "#FF9800"},
    {"gnss1_primary", "#4CAF50"},
    {"gnss1_secondary", "#8BC34A"},
    {"gnss2_primary", "#9C27B0"},
    {"gnss2_secondary", "#CE93D8"},
    {"dvl", "#F44336"},
    {"sensor", "#00BCD4"},
    {"gnss1_antenna1", "#009688"},
    {"gnss1_antenna2", "#80CBC4"},
    {"gnss2_antenna1", "#673AB7"},
    {"gnss2_antenna2", "#B39DDB"},
    {"monitoring", "#795548"},
}};

const LabelTable<13> LABELS{{
    {"imu", "IMU Origin"},
    {"cog", "Centre of Gravity"},
    {"gnss1_primary", "GNSS 1 Primary"},
    {"gnss1_secondary", "GNSS 1 Secondary"},
    {"gnss2_primary", "GNSS 2 Primary"},
    {"gnss2_secondary", "GNSS 2 Secondary"},
    {"dvl", "DVL"},
    {"sensor", "Sensor Lever Arm"},
    {"gnss1_antenna1", "GNSS 1 Antenna 1"},
    {"gnss1_antenna2", "GNSS 1 Antenna 2"},
    {"gnss2_antenna1", "GNSS 2 Antenna 1"},
    {"gnss2_antenna2", "GNSS 2 Antenna 2"},
    {"monitoring", "Monitoring Point"},
}};

namespace {

const char* const kSep = " \u203a ";

// An object on the way to a lever arm, with its key path.
struct Node {
  const JsonValue* value;  // nullptr when missing or empty
  std::string path;
};

// Missing or empty members read as empty objects.
Node step(const Node& parent, std::string_view key) {
  Node n{nullptr, parent.path.empty() ? std::string(key) : parent.path + kSep + std::string(key)};
  if (parent.value == nullptr) return n;
  const JsonValue* v = parent.value->find(key);
  if (v == nullptr || v->is_empty()) return n;
  if (!v->is_object()) throw ValueError(n.path + " is not an object (found " + v->kind_name() + ")");
  n.value = v;
  return n;
}

// True when the block's member is the text; when_missing when the block or member is missing.
bool member_is(const JsonValue* block, std::string_view key, std::string_view text, bool when_missing) {
  const JsonValue* v = block == nullptr ? nullptr : block->find(key);
  return v == nullptr ? when_missing : v->is_text(text);
}

std::string count_text(std::size_t n) { return n == 1 ? "1 value" : std::to_string(n) + " values"; }

// The values of a qualifying lever arm as reals; fails with its key path
// when it cannot be drawn.
std::vector<double> coordinates(const JsonValue& arm, const std::string& path) {
  const auto& items = arm.items();
  if (items.size() < 3) throw ValueError(path + " has " + count_text(items.size()) + "; 3 are needed");
  std::vector<double> out;
  out.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const JsonValue& v = items[i];
    const std::string where = path + ": element " + std::to_string(i + 1);
    std::optional<double> d;
    if (v.is_real()) {
      d = v.as_real();
    } else if (v.is_integer()) {
      d = v.is_big() ? parse_number(v.big_digits()) : std::optional<double>(static_cast<double>(v.as_int()));
    } else if (v.is_boolean()) {
      d = v.as_bool() ? 1.0 : 0.0;
    } else if (v.is_text()) {
      d = parse_number(v.as_text());
      if (!d) throw ValueError(where + " is not a number (found text '" + std::string(v.as_text()) + "')");
    } else {
      throw ValueError(where + " is not a number (found " + v.kind_name() + ")");
    }
    if (!std::isfinite(*d)) throw ValueError(where + " is not a finite number (found " + value_text(v) + ")");
    out.push_back(*d);
  }
  return out;
}

}  // namespace

PointMap collect_points(const JsonValue& data) {
  PointMap points{{"imu", {0.0, 0.0, 0.0}}};
  if (!data.is_object()) return points;

  auto add = [&](const std::string& key, const Node& block, const char* member) {
    if (block.value == nullptr) return;
    const JsonValue* arm = block.value->find(member);
    if (arm == nullptr || !is_nonzero(*arm)) return;
    points.emplace_back(key, coordinates(*arm, block.path + kSep + member));
  };

  const Node s = step({&data, ""}, "settings");
  add("cog", step(step(s, "mechanicalSetup"), "leverArms"), "cog");

  const Node a = step(s, "aiding");
  const Node g1 = step(a, "gnss1");
  const Node g2 = step(a, "gnss2");
  const Node dv = step(a, "dvl");
  // GNSS 1 arms are drawn whatever its source; GNSS 2 and DVL only when in use.
  add("gnss1_primary", g1, "leverArmPrimary");
  add("gnss1_secondary", g1, "leverArmSecondary");
  if (!member_is(g2.value, "source", "none", true)) {
    add("gnss2_primary", g2, "leverArmPrimary");
    if (!member_is(g2.value, "headingMode", "singleAntenna", true)) add("gnss2_secondary", g2, "leverArmSecondary");
  }
  if (!member_is(dv.value, "source", "none", true)) add("dvl", dv, "leverArm");

  // Exports of the processing software: the sensor, the GNSS antennas and
  // the monitoring points.
  const Node sensor = step(s, "sensor");
  add("sensor", sensor, "leverArm");
  const Node modules = step(s, "modules");
  for (const std::string gnss : {"gnss1", "gnss2"}) {
    // As in the report, a module or antenna of another kind is no module with antennas.
    const JsonValue* module = modules.value == nullptr ? nullptr : modules.value->find(gnss);
    const JsonValue* antenna = module == nullptr ? nullptr : module->find("antenna");
    if (antenna == nullptr || !antenna->is_object()) continue;
    const Node node{antenna, modules.path + kSep + gnss + kSep + "antenna"};
    add(gnss + "_antenna1", node, "leverArm1");
    add(gnss + "_antenna2", node, "leverArm2");
  }
  const JsonValue* monitoring = sensor.value == nullptr ? nullptr : sensor.value->find("monitoringPoints");
  if (monitoring != nullptr && monitoring->is_array()) {
    const auto& items = monitoring->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!is_nonzero(items[i])) continue;
      const std::string n = std::to_string(i + 1);
      points.emplace_back("monitoring" + n, coordinates(items[i], sensor.path + kSep + "monitoringPoints" + kSep +
                                                                      "point " + n));
    }
  }
  return points;
}

}  // namespace corvalen::sbg
