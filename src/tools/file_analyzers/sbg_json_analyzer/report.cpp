// The configuration report of an SBG INS JSON document.
#include <QChar>
#include <algorithm>
#include <fmt/format.h>

#include "core/number_text.h"
#include "core/text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"

namespace corvalen::sbg {

const LabelTable<68> FIELD_NAMES{{
    {"productCode", "Product Code"},
    {"serialNumber", "Serial Number"},
    {"fmwVersion", "Firmware Version"},
    {"id", "IMU ID"},
    {"hwRevision", "Hardware Revision"},
    {"mnfDate", "Manufacture Date"},
    {"productType", "Product Type"},
    {"model", "Model"},
    {"serial", "Serial Number"},
    {"hwCode", "Hardware Code"},
    {"swVersion", "Software Version"},
    {"outputRate", "Output Rate"},
    {"ipv4Address", "IPv4 Address"},
    {"alignment", "Alignment"},
    {"fine", "Fine Angles (\u00b0)"},
    {"rough", "Rough Orientation"},
    {"customRefPoint", "Custom Reference Point"},
    {"refPoint", "Reference Point"},
    {"leverArms", "Lever Arms"},
    {"cog", "Centre of Gravity"},
    {"output1", "Output Point 1"},
    {"output2", "Output Point 2"},
    {"output3", "Output Point 3"},
    {"motionProfile", "Motion Profile"},
    {"convergenceMode", "Convergence Mode"},
    {"useRtkHeave", "Use RTK Heave"},
    {"source", "Source"},
    {"sync", "Sync"},
    {"headingMode", "Heading Mode"},
    {"useDualAntenna", "Use Dual Antenna"},
    {"usePosition", "Use Position"},
    {"leverArmPrimary", "Lever Arm Primary (m)"},
    {"udpInPort", "UDP In Port"},
    {"udpIp", "UDP IP"},
    {"leverArmSecondary", "Lever Arm Secondary (m)"},
    {"antenna", "Antenna Model"},
    {"useBottomVel", "Use Bottom Velocity"},
    {"useWaterVel", "Use Water Velocity"},
    {"leverArm", "Lever Arm Reference"},
    {"mode", "Mode"},
    {"sessionName", "Session Name"},
    {"sessionNameLocked", "Session Name Locked"},
    {"ip", "IP Address"},
    {"netmask", "Netmask"},
    {"gateway", "Gateway"},
    {"dns1", "DNS 1"},
    {"dns2", "DNS 2"},
    {"ipGnss", "GNSS IP Address"},
    {"enabled", "Enabled"},
    {"hostname", "Hostname"},
    {"mountPoint", "Mount Point"},
    {"port", "Port"},
    {"username", "Username"},
    {"authEnabled", "Auth Enabled"},
    {"encryptionEnabled", "Encryption Enabled"},
    {"domainNumber", "Domain Number"},
    {"priority1", "Priority 1"},
    {"priority2", "Priority 2"},
    {"timeScale", "Time Scale"},
    {"transport", "Transport"},
    {"baudrate", "Baud Rate"},
    {"parity", "Parity"},
    {"protocol", "Protocol"},
    {"tcpClientHost", "TCP Client Host"},
    {"tcpClientPort", "TCP Client Port"},
    {"tcpServerPort", "TCP Server Port"},
    {"udpOutPort", "UDP Out Port"},
    {"messages", "Messages"},
}};

const LabelTable<12> PORT_NAMES{{
    {"comA", "COM A"},
    {"comB", "COM B"},
    {"comC", "COM C"},
    {"comD", "COM D"},
    {"comE", "COM E"},
    {"eth0", "Ethernet 0"},
    {"eth1", "Ethernet 1"},
    {"eth2", "Ethernet 2"},
    {"eth3", "Ethernet 3"},
    {"eth4", "Ethernet 4"},
    {"can", "CAN Bus"},
    {"dataLogger", "Data Logger"},
}};

const LabelTable<7> MOTION_PROFILES{{
    {"marineSurface", "Marine Surface"},
    {"marineSubsea", "Marine Subsea"},
    {"airborne", "Airborne"},
    {"ground", "Ground"},
    {"uav", "UAV"},
    {"hydro", "Hydrographic"},
    {"indoor", "Indoor"},
}};

const LabelTable<4> HEADING_MODES{{
    {"dualAntennaKnownLeverArm", "Dual Antenna \u2013 Known Lever Arm"},
    {"dualAntennaEstimatedLeverArm", "Dual Antenna \u2013 Estimated Lever Arm"},
    {"singleAntenna", "Single Antenna"},
    {"externalHeading", "External Heading"},
}};

namespace {

constexpr const char* kDash = "\u2014";
constexpr const char* kSep = " \u203a ";

// Printable as Python's str.isprintable sees it: no controls, format,
// surrogate, private-use or unassigned characters, no separators but the blank.
bool printable(char32_t cp) {
  if (cp == U' ') return true;
  switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
  }
}

// A text in nested form: in single quotes (double quotes when it holds a
// single quote and no double quote), backslash, the quote and characters
// that cannot be shown escaped.
void append_quoted(std::string& out, std::string_view s) {
  const bool single = s.find('\'') != std::string_view::npos;
  const bool dbl = s.find('"') != std::string_view::npos;
  const char quote = single && !dbl ? '"' : '\'';
  out += quote;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t from = pos;
    const char32_t cp = next_code_point(s, pos);
    if (cp == static_cast<char32_t>(quote) || cp == U'\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp == U'\t') {
      out += "\\t";
    } else if (!printable(cp)) {
      const auto code = static_cast<unsigned>(cp);
      out += code < 0x100 ? fmt::format("\\x{:02x}", code)
                          : code < 0x10000 ? fmt::format("\\u{:04x}", code) : fmt::format("\\U{:08x}", code);
    } else {
      out.append(s.substr(from, pos - from));
    }
  }
  out += quote;
}

