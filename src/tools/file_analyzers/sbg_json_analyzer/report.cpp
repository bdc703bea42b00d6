// The configuration report of an SBG INS JSON document.
#include <QChar>
#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <fmt/format.h>

#include "core/number_text.h"
#include "core/report_lines.h"
#include "core/text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"
#include "sbg_json_analyzer/json_text.h"

namespace corvalen::sbg {

// Turns a decoded document into report text section by section, then lists the values that no
// section showed. format_report drives one Report through its section methods: each looks up its
// block, writes a header and rows, and records the addresses of the values it showed in consumed_
// or shown_. other_settings later walks the document against these two sets, so it has to run
// after the sections and on the same unchanged document. ports() hands output() the port keys it
// found, which decide what output() prints. A device or settings member that is present but not an
// object throws ValueError, and no report is returned.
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

// Serves both the port headers, through port_name, and the lever-arm rows, through arm_label,
// where an arm may be named after a port. A key without an entry falls back to the key itself or
// to arm_label's own rewriting.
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

// Read through mode_name, which prints a text without an entry here as its plain value text, so an
// unknown mode still appears in the report.
const LabelTable<4> HEADING_MODES{{
    {"dualAntennaKnownLeverArm", "Dual Antenna \u2013 Known Lever Arm"},
    {"dualAntennaEstimatedLeverArm", "Dual Antenna \u2013 Estimated Lever Arm"},
    {"singleAntenna", "Single Antenna"},
    {"externalHeading", "External Heading"},
}};

namespace {

constexpr const char* kDash = "\u2014";
constexpr const char* kSep = " \u203a ";

// The other settings list at most this many leaves, so that a document of
// countless small values cannot make the report many times its size.
constexpr std::size_t kMostOtherSettings = 10000;

// An integer is big only when it does not fit in 64 bits, so a big one cannot be zero. False
// counts as zero, and -0.0 compares equal to 0.0. Null, texts (even "0") and nested lists do not
// count as zero, and neither does NaN.
bool is_number_zero(const JsonValue& v) {
  if (v.is_integer()) return !v.is_big() && v.as_int() == 0;
  if (v.is_real()) return v.as_real() == 0.0;
  return v.is_boolean() && !v.as_bool();
}

// One static object, so that object_member can return a reference that outlives the call. Its
// address may end up in shown_ when a section is missing; that hides nothing, because it is no
// part of the document.
const JsonValue& empty_object() {
  static const JsonValue empty = JsonValue::object();
  return empty;
}

// An empty parent stands for the top of the document: path_of("", "device") gives "device", and
// path_of("device", "imu") gives "device › imu".
std::string path_of(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : parent + kSep + std::string(key);
}

[[noreturn]] void not_an_object(const std::string& path, const JsonValue& v) {
  throw ValueError(path + " is not an object (found " + v.kind_name() + ")");
}

// The member the report reads into, whatever its content: an empty object
// when missing, and it must be an object when present.
const JsonValue& object_member(const JsonValue& parent, std::string_view key, const std::string& parent_path) {
  // Only a missing member reads as empty. A member present as null throws here, for instance
  // "device is not an object (found null)", whereas section() passes over a null.
  const JsonValue* v = parent.find(key);
  if (v == nullptr) return empty_object();
  if (!v->is_object()) not_an_object(path_of(parent_path, key), *v);
  return *v;
}

// The member of a section shown only when not empty: nullptr when missing
// or empty, and it must be an object otherwise.
const JsonValue* section(const JsonValue& parent, std::string_view key, const std::string& parent_path) {
  const JsonValue* v = parent.find(key);
  // Emptiness is tested before the kind, so null, false, 0 and "" skip the section without an
  // error, while a non-empty text or list throws. Nothing is recorded for a skipped member, so
  // other_settings still lists it.
  if (v == nullptr || v->is_empty()) return nullptr;
  if (!v->is_object()) not_an_object(path_of(parent_path, key), *v);
  return v;
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The ports the document sets up.
struct Ports {
  // Filled by ports() in file order. Each active key is also in mentioned, since ports() records a
  // key there before it judges the port.
  std::vector<std::string> active;     // keys of the ports found active
  std::vector<std::string> mentioned;  // keys of every member of settings › ports
};

// Builds the lines of the report, and records which values of the document
// it showed: what it leaves out is listed at the end.
class Report {
 public:
  std::string text() const { return lines_.text(); }

  void rule(const char* c = "\u2550") { lines_.rule(c); }
  // A section header over its rule of "─".
  void heading(std::string_view text) {
    hdr(text);
    rule("\u2500");
  }
  // The length limit is applied here and in row(), so callers can pass keys straight from the
  // document. Only the label is limited in row(); the value is passed on as given.
  void hdr(std::string_view text) { lines_.hdr(shown_text(text, kLongestLabel)); }
  void row(std::string_view label, std::string_view value) { lines_.row(shown_text(label, kLongestLabel), value); }
  void blank() { lines_.blank(); }

  // ---- What the report showed ----

  // A value shown whole: nothing inside it is listed again.
  void consume(const JsonValue* v) {
    // Values are known by address, not by content, so two equal values in different places stay
    // apart. A null pointer is accepted so that the result of find() can be passed without a test.
    if (v != nullptr) consumed_.insert(v);
  }
  // An object shown by a header or rows of its own: when empty it is not
  // listed again (its members, if any, still are unless shown).
  void show(const JsonValue* v) {
    if (v != nullptr) shown_.insert(v);
  }
  // The value text of a value, now shown.
  std::string text_of(const JsonValue& v) {
    consume(&v);
    return value_text(v);
  }
  // Like text_of, but for vectors: fmt_vec gives the reals in a list a fixed number of decimals.
  // Use one of these two for a row's value, or call consume() yourself, or the value is listed a
  // second time under the other settings.
  std::string vec_of(const JsonValue& v) {
    consume(&v);
    return fmt_vec(v);
  }
  // The member's value text, or the em dash when missing.
  std::string member_text(const JsonValue& obj, std::string_view key) {
    const JsonValue* v = obj.find(key);
    return v == nullptr ? kDash : text_of(*v);
  }

  // ---- The sections ----

  void title(const std::string& filename, const std::vector<std::string>& notes) {
    rule();
    hdr("SBG SYSTEMS INS \u2014 CONFIGURATION REPORT");
    rule();
    row("File:", filename);
    for (const auto& note : notes) row("Note:", note);
    blank();
  }

  void device(const JsonValue& data) {
    // A missing device gives the shared empty object, so the section is still written, with a dash
    // in each row. Marking it as shown keeps an empty device object from being listed again at the
    // end.
    const JsonValue& d = object_member(data, "device", "");
    show(&d);
    heading("DEVICE");
    row("Product Code:", member_text(d, "productCode"));
    row("Serial Number:", member_text(d, "serialNumber"));
    // Exports of the processing software name the device by its id.
    if (d.find("deviceId") != nullptr) row("Device ID:", member_text(d, "deviceId"));
    row("Firmware Version:", member_text(d, "fmwVersion"));
    row("Hardware Revision:", member_text(d, "hwRevision"));
    row("Manufacture Date:", member_text(d, "mnfDate"));
    blank();

    const JsonValue& imu = object_member(d, "imu", "device");
    show(&imu);
    heading("  IMU");
    // Only the first pair names its type; the braced entries after it rely on that one for the
    // element type of the initializer list. Keep a spelled-out pair when editing the list. The
    // IPv4 rows in network() use the same form.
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
    show(&al);
    const JsonValue* fine = al.find("fine");
    row("Alignment \u2013 Fine (\u00b0):", fine ? vec_of(*fine) : "[]");
    std::string rough;
    if (const JsonValue* r = al.find("rough")) {
      // A flag rather than rough.empty() decides on the separator, so a first part that is itself
      // empty still gets one after it.
      bool first = true;
      const auto add = [&](std::string_view part) {
        if (!first) rough += "  ";
        first = false;
        rough += part;
      };
      if (r->is_array()) {
        for (const JsonValue& item : r->items()) {
          // The length is checked before each item is added, so the row can pass the limit by the
          // text of one item. After that an ellipsis and the size note of the whole list stand for
          // the rest.
          if (rough.size() >= kLongestLabel) {
            rough += "  \u2026" + size_note(*r);
            break;
          }
          add(value_text(item));
        }
      } else if (r->is_text()) {
        // A text counts as the list of its characters.
        const std::string_view t = r->as_text();
        // npos means nothing is cut: substr(0, npos) then keeps the whole text and no length note
        // follows. The loop steps by code points, so a character of several bytes stays in one
        // piece; "abc" becomes "a  b  c".
        const std::size_t cut = cut_point(t);
        const std::string_view shown = std::string_view(t).substr(0, cut);
        for (std::size_t pos = 0; pos < shown.size();) {
          const std::size_t from = pos;
          next_code_point(shown, pos);
          add(shown.substr(from, pos - from));
        }
        if (cut != std::string_view::npos) rough += "\u2026" + length_note(t);
      } else if (r->is_object()) {
        for (const auto& m : r->members()) add(shown_text(m.key));
      } else {
        throw ValueError(path_of(path, "rough") + " is not a list (found " + r->kind_name() + ")");
      }
      consume(r);
    }
    row("Alignment \u2013 Rough:", rough);
  }

  // The alignment member of an object, which must be an object.
  void alignment_member(const JsonValue& al, const std::string& path) {
    // An alignment that is present but null throws here. mechanical_setup first goes through
    // section() instead, so an empty alignment there is skipped.
    if (!al.is_object()) not_an_object(path, al);
    alignment_rows(al, path);
  }

  void imu_settings(const JsonValue& s) {
    const JsonValue* imu = section(s, "imu", "settings");
    if (imu == nullptr) return;
    heading("IMU SETTINGS");
    // Lists are printed as vectors, and objects are flattened by one level into "Key / Subkey"
    // rows; anything deeper is printed whole by value_text. An empty object yields no row and is
    // not recorded, so it turns up under the other settings.
    for (const auto& [k, v] : imu->members()) {
      if (k == "alignment") {
        alignment_member(v, path_of("settings \u203a imu", k));
      } else if (v.is_array()) {
        row(fn(k) + ":", vec_of(v));
      } else if (v.is_object()) {
        for (const auto& [sk, sv] : v.members()) row(fn(k) + " / " + fn(sk) + ":", text_of(sv));
      } else {
        row(fn(k) + ":", text_of(v));
      }
    }
    blank();
  }

  // The sensor block of exports of the processing software.
  void sensor(const JsonValue& s) {
    const std::string path = "settings \u203a sensor";
    const JsonValue* se = section(s, "sensor", "settings");
    if (se == nullptr) return;
    heading("SENSOR");
    if (const JsonValue* mp = se->find("motionProfile")) {
      // mode_name is static and records nothing, so the value has to be consumed by the caller;
      // aiding_block and ins_filter do the same.
      consume(mp);
      row("Motion Profile:",
          mode_name(*mp, "motionProfile", path, [](std::string_view k) { return lookup(MOTION_PROFILES, k); }));
    }
    if (const JsonValue* al = se->find("alignment")) alignment_member(*al, path_of(path, "alignment"));
    if (const JsonValue* arm = se->find("leverArm")) row("Lever Arm (m):", vec_of(*arm));
    if (const JsonValue* points = se->find("monitoringPoints")) {
      if (points->is_array() && !points->items().empty()) {
        // Consuming the list covers the points inside it, because leftovers() stops at a consumed
        // value. That is why the rows below can call fmt_vec directly instead of vec_of.
        consume(points);
        blank();
        hdr("  Monitoring Points (m)  [X fwd, Y stbd, Z down]");
        const auto& items = points->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
          row("  Point " + std::to_string(i + 1) + ":", fmt_vec(items[i]));
        }
      } else {
        row("Monitoring Points (m):", vec_of(*points));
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
    const JsonValue& arms = object_member(*m, "leverArms", path);
    bool shown = false;
    for (const auto& [name, value] : arms.members()) {
      // is_nonzero is false for anything that is not a list, so an arm given as a text or number
      // gets no row here and is left to the other settings. So is an all-zero arm when another arm
      // is non-zero, since only the "All zero" branch below consumes such lists.
      if (!is_nonzero(value)) continue;
      // The header waits for the first non-zero arm, so it never stands without a row; the flag
      // also selects the "All zero" row after the loop.
      if (!shown) {
        blank();
        hdr("  Non-Zero Lever Arms (m)  [X fwd, Y stbd, Z down]");
        shown = true;
      }
      row("  " + arm_label(name) + ":", vec_of(value));
    }
    if (!shown) {
      row("Lever Arms:", "All zero");
      // The row stands for every lever arm given as a list.
      show(&arms);
      for (const auto& member : arms.members()) {
        if (member.value.is_array()) consume(&member.value);
      }
    }
    blank();
  }

  // Port names come first; otherwise each "output" in the name becomes "Output " and the rest is
  // copied. For "output1" the match is at 0, pos moves to 6 (the length of "output"), and the
  // remaining "1" gives "Output 1". A name such as "cog" comes back unchanged.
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
    // The path is used only for this error. Numbers, booleans and null pass on to value_text, as
    // does a text the table does not know. The table is a plain function pointer, so callers can
    // pass only lambdas without captures.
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
    consume(mp);
    row("Motion Profile:", mp == nullptr ? kDash
                                         : mode_name(*mp, "motionProfile", "settings \u203a insFilter",
                                                     [](std::string_view k) { return lookup(MOTION_PROFILES, k); }));
    row("Convergence Mode:", member_text(*f, "convergenceMode"));
    row("Use RTK Heave:", member_text(*f, "useRtkHeave"));
    blank();
  }

  // A missing block and a block without a source both count as none. Any other value, even null,
  // counts as a source in use. Because nullptr gives true, aiding() can dereference g2 and dv once
  // this returns false.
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
    // A DVL block whose source is none does not open the section by itself. Blocks passed over
    // here or below are not recorded, so their values appear under the other settings.
    if (g1 == nullptr && g2 == nullptr && source_is_none(dv)) return;
    heading("AIDING SOURCES");
    blank();
    if (g1) aiding_block("GNSS 1", *g1, path_of(path, "gnss1"));
    if (!source_is_none(g2)) aiding_block("GNSS 2", *g2, path_of(path, "gnss2"));
    if (!source_is_none(dv)) aiding_block("DVL", *dv, path_of(path, "dvl"));
  }

  void aiding_block(std::string_view label, const JsonValue& b, const std::string& path) {
    heading("  " + std::string(label));
    const JsonValue* src = b.find("source");
    // The default matches source_is_none, which also reads a missing source as none. GNSS 1 can
    // get here with no source, because aiding() does not test its source.
    row("Source:", src == nullptr ? "none" : text_of(*src));
    row("Model:", member_text(b, "model"));
    row("Sync:", member_text(b, "sync"));
    if (const JsonValue* hm = b.find("headingMode")) {
      consume(hm);
      row("Heading Mode:",
          mode_name(*hm, "headingMode", path, [](std::string_view k) { return lookup(HEADING_MODES, k); }));
    }
    static constexpr std::pair<const char*, const char*> kFlagsBeforeArms[] = {
        {"useDualAntenna", "Use Dual Antenna:"}, {"usePosition", "Use Position:"}, {"antenna", "Antenna:"}};
    for (const auto& [key, lbl] : kFlagsBeforeArms) {
      if (const JsonValue* v = b.find(key)) row(lbl, text_of(*v));
    }
    if (const JsonValue* v = b.find("leverArmPrimary")) row("Lever Arm Primary (m):", vec_of(*v));
    if (const JsonValue* v = b.find("leverArmSecondary")) row("Lever Arm Secondary (m):", vec_of(*v));
    if (const JsonValue* v = b.find("useBottomVel")) row("Use Bottom Velocity:", text_of(*v));
    if (const JsonValue* v = b.find("useWaterVel")) row("Use Water Velocity:", text_of(*v));
    if (const JsonValue* v = b.find("leverArm")) row("Lever Arm (m):", vec_of(*v));
    if (const JsonValue* v = b.find("alignment")) alignment_member(*v, path_of(path, "alignment"));
    blank();
  }

  // The antenna lever arms of the modules of exports of the processing
  // software; a module without them is left to the other settings.
  void modules(const JsonValue& s) {
    const JsonValue* mods = section(s, "modules", "settings");
    if (mods == nullptr) return;
    // Collected before anything is written, so that the heading appears only when there is a lever
    // arm to show. The pointers lead into the document itself. find() returns nullptr on a value
    // that is not an object, so modules and antennas of other kinds drop out without a test.
    std::vector<std::pair<std::string, const JsonValue*>> antennas;
    for (const auto& [key, module] : mods->members()) {
      const JsonValue* antenna = module.find("antenna");
      if (antenna != nullptr && (antenna->find("leverArm1") != nullptr || antenna->find("leverArm2") != nullptr)) {
        antennas.emplace_back(key, antenna);
      }
    }
    if (antennas.empty()) return;
    heading("MODULES");
    for (std::size_t i = 0; i < antennas.size(); ++i) {
      const auto& [key, antenna] = antennas[i];
      if (i > 0) blank();
      hdr("  " + module_name(key));
      if (const JsonValue* v = antenna->find("leverArm1")) row("Antenna 1 Lever Arm (m):", vec_of(*v));
      if (const JsonValue* v = antenna->find("leverArm2")) row("Antenna 2 Lever Arm (m):", vec_of(*v));
    }
    blank();
  }

  // gnss1 → "GNSS 1"; other module keys unchanged.
  static std::string module_name(const std::string& key) {
    // The size test keeps a bare "gnss" unchanged, since all_of is true for an empty range.
    // "gnss12" gives "GNSS 12", and "gnssA" stays as it is.
    if (key.size() > 4 && key.starts_with("gnss") &&
        std::all_of(key.begin() + 4, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return "GNSS " + key.substr(4);
    }
    return key;
  }

  void data_logger(const JsonValue& s) {
    const JsonValue* dl = section(s, "dataLogger", "settings");
    if (dl == nullptr) return;
    heading("DATA LOGGER");
    for (const auto& [k, v] : dl->members()) row(fn(k) + ":", text_of(v));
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
      row("Enabled:", enabled == nullptr ? "False" : text_of(*enabled));
    }
    if (const JsonValue* ntrip = section(*n, "ntrip", path)) {
      blank();
      hdr("  NTRIP");
      // A fixed list of keys. Any other NTRIP member, a password for instance, gets no row here
      // and goes to the other settings, where is_secret replaces its value with "(not shown)".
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

  Ports ports(const JsonValue& s) {
    Ports found;
    const JsonValue* p = section(s, "ports", "settings");
    if (p == nullptr) return found;
    heading("PORTS  (active only)");
    for (const auto& [key, port] : p->members()) {
      // Recorded before the port is judged. If only active ports were recorded, output() would
      // take one that is switched off for a port missing from the file and print its messages.
      found.mentioned.push_back(key);
      if (!port.is_object()) continue;
      const JsonValue* mode = port.find("mode");
      bool is_active = false;
      // Keys starting with "eth" are judged by protocol, and a missing protocol means inactive.
      // The other ports are judged by mode, and a missing mode means active. So comA with only a
      // baudrate is listed, while eth0 without a protocol is not.
      if (key.rfind("eth", 0) == 0) {
        const JsonValue* protocol = port.find("protocol");
        is_active = protocol != nullptr && !protocol->is_text("off");
      } else {
        is_active = mode == nullptr || !mode->is_text("off");
      }
      if (!is_active) continue;
      found.active.push_back(key);
      show(&port);
      hdr(port_name(key));
      // The mode comes first whatever its place in the file, and the loop below skips it so that
      // it is not printed twice. An empty mode gets no row and stays unrecorded, so it is listed
      // at the end.
      if (mode != nullptr && !mode->is_empty()) row("Mode:", text_of(*mode));
      for (const auto& [k, v] : port.members()) {
        if (k != "mode") row(fn(k) + ":", text_of(v));
      }
      blank();
    }
    return found;
  }

  // The output of the active ports, of the data logger, and of ports the
  // document leaves out of settings › ports: a delta export leaves out
  // every default, so such a port is not known to be off.
  void output(const JsonValue& s, const Ports& ports) {
    const std::string path = "settings \u203a output";
    const JsonValue* o = s.find("output");
    if (o == nullptr || o->is_empty()) return;
    const auto unmentioned = [&](const std::string& key) { return !contains(ports.mentioned, key); };
    // Decides whether there is anything to head before the kind is checked. An output member that
    // is not an object therefore throws only when some port is active; otherwise the section is
    // skipped and the value goes to the other settings.
    bool any = !ports.active.empty();
    if (!any && o->is_object()) {
      any = std::any_of(o->members().begin(), o->members().end(),
                        [&](const JsonValue::Member& m) { return unmentioned(m.key); });
    }
    if (!any) return;
    if (!o->is_object()) not_an_object(path, *o);
    heading("OUTPUT  (active messages only)");
    blank();
    for (const auto& [key, port] : o->members()) {
      // Three sorts of key pass: active ports, dataLogger, and ports not mentioned in settings ›
      // ports. dataLogger is kept out of the unknown ones so that its header does not get the
      // "port settings not in file" note.
      const bool unknown = unmentioned(key) && key != "dataLogger";
      if (key != "dataLogger" && !contains(ports.active, key) && !unknown) continue;
      if (!port.is_object()) continue;
      const bool can = key == "can";
      const JsonValue& messages = object_member(port, "messages", path_of(path, key));
      std::vector<const JsonValue::Member*> active;
      for (const auto& m : messages.members()) {
        // A CAN message has to be an object with a trigger that is not off. On the other ports a
        // message is on unless its value is the text "off", so null, numbers and objects count as
        // on.
        const bool on = can ? m.value.is_object() && !source_off(m.value.find("trigger"))
                            : !m.value.is_text("off");
        if (on) active.push_back(&m);
      }
      std::vector<const JsonValue::Member*> extras;
      for (const auto& m : port.members()) {
        // Members set to "off" are neither printed nor recorded, so they are listed under the
        // other settings, as are messages that are off.
        if (m.key != "messages" && !m.value.is_text("off")) extras.push_back(&m);
      }
      // Has to stay ahead of the show() calls: a port without output gets no header, and an empty
      // port object must remain unrecorded to be listed at the end.
      if (active.empty() && extras.empty()) continue;
      show(&port);
      show(&messages);
      hdr(unknown ? port_name(key) + "  (port settings not in file)" : port_name(key));
      for (const JsonValue::Member* m : extras) {
        if (m->key == "nmea" && m->value.is_object()) {
          show(&m->value);
          row("NMEA Talker ID:", member_text(m->value, "talkerId"));
          row("NMEA Mode:", member_text(m->value, "mode"));
        } else if (m->key == "startThreshold") {
          row("Start Threshold:", text_of(m->value));
        } else {
          row(fn(m->key) + ":", text_of(m->value));
        }
      }
      if (can) {
        // Only CAN messages are sorted; the other ports keep file order. Keys compare byte by
        // byte, so "msg10" comes before "msg2". The vector holds pointers, and the document itself
        // is not reordered.
        std::stable_sort(active.begin(), active.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
        for (const JsonValue::Member* m : active) {
          // Only the object is marked as shown, not consumed, so members other than trigger, id
          // and extended still reach the other settings.
          show(&m->value);
          const std::string trigger = member_text(m->value, "trigger");
          const std::string id = member_text(m->value, "id");
          const std::string extended = member_text(m->value, "extended");
          row("  " + m->key + ":", "trigger=" + trigger + "  id=" + id + "  ext=" + extended);
        }
      } else {
        for (const JsonValue::Member* m : active) row("  " + m->key + ":", text_of(m->value));
      }
      blank();
    }
  }

  // A CAN trigger counts as off when missing or the text "off".
  static bool source_off(const JsonValue* trigger) { return trigger == nullptr || trigger->is_text("off"); }

  // Every leaf of the document that no section above showed, by key path
  // in file order. Credentials are named but not shown.
  void other_settings(const JsonValue& data) {
    // The rows are gathered first, so the heading is left out when nothing remains. Leaves past
    // the row limit are only counted: with 10250 leaves left over, 10000 are listed and the last
    // row says that 250 more are not.
    std::vector<std::pair<std::string, std::string>> rows;
    std::size_t more = 0;
    for (const auto& [key, value] : data.members()) leftovers(value, key, shown_text(key), rows, more);
    if (rows.empty()) return;
    heading("OTHER SETTINGS  (not shown above)");
    for (const auto& [path, value] : rows) row(path + ":", value);
    if (more > 0) row("\u2026", "and " + commas(static_cast<std::int64_t>(more)) + " more not listed");
    blank();
  }

 private:
  void leftovers(const JsonValue& v, std::string_view key, const std::string& path,
                 std::vector<std::pair<std::string, std::string>>& rows, std::size_t& more) const {
    // Ends the walk for the whole subtree: whatever lies inside a consumed value was printed with
    // it. shown_ has no such effect and matters only for an empty object.
    if (consumed_.contains(&v)) return;
    if (v.is_object()) {
      // An empty object that no section showed falls through and is listed as a leaf, since it
      // would otherwise vanish from the report. Lists are leaves as well and are never walked
      // into.
      if (v.members().empty()) {
        if (shown_.contains(&v)) return;
      } else {
        for (const auto& m : v.members()) {
          // Past the limits the path stops growing, and past the last row
          // only the count goes on.
          const bool grow = rows.size() < kMostOtherSettings && path.size() <= kLongestLabel;
          // The parent path is measured, not the new one, so a path can pass the limit by one key
          // before it stops growing. Deeper leaves then share their ancestor's path. The raw m.key
          // goes along separately because is_secret has to see the key as it stands in the
          // document.
          leftovers(m.value, m.key, grow ? path_of(path, shown_text(m.key)) : path, rows, more);
        }
        return;
      }
    }
    // Tested for each leaf rather than at the top of the function, so that the walk goes on
    // through objects and the count of unlisted leaves comes out right.
    if (rows.size() >= kMostOtherSettings) {
      ++more;
      return;
    }
    rows.emplace_back(path, is_secret(key) ? "(not shown)" : value_text(v));
  }

  ReportLines lines_{62, 32};
  // Addresses of values inside the document passed to format_report. They match only while that
  // document stays in place and unmodified, so sections must record the document's own values and
  // not copies of them.
  std::unordered_set<const JsonValue*> consumed_;
  std::unordered_set<const JsonValue*> shown_;
};

}  // namespace

// Matches the words anywhere in the key and in any ASCII case, so "ntripPassword" is secret and so
// is "passwordHint". The words in the list must be lower case, because they are compared with the
// lowered key.
bool is_secret(std::string_view key) {
  std::string lower(key);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // the bytes of a non-ASCII key can have as plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* word : {"password", "passwd", "passphrase", "secret"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string fn(std::string_view key) {
  auto label = lookup(FIELD_NAMES, key);
  return std::string(label ? *label : key);
}

// A list of the reals 1.5 and -0.25 reads "[1.5000,  -0.2500]". Items that are not reals keep
// their value text, and a value that is not a list is printed whole. Nothing is recorded here;
// Report::vec_of does that.
std::string fmt_vec(const JsonValue& v) {
  if (!v.is_array()) return value_text(v);
  std::string out = "[";
  bool first = true;
  for (const JsonValue& item : v.items()) {
    if (!first) out += ",  ";
    first = false;
    // Tested before each item, so the text can pass the limit by one item. The early return closes
    // the bracket itself and adds the size note of the whole list.
    if (out.size() >= kLongestLabel) return out + "\u2026]" + size_note(v);
    out += item.is_real() ? fixed(item.as_real(), 4) : value_text(item);
  }
  return out + "]";
}

// An empty list gives false, as does any value that is not a list. One item that is not a number
// or boolean is enough for true, so [0, "0", 0] counts as non-zero. collect_points picks its arms
// with this same test and then fails on items that it cannot read as numbers.
bool is_nonzero(const JsonValue& v) {
  if (!v.is_array()) return false;
  return std::any_of(v.items().begin(), v.items().end(), [](const JsonValue& x) { return !is_number_zero(x); });
}

std::string format_report(const JsonValue& data, const std::string& filename, const std::vector<std::string>& notes) {
  if (!data.is_object()) {
    throw ValueError(std::string("The document is not an object (found ") + data.kind_name() + ")");
  }
  Report r;
  r.title(filename, notes);
  r.device(data);
  // Without settings this is the empty object: the sections below find nothing to print, and the
  // report still holds its title and device part.
  const JsonValue& s = object_member(data, "settings", "");
  r.imu_settings(s);
  r.sensor(s);
  r.mechanical_setup(s);
  r.ins_filter(s);
  r.aiding(s);
  r.modules(s);
  r.data_logger(s);
  r.network(s);
  // ports() runs while the argument is evaluated, before the body of output(), so the PORTS
  // section is written ahead of OUTPUT.
  r.output(s, r.ports(s));
  // Must follow every section: whatever has not been recorded by now is listed as not shown, so a
  // section added after it would have its values printed twice.
  r.other_settings(data);
  r.rule();
  return r.text();
}

}  // namespace corvalen::sbg