void append_value(std::string& out, const JsonValue& v, bool nested) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: out += "None"; return;
    case JsonValue::Kind::Boolean: out += v.as_bool() ? "True" : "False"; return;
    case JsonValue::Kind::Integer: out += v.is_big() ? v.big_digits() : std::to_string(v.as_int()); return;
    case JsonValue::Kind::Real: out += plain(v.as_real()); return;
    case JsonValue::Kind::Text:
      if (nested) {
        append_quoted(out, v.as_text());
      } else {
        out += v.as_text();
      }
      return;
    case JsonValue::Kind::Array: {
      out += '[';
      bool first = true;
      for (const JsonValue& item : v.items()) {
        if (!first) out += ", ";
        first = false;
        append_value(out, item, true);
      }
      out += ']';
      return;
    }
    case JsonValue::Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& m : v.members()) {
        if (!first) out += ", ";
        first = false;
        append_quoted(out, m.key);
        out += ": ";
        append_value(out, m.value, true);
      }
      out += '}';
      return;
    }
  }
}

bool is_number_zero(const JsonValue& v) {
  if (v.is_integer()) return !v.is_big() && v.as_int() == 0;
  if (v.is_real()) return v.as_real() == 0.0;
  return v.is_boolean() && !v.as_bool();
}

const JsonValue& empty_object() {
  static const JsonValue empty = JsonValue::object();
  return empty;
}

std::string path_of(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : parent + kSep + std::string(key);
}

[[noreturn]] void not_an_object(const std::string& path, const JsonValue& v) {
  throw ValueError(path + " is not an object (found " + v.kind_name() + ")");
}

// The member the report reads into, whatever its content: an empty object
// when missing, and it must be an object when present.
const JsonValue& object_member(const JsonValue& parent, std::string_view key, const std::string& parent_path) {
  const JsonValue* v = parent.find(key);
  if (v == nullptr) return empty_object();
  if (!v->is_object()) not_an_object(path_of(parent_path, key), *v);
  return *v;
}

// The member of a section shown only when not empty: nullptr when missing
// or empty, and it must be an object otherwise.
const JsonValue* section(const JsonValue& parent, std::string_view key, const std::string& parent_path) {
  const JsonValue* v = parent.find(key);
  if (v == nullptr || v->is_empty()) return nullptr;
  if (!v->is_object()) not_an_object(path_of(parent_path, key), *v);
  return v;
}

// Builds the lines of the report.
class Report {
 public:
  std::string text() const {
    std::size_t size = lines_.size();
    for (const auto& l : lines_) size += l.size();
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i) out += '\n';
      out += lines_[i];
    }
    return out;
  }

  void rule(const char* c = "\u2550") { lines_.push_back(repeat(c, 62)); }
  // A section header over its rule of "─".
  void heading(std::string_view text) {
    hdr(text);
    rule("\u2500");
  }
  void hdr(std::string_view text) { lines_.push_back("  " + std::string(text)); }
  void row(std::string_view label, std::string_view value) {
    std::string& line = lines_.emplace_back();
    line.reserve(37 + label.size() + value.size());
    line += "    ";
    line += ljust(label, 32);
    line += ' ';
    line += value;
  }
  void blank() { lines_.emplace_back(); }

  // The member's value text, or the em dash when missing.
  static std::string member_text(const JsonValue& obj, std::string_view key) {
    const JsonValue* v = obj.find(key);
    return v == nullptr ? kDash : value_text(*v);
  }

  void title(const std::string& filename) {
    rule();
    hdr("SBG SYSTEMS INS \u2014 CONFIGURATION REPORT");
    rule();
    row("File:", filename);
    blank();
  }

  void device(const JsonValue& data) {
    const JsonValue& d = object_member(data, "device", "");
    heading("DEVICE");
    for (const auto& [key, label] : {std::pair{"productCode", "Product Code:"}, {"serialNumber", "Serial Number:"},
                                     {"fmwVersion", "Firmware Version:"}, {"hwRevision", "Hardware Revision:"},
                                     {"mnfDate", "Manufacture Date:"}}) {
      row(label, member_text(d, key));
    }
    blank();

    const JsonValue& imu = object_member(d, "imu", "device");
    heading("  IMU");
    for (const auto& [key, label] : {std::pair{"productCode", "Product Code:"}, {"serialNumber", "Serial Number:"},
                                     {"fmwVersion", "Firmware Version:"}, {"id", "IMU ID:"}}) {
      row(label, member_text(imu, key));
    }
    blank();

    if (const JsonValue* g = section(d, "gnss", "device")) {
      heading("GNSS RECEIVER");
      row("Model:", member_text(*g, "model"));
      row("Serial Number:", member_text(*g, "serial"));
      row("Hardware Code:", member_text(*g, "hwCode"));
      row("Software Version:", member_text(*g, "swVersion"));
      row("Output Rate:", member_text(*g, "outputRate") + " Hz");
      row("IPv4 Address:", member_text(*g, "ipv4Address"));
      blank();
    }
  }

  // "Alignment – Fine (°):" and "Alignment – Rough:" of an alignment object.
  void alignment_rows(const JsonValue& al, const std::string& path) {
    const JsonValue* fine = al.find("fine");
    row("Alignment \u2013 Fine (\u00b0):", fine ? fmt_vec(*fine) : "[]");
    std::string rough;
    if (const JsonValue* r = al.find("rough")) {
      std::vector<std::string> parts;
      if (r->is_array()) {
        for (const JsonValue& item : r->items()) parts.push_back(value_text(item));
      } else if (r->is_text()) {
        // A text counts as the list of its characters.
        const std::string& t = r->as_text();
        for (std::size_t pos = 0; pos < t.size();) {
          const std::size_t from = pos;
          next_code_point(t, pos);
          parts.push_back(t.substr(from, pos - from));
        }
      } else if (r->is_object()) {
        for (const auto& m : r->members()) parts.push_back(m.key);
      } else {
        throw ValueError(path_of(path, "rough") + " is not a list (found " + r->kind_name() + ")");
      }
      for (std::size_t i = 0; i < parts.size(); ++i) rough += (i ? "  " : "") + parts[i];
    }
    row("Alignment \u2013 Rough:", rough);
  }

  // The alignment member of an object, which must be an object.
  void alignment_member(const JsonValue& al, const std::string& path) {
    if (!al.is_object()) not_an_object(path, al);
    alignment_rows(al, path);
  }

  void imu_settings(const JsonValue& s) {
    const JsonValue* imu = section(s, "imu", "settings");
    if (imu == nullptr) return;
    heading("IMU SETTINGS");
    for (const auto& [k, v] : imu->members()) {
      if (k == "alignment") {
        alignment_member(v, path_of("settings \u203a imu", k));
      } else if (v.is_array()) {
        row(fn(k) + ":", fmt_vec(v));
      } else if (v.is_object()) {
        for (const auto& [sk, sv] : v.members()) row(fn(k) + " / " + fn(sk) + ":", value_text(sv));
      } else {
        row(fn(k) + ":", value_text(v));
      }
    }
    blank();
  }

  void mechanical_setup(const JsonValue& s) {
    const std::string path = "settings \u203a mechanicalSetup";
    const JsonValue* m = section(s, "mechanicalSetup", "settings");
    if (m == nullptr) return;
    heading("MECHANICAL SETUP");
    if (const JsonValue* al = section(*m, "alignment", path)) alignment_rows(*al, path_of(path, "alignment"));
    bool shown = false;
    for (const auto& [name, value] : object_member(*m, "leverArms", path).members()) {
      if (!is_nonzero(value)) continue;
      if (!shown) {
        blank();
        hdr("  Non-Zero Lever Arms (m)  [X fwd, Y stbd, Z down]");
        shown = true;
      }
      row("  " + arm_label(name) + ":", fmt_vec(value));
    }
    if (!shown) row("Lever Arms:", "All zero");
    blank();
  }

  static std::string arm_label(const std::string& name) {
    if (auto port = lookup(PORT_NAMES, name)) return std::string(*port);
    std::string out;
    for (std::size_t pos = 0;;) {
      const std::size_t at = name.find("output", pos);
      if (at == std::string::npos) {
        out += name.substr(pos);
        return out;
      }
      out += name.substr(pos, at - pos) + "Output ";
      pos = at + 6;
    }
  }

  // The table name of a mode value, or its value text; lists and objects
  // are no mode at all.
  static std::string mode_name(const JsonValue& v, std::string_view name, const std::string& path,
                               std::optional<std::string_view> (*table)(std::string_view)) {
    if (v.is_array() || v.is_object()) {
      throw ValueError(path_of(path, name) + " is not a single value (found " + v.kind_name() + ")");
    }
    if (v.is_text()) {
      if (auto label = table(v.as_text())) return std::string(*label);
    }
    return value_text(v);
  }

  void ins_filter(const JsonValue& s) {
    const JsonValue* f = section(s, "insFilter", "settings");
    if (f == nullptr) return;
    heading("INS FILTER");
    const JsonValue* mp = f->find("motionProfile");
    row("Motion Profile:", mp == nullptr ? kDash
                                         : mode_name(*mp, "motionProfile", "settings \u203a insFilter",
                                                     [](std::string_view k) { return lookup(MOTION_PROFILES, k); }));
    row("Convergence Mode:", member_text(*f, "convergenceMode"));
    row("Use RTK Heave:", member_text(*f, "useRtkHeave"));
    blank();
  }

  static std::string source_of(const JsonValue& b) {
    const JsonValue* src = b.find("source");
    return src == nullptr ? "none" : value_text(*src);
  }
  static bool source_is_none(const JsonValue* b) {
    if (b == nullptr) return true;
    const JsonValue* src = b->find("source");
    return src == nullptr || src->is_text("none");
  }

  void aiding(const JsonValue& s) {
    const std::string path = "settings \u203a aiding";
    const JsonValue& a = object_member(s, "aiding", "settings");
    const JsonValue* g1 = section(a, "gnss1", path);
    const JsonValue* g2 = section(a, "gnss2", path);
    const JsonValue* dv = section(a, "dvl", path);
    if (g1 == nullptr && g2 == nullptr && source_is_none(dv)) return;
    heading("AIDING SOURCES");
    blank();
    if (g1) aiding_block("GNSS 1", *g1, path_of(path, "gnss1"));
    if (!source_is_none(g2)) aiding_block("GNSS 2", *g2, path_of(path, "gnss2"));
    if (!source_is_none(dv)) aiding_block("DVL", *dv, path_of(path, "dvl"));
  }

  void aiding_block(std::string_view label, const JsonValue& b, const std::string& path) {
    heading("  " + std::string(label));
    row("Source:", source_of(b));
    row("Model:", member_text(b, "model"));
    row("Sync:", member_text(b, "sync"));
    if (const JsonValue* hm = b.find("headingMode")) {
      row("Heading Mode:",
          mode_name(*hm, "headingMode", path, [](std::string_view k) { return lookup(HEADING_MODES, k); }));
    }
    static constexpr std::pair<const char*, const char*> kFlagsBeforeArms[] = {
        {"useDualAntenna", "Use Dual Antenna:"}, {"usePosition", "Use Position:"}, {"antenna", "Antenna:"}};
    for (const auto& [key, lbl] : kFlagsBeforeArms) {
      if (const JsonValue* v = b.find(key)) row(lbl, value_text(*v));
    }
    if (const JsonValue* v = b.find("leverArmPrimary")) row("Lever Arm Primary (m):", fmt_vec(*v));
    if (const JsonValue* v = b.find("leverArmSecondary")) row("Lever Arm Secondary (m):", fmt_vec(*v));
    if (const JsonValue* v = b.find("useBottomVel")) row("Use Bottom Velocity:", value_text(*v));
    if (const JsonValue* v = b.find("useWaterVel")) row("Use Water Velocity:", value_text(*v));
    if (const JsonValue* v = b.find("leverArm")) row("Lever Arm (m):", fmt_vec(*v));
    if (const JsonValue* v = b.find("alignment")) alignment_member(*v, path_of(path, "alignment"));
    blank();
  }

  void data_logger(const JsonValue& s) {
    const JsonValue* dl = section(s, "dataLogger", "settings");
    if (dl == nullptr) return;
    heading("DATA LOGGER");
    for (const auto& [k, v] : dl->members()) row(fn(k) + ":", value_text(v));
    blank();
  }

  void network(const JsonValue& s) {
    const std::string path = "settings \u203a network";
    const JsonValue* n = section(s, "network", "settings");
    if (n == nullptr) return;
    heading("NETWORK");
    if (const JsonValue* ip = section(*n, "ipv4", path)) {
      hdr("  IPv4");
      for (const auto& [key, label] : {std::pair{"mode", "Mode:"}, {"ip", "IP Address:"}, {"netmask", "Netmask:"},
                                       {"gateway", "Gateway:"}, {"dns1", "DNS 1:"}, {"dns2", "DNS 2:"},
                                       {"ipGnss", "GNSS IP:"}}) {
        row(label, member_text(*ip, key));
      }
    }
    if (const JsonValue* ntp = section(*n, "ntp", path)) {
      blank();
      hdr("  NTP");
      const JsonValue* enabled = ntp->find("enabled");
      row("Enabled:", enabled == nullptr ? "False" : value_text(*enabled));
    }
    if (const JsonValue* ntrip = section(*n, "ntrip", path)) {
      blank();
      hdr("  NTRIP");
      for (const char* k : {"hostname", "mountPoint", "port", "username", "authEnabled", "encryptionEnabled"}) {
        row(fn(k) + ":", member_text(*ntrip, k));
      }
    }
    if (const JsonValue* ptp = section(*n, "ptp", path)) {
      blank();
      hdr("  PTP");
      for (const char* k : {"enabled", "mode", "domainNumber", "priority1", "priority2", "timeScale", "transport"}) {
        row(fn(k) + ":", member_text(*ptp, k));
      }
    }
    blank();
  }

  static std::string port_name(const std::string& key) {
    auto name = lookup(PORT_NAMES, key);
    return name ? std::string(*name) : key;
  }

  // Returns the keys of the active ports.
  std::vector<std::string> ports(const JsonValue& s) {
    std::vector<std::string> active;
    const JsonValue* p = section(s, "ports", "settings");
    if (p == nullptr) return active;
    heading("PORTS  (active only)");
    for (const auto& [key, port] : p->members()) {
      if (!port.is_object()) continue;
      const JsonValue* mode = port.find("mode");
      bool is_active = false;
      if (key.rfind("eth", 0) == 0) {
        const JsonValue* protocol = port.find("protocol");
        is_active = protocol != nullptr && !protocol->is_text("off");
      } else {
        is_active = mode == nullptr || !mode->is_text("off");
      }
      if (!is_active) continue;
      active.push_back(key);
      hdr(port_name(key));
      if (mode != nullptr && !mode->is_empty()) row("Mode:", value_text(*mode));
      for (const auto& [k, v] : port.members()) {
        if (k != "mode") row(fn(k) + ":", value_text(v));
      }
      blank();
    }
    return active;
  }

  void output(const JsonValue& s, const std::vector<std::string>& active) {
    const std::string path = "settings \u203a output";
    const JsonValue* o = s.find("output");
    if (o == nullptr || o->is_empty() || active.empty()) return;
    if (!o->is_object()) not_an_object(path, *o);
    heading("OUTPUT  (active messages only)");
    blank();
    for (const auto& [key, port] : o->members()) {
      if (key != "dataLogger" && std::find(active.begin(), active.end(), key) == active.end()) continue;
      if (!port.is_object()) continue;
      const bool can = key == "can";
      std::vector<const JsonValue::Member*> messages;
      for (const auto& m : object_member(port, "messages", path_of(path, key)).members()) {
        const bool on = can ? m.value.is_object() && !source_off(m.value.find("trigger"))
                            : !m.value.is_text("off");
        if (on) messages.push_back(&m);
      }
      std::vector<const JsonValue::Member*> extras;
      for (const auto& m : port.members()) {
        if (m.key != "messages" && !m.value.is_text("off")) extras.push_back(&m);
      }
      if (messages.empty() && extras.empty()) continue;
      hdr(port_name(key));
      for (const JsonValue::Member* m : extras) {
        if (m->key == "nmea" && m->value.is_object()) {
          row("NMEA Talker ID:", member_text(m->value, "talkerId"));
          row("NMEA Mode:", member_text(m->value, "mode"));
        } else if (m->key == "startThreshold") {
          row("Start Threshold:", value_text(m->value));
        } else {
          row(fn(m->key) + ":", value_text(m->value));
        }
      }
      if (can) {
        std::stable_sort(messages.begin(), messages.end(),
                         [](const auto* a, const auto* b) { return a->key < b->key; });
        for (const JsonValue::Member* m : messages) {
          row("  " + m->key + ":", "trigger=" + member_text(m->value, "trigger") + "  id=" +
                                       member_text(m->value, "id") + "  ext=" + member_text(m->value, "extended"));
        }
      } else {
        for (const JsonValue::Member* m : messages) row("  " + m->key + ":", value_text(m->value));
      }
      blank();
    }
  }

  // A CAN trigger counts as off when missing or the text "off".
  static bool source_off(const JsonValue* trigger) { return trigger == nullptr || trigger->is_text("off"); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

std::string value_text(const JsonValue& v) {
  std::string out;
  append_value(out, v, false);
  return out;
}

std::string fn(std::string_view key) {
  auto label = lookup(FIELD_NAMES, key);
  return std::string(label ? *label : key);
}

std::string fmt_vec(const JsonValue& v) {
  if (!v.is_array()) return value_text(v);
  std::string out = "[";
  bool first = true;
  for (const JsonValue& item : v.items()) {
    if (!first) out += ",  ";
    first = false;
    out += item.is_real() ? fixed(item.as_real(), 4) : value_text(item);
  }
  return out + "]";
}

bool is_nonzero(const JsonValue& v) {
  if (!v.is_array()) return false;
  return std::any_of(v.items().begin(), v.items().end(), [](const JsonValue& x) { return !is_number_zero(x); });
}

std::string format_report(const JsonValue& data, const std::string& filename) {
  if (!data.is_object()) {
    throw ValueError(std::string("The document is not an object (found ") + data.kind_name() + ")");
  }
  Report r;
  r.title(filename);
  r.device(data);
  const JsonValue& s = object_member(data, "settings", "");
  r.imu_settings(s);
  r.mechanical_setup(s);
  r.ins_filter(s);
  r.aiding(s);
  r.data_logger(s);
  r.network(s);
  r.output(s, r.ports(s));
  r.rule();
  return r.text();
}

}  // namespace corvalen::sbg
