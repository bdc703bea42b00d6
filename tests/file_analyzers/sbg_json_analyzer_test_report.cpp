// The SBG configuration report: value text, the helpers, every section and
// its conditions, and the key-path messages for documents it cannot walk.
#include <gtest/gtest.h>

#include <set>

#include "core/number_text.h"
#include "core/text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"
#include "support/test_support.h"

namespace corvalen::sbg {
namespace {

using corvalen::testing::data_path;
using corvalen::testing::join_lines;
using corvalen::testing::read_file;
using corvalen::testing::split_lines;

// Checks the configuration report as text, from single values up to whole documents. Most tests
// decode a small JSON text with report_of, then cut out one section with block or the leftover
// settings with other_rows and compare these with lines built by row. Settings that no section
// prints have to turn up in the closing list, so many tests check both places. Documents whose
// structure cannot be walked go through failure, which returns the message of the ValueError.
std::string report_of(std::string_view json) { return format_report(parse_json(json), "t.json"); }

// The lines of the report from the line equal to `first` up to the next
// blank line (excluded).
std::vector<std::string> block(const std::string& report, const std::string& first) {
  const auto lines = split_lines(report);
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    // Whole lines are compared, leading spaces included, so "    IMU" does not match "  IMU
    // SETTINGS". The flag is set before it is tested, which keeps the heading itself in the
    // result. A heading that never occurs gives an empty list, and sections that contain blank
    // lines have to be cut out differently.
    if (l == first) in = true;
    if (!in) continue;
    if (l.empty()) break;
    out.push_back(l);
  }
  return out;
}

// Builds the expected form of a row: four spaces, the label padded to 32 characters and one space,
// so a value after a short label begins at index 37.
std::string row(std::string_view label, std::string_view value) {
  return "    " + ljust(label, 32) + " " + std::string(value);
}

const std::string kRule = repeat("\u2500", 62);
const std::string kTitleRule = repeat("\u2550", 62);

const std::string kOther = "  OTHER SETTINGS  (not shown above)";

// The rows of the section of other settings; empty when it is not there.
std::vector<std::string> other_rows(const std::string& report) {
  const auto lines = block(report, kOther);
  // The heading and its rule take the first two lines; the size test keeps the step past them
  // within the list when the section is absent.
  if (lines.size() < 2) return {};
  return {lines.begin() + 2, lines.end()};
}

// Runs the whole report because the faults checked here lie in the structure: the JSON itself is
// well formed, and the walk through it throws.
std::string failure(std::string_view json) {
  return corvalen::testing::message_of<ValueError>([&] { report_of(json); });
}

// ---- Value text and the helpers ----

TEST(SbgValueText, PlainAndNestedForms) {
  struct Case {
    std::string json;
    std::string text;
  };
  // A text standing alone is printed bare, while texts inside lists and objects are quoted and
  // escaped. The reals sit on both sides of the switch to exponent form: 0.0001 and
  // 123456789012345.6 are written out, 1e-05 and 1.5e+16 are not. Whole reals keep their ".0",
  // which separates 2.0 from the integer 2.
  const std::vector<Case> cases{
      {R"("it's")", "it's"},
      {"true", "True"},
      {"false", "False"},
      {"null", "None"},
      {"-42", "-42"},
      {"2.0", "2.0"},
      {"1e-05", "1e-05"},
      {"0.0001", "0.0001"},
      {"15000000000000000.0", "1.5e+16"},
      {"123456789012345.6", "123456789012345.6"},
      {"NaN", "nan"},
      {"-Infinity", "-inf"},
      {R"({"a": 1, "b": [1, "x"], "c": true})", "{'a': 1, 'b': [1, 'x'], 'c': True}"},
      {R"([null, false, 0.5, {}, []])", "[None, False, 0.5, {}, []]"},
      // Quotes: double quotes when the text holds a single quote and no double quote.
      {R"(["it's", "say \"hi\"", "both ' and \""])", R"(["it's", 'say "hi"', 'both \' and "'])"},
      {R"(["back\\slash", "line\nfeed\ttab\r", "bell\u0007", "\u00e9\u00b0\u2014"])",
       R"(['back\\slash', 'line\nfeed\ttab\r', 'bell\x07', 'é°—'])"},
      {R"(["\u0085", "\u2028", "\ufeff", "\ud83d\ude00", "\u00a0"])", R"(['\x85', '\u2028', '\ufeff', '😀', '\xa0'])"},
      {R"({"k'ey": "v"})", R"({"k'ey": 'v'})"},
  };
  for (const auto& c : cases) EXPECT_EQ(value_text(parse_json(c.json)), c.text) << c.json;
}

TEST(SbgHelpers, FmtVec) {
  // Reals get four decimals while integers stay as written, so the two remain distinguishable in a
  // row. Elements are separated by a comma and two spaces, unlike the single space of value_text.
  EXPECT_EQ(fmt_vec(parse_json("[0.125, -1.5, 2]")), "[0.1250,  -1.5000,  2]");
  EXPECT_EQ(fmt_vec(parse_json("[0.0, 0.1, 0]")), "[0.0000,  0.1000,  0]");
  EXPECT_EQ(fmt_vec(parse_json("[0.30000001192092896, -0.0, 1e20]")),
            "[0.3000,  -0.0000,  100000000000000000000.0000]");
  // Texts in the list lose their quotes here, but a list within the list falls back to its value
  // text: [1.5], not [1.5000]. A value that is no list at all is printed by the same fallback.
  EXPECT_EQ(fmt_vec(parse_json(R"(["a", null, true, [1.5], NaN])")), "[a,  None,  True,  [1.5],  nan]");
  EXPECT_EQ(fmt_vec(parse_json("[]")), "[]");
  EXPECT_EQ(fmt_vec(parse_json(R"({"x": 1.5})")), "{'x': 1.5}");
  EXPECT_EQ(fmt_vec(parse_json("2.5")), "2.5");
}

TEST(SbgHelpers, IsNonzero) {
  // Only a list can be non-zero; a bare 1.5 or an object gives false. Within a list, false and
  // both signs of 0.0 count as zero. Everything else counts as non-zero, even the text "0", null,
  // NaN and the nested list [0].
  const std::vector<std::pair<std::string, bool>> cases{
      {"[0, 0, 0]", false},       {"[0.0, -0.0, 0]", false}, {"[false, 0, 0.0]", false},
      {"[]", false},              {"[0.0, 0.1, 0]", true},   {"[true, 0, 0]", true},
      {R"(["0", 0, 0])", true},   {"[null]", true},          {"[NaN]", true},
      {"[[0]]", true},            {"[0, 99999999999999999999999]", true},
      {"1.5", false},             {R"("1 2 3")", false},     {R"({"x": 1})", false},
      {"null", false},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(is_nonzero(parse_json(json)), expected) << json;
}

TEST(SbgHelpers, Tables) {
  EXPECT_EQ(FIELD_NAMES.size(), 68u);
  // A repeated key in the table would compile without complaint and leave one label unused. The
  // set drops repeats, so its size falls below 68 in that case.
  std::set<std::string_view> keys;
  for (const auto& [k, label] : FIELD_NAMES) keys.insert(k);
  EXPECT_EQ(keys.size(), 68u) << "repeated key in FIELD_NAMES";
  EXPECT_EQ(fn("fine"), "Fine Angles (\u00b0)");
  EXPECT_EQ(fn("leverArm"), "Lever Arm Reference");
  EXPECT_EQ(fn("udpOutPort"), "UDP Out Port");
  EXPECT_EQ(fn("messages"), "Messages");
  // A key without a label is returned as it is, which is how unfamiliar settings still get a
  // readable row.
  EXPECT_EQ(fn("noSuchKey"), "noSuchKey");
  EXPECT_EQ(*lookup(PORT_NAMES, "dataLogger"), "Data Logger");
  EXPECT_EQ(*lookup(MOTION_PROFILES, "hydro"), "Hydrographic");
  EXPECT_EQ(*lookup(HEADING_MODES, "dualAntennaEstimatedLeverArm"), "Dual Antenna \u2013 Estimated Lever Arm");
}

// ---- The whole report ----

TEST(SbgReport, FullConfigurationDocument) {
  const std::string json = read_file(data_path("file_analyzers/sbg/full_config.json"));
  std::string expected = read_file(data_path("file_analyzers/sbg/full_config.report.txt"));
  // This has to come before pop_back, which is undefined on an empty string; the assertion ends
  // the test if the expected text could not be read.
  ASSERT_FALSE(expected.empty());
  expected.pop_back();  // the file ends with a line feed, the report does not
  EXPECT_EQ(format_report(parse_json(json), "full_config.json"), expected);
}

TEST(SbgReport, EmptyDocumentGivesTwentyOneLines) {
  const std::string dash = "\u2014";
  // The device and IMU sections appear even for an empty document, with a dash for each missing
  // member. The count is 5 lines up to the first blank, 7 for the device, a blank, 6 for the IMU,
  // a blank and the closing rule: 21.
  const std::vector<std::string> expected{
      kTitleRule,
      "  SBG SYSTEMS INS \u2014 CONFIGURATION REPORT",
      kTitleRule,
      row("File:", "t.json"),
      "",
      "  DEVICE",
      kRule,
      row("Product Code:", dash),
      row("Serial Number:", dash),
      row("Firmware Version:", dash),
      row("Hardware Revision:", dash),
      row("Manufacture Date:", dash),
      "",
      "    IMU",
      kRule,
      row("Product Code:", dash),
      row("Serial Number:", dash),
      row("Firmware Version:", dash),
      row("IMU ID:", dash),
      "",
      kTitleRule,
  };
  ASSERT_EQ(expected.size(), 21u);
  EXPECT_EQ(report_of("{}"), join_lines(expected));
  // The value starts in column 38.
  EXPECT_EQ(row("File:", "x").find('x'), 37u);
}

TEST(SbgReport, LabelsArePaddedByCharacters) {
  const std::string r = report_of(R"({"settings": {"dataLogger": {"Tiefe\u00b0\u2014": 1, "sessionName": "S\u00fcd"}}})");
  // The label with its colon is 8 characters but more bytes, since the degree sign and the dash
  // take several in UTF-8. The 24 spaces are written out by hand, 32 - 8, so this row does not
  // lean on the padding that row() itself uses.
  EXPECT_EQ(block(r, "  DATA LOGGER"),
            (std::vector<std::string>{"  DATA LOGGER", kRule, "    Tiefe\u00b0\u2014:" + std::string(24, ' ') + " 1",
                                      row("Session Name:", "S\u00fcd")}));
}

TEST(SbgReport, DeviceRows) {
  const std::string r = report_of(R"({"device": {"productCode": null, "serialNumber": "000123", "imu": {"id": 7}}})");
  // Index 2 is the first row after heading and rule. A member given as null reads None and a
  // missing one reads a dash, so the two cases stay distinct. The serial number is a text and
  // keeps its leading zeros.
  EXPECT_EQ(block(r, "  DEVICE")[2], row("Product Code:", "None"));
  EXPECT_EQ(block(r, "  DEVICE")[3], row("Serial Number:", "000123"));
  EXPECT_EQ(block(r, "  DEVICE")[4], row("Firmware Version:", "\u2014"));
  EXPECT_EQ(block(r, "    IMU")[5], row("IMU ID:", "7"));
}

TEST(SbgReport, GnssReceiverSection) {
  // Present but empty: no section, and listed with the other settings.
  for (const auto& [json, value] : {std::pair{R"({"device": {"gnss": {}}})", "{}"}, {R"({"device": {"gnss": null}})", "None"}}) {
    // An empty object and null are both passed over without a fault, whereas a non-empty value of
    // the wrong type, such as 5, is rejected (see the table of malformed members).
    const std::string r = report_of(json);
    EXPECT_EQ(r.find("GNSS RECEIVER"), std::string::npos) << json;
    EXPECT_EQ(other_rows(r), std::vector<std::string>{row("device \u203a gnss:", value)}) << json;
  }
  const std::string r = report_of(R"({"device": {"gnss": {"model": "AsteRx"}}})");
  // One member is enough to bring in the whole section. The unit is added to the output rate even
  // when the value is missing, which gives "— Hz".
  EXPECT_EQ(block(r, "  GNSS RECEIVER"),
            (std::vector<std::string>{"  GNSS RECEIVER", kRule, row("Model:", "AsteRx"), row("Serial Number:", "\u2014"),
                                      row("Hardware Code:", "\u2014"), row("Software Version:", "\u2014"),
                                      row("Output Rate:", "\u2014 Hz"), row("IPv4 Address:", "\u2014")}));
}

TEST(SbgReport, ImuSettingsRows) {
  const std::string r = report_of(R"({"settings": {"imu": {
      "alignment": {"rough": "fwd"},
      "gyroBias": [0.001, 2],
      "filter": {"accel": 100, "leverArm": [1, 2, 3]},
      "mode": "auto"}}})");
  // The rough alignment is read as a sequence, so the text "fwd" falls apart into its letters. The
  // filter object is unfolded by one level into "filter / accel" rows. A list directly under imu
  // is printed by fmt_vec, with two spaces, while one inside the filter keeps the single spaces of
  // value_text.
  EXPECT_EQ(block(r, "  IMU SETTINGS"),
            (std::vector<std::string>{"  IMU SETTINGS", kRule, row("Alignment \u2013 Fine (\u00b0):", "[]"),
                                      row("Alignment \u2013 Rough:", "f  w  d"),
                                      row("gyroBias:", "[0.0010,  2]"), row("filter / accel:", "100"),
                                      row("filter / Lever Arm Reference:", "[1, 2, 3]"), row("Mode:", "auto")}));
  const std::string keys = report_of(R"({"settings": {"imu": {"alignment": {"rough": {"x": 1, "y": 2}, "fine": 5}}}})");
  EXPECT_EQ(block(keys, "  IMU SETTINGS")[2], row("Alignment \u2013 Fine (\u00b0):", "5"));
  // Given an object, the rough orientation lists its member names and drops the values. Left out
  // altogether, it becomes an empty row, where a missing fine alignment shows "[]".
  EXPECT_EQ(block(keys, "  IMU SETTINGS")[3], row("Alignment \u2013 Rough:", "x  y"));
  const std::string none = report_of(R"({"settings": {"imu": {"alignment": {}}}})");
  EXPECT_EQ(block(none, "  IMU SETTINGS")[3], row("Alignment \u2013 Rough:", ""));
}

TEST(SbgReport, NonZeroLeverArms) {
  const std::string r = report_of(R"({"settings": {"mechanicalSetup": {"leverArms": {
      "cog": [0, 0, 0], "output1": [0.0, 0.0, 0.0], "output2": [0.0, 0.1, 0],
      "eth0": [1, 0, 0], "myoutputoutput3": [0, 0, 2], "asObject": {"x": 1}, "asNumber": 5,
      "custom": [1.5, -2.25, 0.0]}}}})");
  // block() is no use here: this section has a blank line right after its rule and would be cut
  // off there. The slice of nine lines is taken instead, up to and including the blank that ends
  // the list.
  const auto lines = split_lines(r);
  const auto at = std::find(lines.begin(), lines.end(), "  MECHANICAL SETUP");
  ASSERT_NE(at, lines.end());
  // Labels are made by replacing parts of the key, wherever they occur: "output" becomes "Output "
  // and "eth" becomes "Ethernet ". That is why myoutputoutput3 turns into "myOutput Output 3". The
  // zero arms cog and output1 are left out, and so are the object and the plain number, which are
  // not vectors.
  EXPECT_EQ(std::vector<std::string>(at, at + 9),
            (std::vector<std::string>{"  MECHANICAL SETUP", kRule, "",
                                      "    Non-Zero Lever Arms (m)  [X fwd, Y stbd, Z down]",
                                      row("  Output 2:", "[0.0000,  0.1000,  0]"),
                                      row("  Ethernet 0:", "[1,  0,  0]"),
                                      row("  myOutput Output 3:", "[0,  0,  2]"),
                                      row("  custom:", "[1.5000,  -2.2500,  0.0000]"), ""}));

  // An arm given as an object does not count as non-zero, so the section still says "All zero".
  // refPoint gets no row in the section either.
  const std::string zero = report_of(R"({"settings": {"mechanicalSetup": {"refPoint": "imu",
      "leverArms": {"cog": [0.0, 0.0, 0.0], "o": {"x": 1}}}}})");
  EXPECT_EQ(block(zero, "  MECHANICAL SETUP"),
            (std::vector<std::string>{"  MECHANICAL SETUP", kRule, row("Lever Arms:", "All zero")}));
  // Here there is no leverArms member at all, and the row still reads "All zero". An alignment
  // brings both of its rows, the rough one empty when only the fine angles are given.
  const std::string aligned = report_of(R"({"settings": {"mechanicalSetup": {"alignment": {"fine": [1.0, 2.0, 3.0]}}}})");
  EXPECT_EQ(block(aligned, "  MECHANICAL SETUP"),
            (std::vector<std::string>{"  MECHANICAL SETUP", kRule,
                                      row("Alignment \u2013 Fine (\u00b0):", "[1.0000,  2.0000,  3.0000]"),
                                      row("Alignment \u2013 Rough:", ""), row("Lever Arms:", "All zero")}));
}

TEST(SbgReport, InsFilter) {
  const std::string r = report_of(R"({"settings": {"insFilter": {"motionProfile": "uav", "useRtkHeave": false}}})");
  EXPECT_EQ(block(r, "  INS FILTER"),
            (std::vector<std::string>{"  INS FILTER", kRule, row("Motion Profile:", "UAV"),
                                      row("Convergence Mode:", "\u2014"), row("Use RTK Heave:", "False")}));
  // A profile missing from the table is shown as written, whether it is an unfamiliar name or a
  // number. Only lists and objects are refused, as the malformed documents below show.
  EXPECT_EQ(block(report_of(R"({"settings": {"insFilter": {"motionProfile": "rover"}}})"), "  INS FILTER")[2],
            row("Motion Profile:", "rover"));
  EXPECT_EQ(block(report_of(R"({"settings": {"insFilter": {"motionProfile": 3}}})"), "  INS FILTER")[2],
            row("Motion Profile:", "3"));
  EXPECT_EQ(block(report_of(R"({"settings": {"insFilter": {"useRtkHeave": true}}})"), "  INS FILTER")[2],
            row("Motion Profile:", "\u2014"));
}

TEST(SbgReport, AidingSources) {
  // GNSS 2 present but unused, GNSS 1 missing: the header alone.
  const std::string header_only = report_of(R"({"settings": {"aiding": {"gnss2": {"source": "none"}}}})");
  // The section is taken up to the end of the report, since a blank line directly follows its
  // rule. An unused GNSS 2 leaves the header standing with no block below it, and its source then
  // appears among the other settings.
  const auto lines = split_lines(header_only);
  const auto at = std::find(lines.begin(), lines.end(), "  AIDING SOURCES");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"  AIDING SOURCES", kRule, "", kOther, kRule,
                                      row("settings \u203a aiding \u203a gnss2 \u203a source:", "none"), "",
                                      kTitleRule}));

  // A DVL that is not in use gives no block; its settings are listed with the others.
  const std::string unused = report_of(R"({"settings": {"aiding": {"dvl": {"source": "none", "leverArm": [1, 2, 3]}}}})");
  // Unlike the unused GNSS 2 above, an unused DVL does not even bring the section header. Its
  // lever arm is listed by value_text, with single spaces and no unit.
  EXPECT_EQ(unused.find("AIDING SOURCES"), std::string::npos);
  EXPECT_EQ(other_rows(unused), (std::vector<std::string>{row("settings \u203a aiding \u203a dvl \u203a source:", "none"),
                                                          row("settings \u203a aiding \u203a dvl \u203a leverArm:", "[1, 2, 3]")}));

  // GNSS 1 is listed whatever its source; members in the block's own order.
  const std::string r = report_of(R"({"settings": {"aiding": {
      "gnss1": {"source": "none", "alignment": {"fine": [0, 0, 1.5]}, "leverArm": [0.5, 0, 0],
                "useWaterVel": true, "useBottomVel": true, "leverArmSecondary": [1.0, 2.0, 3.0],
                "leverArmPrimary": 5, "antenna": "AT1675", "usePosition": false, "useDualAntenna": true,
                "headingMode": "externalHeading", "sync": null, "model": "ublox"},
      "gnss2": {"source": "comB", "headingMode": "fancy"},
      "dvl": {"source": "comC"}}}})");
  // The source is "none" and the block is printed nevertheless. A lever arm that is a plain 5
  // passes through fmt_vec unchanged, and the fine angles alone also bring an empty row for the
  // rough ones.
  EXPECT_EQ(block(r, "    GNSS 1"),
            (std::vector<std::string>{"    GNSS 1", kRule, row("Source:", "none"), row("Model:", "ublox"),
                                      row("Sync:", "None"), row("Heading Mode:", "External Heading"),
                                      row("Use Dual Antenna:", "True"), row("Use Position:", "False"),
                                      row("Antenna:", "AT1675"), row("Lever Arm Primary (m):", "5"),
                                      row("Lever Arm Secondary (m):", "[1.0000,  2.0000,  3.0000]"),
                                      row("Use Bottom Velocity:", "True"), row("Use Water Velocity:", "True"),
                                      row("Lever Arm (m):", "[0.5000,  0,  0]"),
                                      row("Alignment \u2013 Fine (\u00b0):", "[0,  0,  1.5000]"),
                                      row("Alignment \u2013 Rough:", "")}));
  // Model and Sync keep their rows with a dash when missing, whereas antenna, lever arms and the
  // "Use" rows appear only if the document has them. An unknown heading mode is shown as written.
  EXPECT_EQ(block(r, "    GNSS 2"),
            (std::vector<std::string>{"    GNSS 2", kRule, row("Source:", "comB"), row("Model:", "\u2014"),
                                      row("Sync:", "\u2014"), row("Heading Mode:", "fancy")}));
  // Five lines are the heading, the rule and three rows, although the document gives only the
  // source.
  EXPECT_EQ(block(r, "    DVL").size(), 5u);
  // A source given as null is in use: it is not the text "none".
  EXPECT_EQ(block(report_of(R"({"settings": {"aiding": {"dvl": {"source": null}}}})"), "    DVL")[2],
            row("Source:", "None"));
}

TEST(SbgReport, DataLoggerAndNetwork) {
  const std::string r = report_of(R"({"settings": {
      "dataLogger": {"mode": "continuous", "custom": [1, "a"]},
      "network": {"ntp": {"enabled": false}, "ntrip": {"port": 2101, "password": "secret"},
                  "ptp": {"mode": "slave"}, "ipv4": {"mode": "dhcp"}}}})");
  // Lists in the data logger section go through value_text, so the text keeps its quotes: [1,
  // 'a'], where fmt_vec would give [1,  a].
  EXPECT_EQ(block(r, "  DATA LOGGER"), (std::vector<std::string>{"  DATA LOGGER", kRule, row("Mode:", "continuous"),
                                                                  row("custom:", "[1, 'a']")}));
  const auto lines = split_lines(r);
  const auto at = std::find(lines.begin(), lines.end(), "  NETWORK");
  ASSERT_NE(at, lines.end());
  const std::string d = "\u2014";
  // The blocks follow a fixed order whatever the document's: ipv4 is written last and printed
  // first. Missing members show a dash. The NTRIP block has no row for the password; it is only
  // named among the other settings, so a reader can see that one is set.
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"  NETWORK", kRule, "    IPv4", row("Mode:", "dhcp"), row("IP Address:", d),
                                      row("Netmask:", d), row("Gateway:", d), row("DNS 1:", d), row("DNS 2:", d),
                                      row("GNSS IP:", d), "", "    NTP", row("Enabled:", "False"), "", "    NTRIP",
                                      row("Hostname:", d), row("Mount Point:", d), row("Port:", "2101"),
                                      row("Username:", d), row("Auth Enabled:", d), row("Encryption Enabled:", d), "",
                                      "    PTP", row("Enabled:", d), row("Mode:", "slave"), row("Domain Number:", d),
                                      row("Priority 1:", d), row("Priority 2:", d), row("Time Scale:", d),
                                      row("Transport:", d), "", kOther, kRule,
                                      row("settings \u203a network \u203a ntrip \u203a password:", "(not shown)"), "",
                                      kTitleRule}));
  // Searching the entire report catches the value wherever it might be printed, not just in the
  // NTRIP block.
  EXPECT_EQ(r.find("secret"), std::string::npos);
  // NTP without "enabled" reads False; a network of NTP alone starts with a blank line.
  const std::string ntp = report_of(R"({"settings": {"network": {"ntp": {"server": "pool"}}}})");
  const auto nl = split_lines(ntp);
  const auto n_at = std::find(nl.begin(), nl.end(), "  NETWORK");
  ASSERT_NE(n_at, nl.end());
  EXPECT_EQ(std::vector<std::string>(n_at, nl.end()),
            (std::vector<std::string>{"  NETWORK", kRule, "", "    NTP", row("Enabled:", "False"), "", kOther, kRule,
                                      row("settings \u203a network \u203a ntp \u203a server:", "pool"), "", kTitleRule}));
}

TEST(SbgReport, ActivePorts) {
  const std::string r = report_of(R"({"settings": {"ports": {
      "eth0": {"mode": "tcpServer"},
      "eth1": {"protocol": "off", "mode": "udp"},
      "eth2": {"protocol": null},
      "comA": {"baudrate": 115200, "leverArm": "output2"},
      "comB": {"mode": "off", "baudrate": 9600},
      "comC": {"mode": 0},
      "notAnObject": "rs232",
      "xyz": {"mode": "rs232"}}}})");
  const auto lines = split_lines(r);
  const auto at = std::find(lines.begin(), lines.end(), "  PORTS  (active only)");
  ASSERT_NE(at, lines.end());
  // Ethernet ports are judged by their protocol and the others by their mode. eth0 has a mode but
  // no protocol and counts as inactive, while eth2 with a null protocol is active because null is
  // not "off". A serial port without a mode, like comA, is active. An entry that is no object is
  // passed over without a fault and ends up among the other settings.
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"  PORTS  (active only)", kRule, "  Ethernet 2", row("Protocol:", "None"), "",
                                      "  COM A", row("Baud Rate:", "115200"), row("Lever Arm Reference:", "output2"), "",
                                      "  COM C", "", "  xyz", row("Mode:", "rs232"), "", kOther, kRule,
                                      row("settings \u203a ports \u203a eth0 \u203a mode:", "tcpServer"),
                                      row("settings \u203a ports \u203a eth1 \u203a protocol:", "off"),
                                      row("settings \u203a ports \u203a eth1 \u203a mode:", "udp"),
                                      row("settings \u203a ports \u203a comB \u203a mode:", "off"),
                                      row("settings \u203a ports \u203a comB \u203a baudrate:", "9600"),
                                      // Active, but a mode of 0 is no mode to show.
                                      row("settings \u203a ports \u203a comC \u203a mode:", "0"),
                                      row("settings \u203a ports \u203a notAnObject:", "rs232"), "", kTitleRule}));
}

TEST(SbgReport, OutputOfActivePorts) {
  // dataLogger is reported though the ports hold no dataLogger member.
  const std::string r = report_of(R"({"settings": {
      "ports": {"comA": {"mode": "rs232"}, "comB": {"mode": "off"}, "can": {}},
      "output": {
        "comB": {"messages": {"ekfNav": "div10"}},
        "comA": {"messages": {"gga": "1hz", "rmc": "off", "hdt": {"rate": 5}}, "nmea": {"talkerId": "IN"},
                 "startThreshold": 3, "mode": "off", "custom": true},
        "can": {"messages": {"zeta": {"trigger": "div2", "id": 300}, "alpha": {"trigger": "newData",
                 "id": 256, "extended": true}, "beta": {"id": 5}, "off": {"trigger": "off"}, "text": "div1"}},
        "dataLogger": {"messages": {"imuData": "div2"}}
      }}})");
  const auto lines = split_lines(r);
  const auto at = std::find(lines.begin(), lines.end(), "  OUTPUT  (active messages only)");
  ASSERT_NE(at, lines.end());
  // Ports come in the report's order, not the document's, which starts with comB. A CAN message
  // needs a trigger other than "off": beta has none and text is no object, so both move to the
  // other settings. The CAN messages left are sorted by name, alpha before zeta, and a missing
  // "extended" shows a dash. The "off" in comA's output mode does not silence the port; it is
  // merely listed at the end.
  EXPECT_EQ(std::vector<std::string>(at, lines.end()),
            (std::vector<std::string>{"  OUTPUT  (active messages only)", kRule, "", "  COM A",
                                      row("NMEA Talker ID:", "IN"), row("NMEA Mode:", "\u2014"),
                                      row("Start Threshold:", "3"), row("custom:", "True"), row("  gga:", "1hz"),
                                      row("  hdt:", "{'rate': 5}"), "", "  CAN Bus",
                                      row("  alpha:", "trigger=newData  id=256  ext=True"),
                                      row("  zeta:", "trigger=div2  id=300  ext=\u2014"), "", "  Data Logger",
                                      row("  imuData:", "div2"), "", kOther, kRule,
                                      row("settings \u203a ports \u203a comB \u203a mode:", "off"),
                                      row("settings \u203a output \u203a comB \u203a messages \u203a ekfNav:", "div10"),
                                      row("settings \u203a output \u203a comA \u203a messages \u203a rmc:", "off"),
                                      row("settings \u203a output \u203a comA \u203a mode:", "off"),
                                      row("settings \u203a output \u203a can \u203a messages \u203a beta \u203a id:", "5"),
                                      row("settings \u203a output \u203a can \u203a messages \u203a off \u203a trigger:", "off"),
                                      row("settings \u203a output \u203a can \u203a messages \u203a text:", "div1"), "",
                                      kTitleRule}));
}

TEST(SbgReport, OutputWithNothingActiveToShow) {
  const std::string r = report_of(R"({"settings": {"ports": {"comA": {}, "comC": {"mode": "off"}},
      "output": {"comA": {"messages": {"gga": "off"}, "nmea": "off"}, "comC": {"messages": {"gga": "1hz"}}}}})");
  const auto lines = split_lines(r);
  const auto at = std::find(lines.begin(), lines.end(), "  OUTPUT  (active messages only)");
  ASSERT_NE(at, lines.end());
  // comA is active, so the section is opened even though its single message is off and nothing
  // follows the rule. The text "off" in place of the nmea object brings no row and no fault.
  EXPECT_EQ(std::vector<std::string>(at, at + 4),
            (std::vector<std::string>{"  OUTPUT  (active messages only)", kRule, "", kOther}));
  // No active port, and every output port known to be off: no output section.
  const std::string none = report_of(R"({"settings": {"ports": {"comA": {"mode": "off"}, "dataLogger": {"mode": "off"}},
      "output": {"comA": {"messages": {"gga": "1hz"}}, "dataLogger": {"messages": {"imuData": "div2"}}}}})");
  EXPECT_EQ(none.find("OUTPUT"), std::string::npos);
  // Four leaves are left over: the two port modes and the two messages of ports known to be off.
  EXPECT_EQ(other_rows(none).size(), 4u);
  const std::string listed = report_of(R"({"settings": {"output": [1, 2]}})");
  EXPECT_EQ(listed.find("OUTPUT"), std::string::npos);
  // A list in place of the output object is tolerated here because no port is active. With an
  // active comA the same kind of mistake is a fault, as the case with "all" further down shows.
  EXPECT_EQ(other_rows(listed), std::vector<std::string>{row("settings \u203a output:", "[1, 2]")});
}

TEST(SbgReport, OutputOfPortsTheDocumentLeavesOut) {
  struct Case {
    std::string json;
    std::vector<std::string> output;  // from the output header to the blank line before the next section
  };
  const std::string header = "  OUTPUT  (active messages only)";
  // A port is hidden only if the document says it is off; silence about it is not taken as off.
  // Such a port is marked "(port settings not in file)", except for the data logger, which never
  // gets the mark in these cases. The blank at the end of each expected list also checks that no
  // further port follows.
  const std::vector<Case> cases{
      // A delta export without ports: nothing is known to be off.
      {R"({"settings": {"output": {"comA": {"messages": {"ekfNav": "div10", "gga": "off"}},
          "dataLogger": {"messages": {"imuShort": "div2"}}}}})",
       {header, kRule, "", "  COM A  (port settings not in file)", row("  ekfNav:", "div10"), "", "  Data Logger",
        row("  imuShort:", "div2"), ""}},
      // Ports that leave a port out: that port is shown, the ones known off are not.
      {R"({"settings": {"ports": {"comA": {"mode": "rs232"}, "comB": {"mode": "off"}},
          "output": {"comA": {"messages": {"hdt": "1hz"}}, "comB": {"messages": {"hdt": "1hz"}},
                     "eth0": {"messages": {"ekfNav": "div4"}}}}})",
       {header, kRule, "", "  COM A", row("  hdt:", "1hz"), "", "  Ethernet 0  (port settings not in file)",
        row("  ekfNav:", "div4"), ""}},
      // Every port mentioned is off; the data logger is not mentioned.
      {R"({"settings": {"ports": {"comA": {"mode": "off"}},
          "output": {"dataLogger": {"messages": {"imuData": "div2"}}}}})",
       {header, kRule, "", "  Data Logger", row("  imuData:", "div2"), ""}},
  };
  for (const auto& c : cases) {
    const auto lines = split_lines(report_of(c.json));
    const auto at = std::find(lines.begin(), lines.end(), header);
    ASSERT_NE(at, lines.end()) << c.json;
    // Without this check a report that ends too early would send the slice below past the end of
    // the lines. The cast is there because iterator distances are signed and size() is not.
    ASSERT_GE(lines.end() - at, static_cast<std::ptrdiff_t>(c.output.size())) << c.json;
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(c.output.size())), c.output) << c.json;
  }
}

// ---- Settings no section shows ----

TEST(SbgReport, OtherSettingsListEveryLeafNoSectionShowed) {
  struct Case {
    std::string json;
    std::vector<std::string> rows;
  };
  const std::string s = "settings \u203a ";
  // A leaf is anything that is not a non-empty object. Lists are therefore one row however deep
  // they go, and an empty object is a row of its own, while a filled object contributes only its
  // members. The label is the full key path, so equal names in different places stay apart. Where
  // an arm list is printed, only the arms it shows count as shown.
  const std::vector<Case> cases{
      // Every kind of value in its value text, in file order, at any depth.
      {R"({"id": "sbgSettings", "settings": {"clock": {"source": "gnss", "drift": 1e-05, "offset": 2.0},
          "gnss": {"tracking": {"gps": true, "glo": false}, "masks": [], "rtk": {}, "name": null,
                   "big": 123456789012345678901234567890, "list": [{"a": "it's"}, NaN]}}, "version": "1.2.0.0"})",
       {row("id:", "sbgSettings"), row(s + "clock \u203a source:", "gnss"), row(s + "clock \u203a drift:", "1e-05"),
        row(s + "clock \u203a offset:", "2.0"), row(s + "gnss \u203a tracking \u203a gps:", "True"),
        row(s + "gnss \u203a tracking \u203a glo:", "False"), row(s + "gnss \u203a masks:", "[]"),
        row(s + "gnss \u203a rtk:", "{}"), row(s + "gnss \u203a name:", "None"),
        row(s + "gnss \u203a big:", "123456789012345678901234567890"),
        row(s + "gnss \u203a list:", "[{'a': \"it's\"}, nan]"), row("version:", "1.2.0.0")}},
      // Sections skipped as empty are listed as they are.
      {R"({"settings": {"imu": {}, "mechanicalSetup": null, "insFilter": false, "network": {"ntp": 0}}})",
       {row(s + "imu:", "{}"), row(s + "mechanicalSetup:", "None"), row(s + "insFilter:", "False"),
        row(s + "network \u203a ntp:", "0")}},
      {R"({"settings": {}})", {row("settings:", "{}")}},
      // "All zero" stands for the lever arms given as lists, not for the others.
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [0, 0, 0], "o": {"x": 1}, "n": 5}}}})",
       {row(s + "mechanicalSetup \u203a leverArms \u203a o \u203a x:", "1"),
        row(s + "mechanicalSetup \u203a leverArms \u203a n:", "5")}},
      // Listed lever arms are non-zero: the zero ones are listed here.
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [0, 0, 0], "output1": [1, 0, 0]}}}})",
       {row(s + "mechanicalSetup \u203a leverArms \u203a cog:", "[0, 0, 0]")}},
      // Members beside the ones a block shows.
      {R"({"settings": {"imu": {"alignment": {"fine": [0, 0, 0], "mode": "auto"}},
          "insFilter": {"motionProfile": "hydro", "validityThresholds": {"heading": 2.0}},
          "aiding": {"gnss1": {"source": "internal", "useRtk": true}}}})",
       {row(s + "imu \u203a alignment \u203a mode:", "auto"),
        row(s + "insFilter \u203a validityThresholds \u203a heading:", "2.0"),
        row(s + "aiding \u203a gnss1 \u203a useRtk:", "True")}},
      // Credentials are named, never shown.
      {R"({"settings": {"network": {"ntrip": {"password": "p1", "ntripPassword": "p2", "apiSecret": "p3",
          "passwd": ["p4"], "user": "u"}}}})",
       {row(s + "network \u203a ntrip \u203a password:", "(not shown)"),
        row(s + "network \u203a ntrip \u203a ntripPassword:", "(not shown)"),
        row(s + "network \u203a ntrip \u203a apiSecret:", "(not shown)"),
        row(s + "network \u203a ntrip \u203a passwd:", "(not shown)"), row(s + "network \u203a ntrip \u203a user:", "u")}},
  };
  for (const auto& c : cases) {
    const std::string r = report_of(c.json);
    EXPECT_EQ(other_rows(r), c.rows) << c.json;
    // The section is the last one, as the other sections look.
    const auto lines = split_lines(r);
    // The indices below are unsigned differences, which would wrap around to huge values in a
    // shorter report, so the test stops here in that case.
    ASSERT_GE(lines.size(), c.rows.size() + 4) << c.json;
    // Counted from the end: the closing rule, a blank, the rows, the rule and the heading. With
    // one row the heading is the fifth line from the end and its rule the fourth.
    EXPECT_EQ(lines[lines.size() - c.rows.size() - 4], kOther) << c.json;
    EXPECT_EQ(lines[lines.size() - c.rows.size() - 3], kRule) << c.json;
    EXPECT_EQ(lines[lines.size() - 2], "") << c.json;
  }
  for (const char* secret : {"p1", "p2", "p3", "p4"}) {
    // This relies on the credentials case being the last of the table. A case added after it would
    // leave these searches looking at a report that never held the values.
    EXPECT_EQ(report_of(cases.back().json).find(secret), std::string::npos) << secret;
  }
}

TEST(SbgReport, NoOtherSettingsWhenEveryLeafIsShown) {
  // An empty object is no leftover when its section was printed anyway: the IMU block is there
  // with its dashes, comA has its heading, and the empty leverArms stand behind "All zero".
  for (const char* json : {"{}", R"({"device": {"imu": {}}, "settings": {"ports": {"comA": {}}}})",
                           R"({"settings": {"mechanicalSetup": {"leverArms": {}}}})"}) {
    EXPECT_EQ(report_of(json).find("OTHER SETTINGS"), std::string::npos) << json;
  }
  const std::string delta = read_file(data_path("file_analyzers/sbg/delta_export.json"));
  EXPECT_EQ(report_of(delta).find("OTHER SETTINGS"), std::string::npos);
}

TEST(SbgReport, OtherSettingsStopAfterTenThousandLeaves) {
  std::string json = R"({"settings": {"big": {)";
  // Writes 10,003 members, k0 to k10002, with a separator before all but the first.
  for (int i = 0; i < 10003; ++i) json += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": " + std::to_string(i);
  json += "}}}";
  const auto rows = other_rows(report_of(json));
  // The limit is 10,000 rows, k0 to k9999, and one more row states the remainder: 10,003 - 10,000
  // = 3. Leaves past the limit are still counted so that this number is right.
  ASSERT_EQ(rows.size(), 10001u);
  EXPECT_EQ(rows[0], row("settings \u203a big \u203a k0:", "0"));
  EXPECT_EQ(rows[9999], row("settings \u203a big \u203a k9999:", "9999"));
  EXPECT_EQ(rows[10000], row("\u2026", "and 3 more not listed"));
}

TEST(SbgReport, LongTextsAreCut) {
  const std::string start(4096, 'a');
  // The letters change exactly where the cut is expected, after 4,096 characters. A cut one place
  // too late would let a "b" through, and one too early would lose an "a".
  const std::string text = start + std::string(5904, 'b');  // 10,000 characters
  const std::string r = report_of(R"({"device": {"productCode": ")" + text + R"("}, "settings": {"gnss": {"names": [")" +
                                   text + R"("], ")" + text + R"(": 1}}})");
  EXPECT_EQ(block(r, "  DEVICE")[2], row("Product Code:", start + "\u2026 (10,000 characters)"));
  // Inside a list the closing quote follows the ellipsis, and the count stands after the quote.
  // Key names are cut in the same way, with the colon of the label after the count.
  EXPECT_EQ(other_rows(r),
            (std::vector<std::string>{
                row("settings \u203a gnss \u203a names:", "['" + start + "\u2026' (10,000 characters)]"),
                row("settings \u203a gnss \u203a " + start + "\u2026 (10,000 characters):", "1")}));
  // Characters are counted, not bytes: a text of 4,096 characters stays whole.
  const std::string wide = repeat("\u00e9", 4096);
  EXPECT_EQ(value_text(parse_json("\"" + wide + "\"")), wide);
  EXPECT_EQ(value_text(parse_json("\"" + wide + "x\"")), wide + "\u2026 (4,097 characters)");
  // Lists and objects stop at an element past 16,384 bytes; long numbers are cut as texts are.
  std::string numbers = "[";
  // Single digits keep the arithmetic simple, as every element then has the same width.
  for (int i = 0; i < 10000; ++i) numbers += (i ? ", " : "") + std::to_string(i % 10);
  numbers += "]";
  const std::string cut_list = value_text(parse_json(numbers));
  // The bracket is 1 byte and each digit with its comma and space 3, so 5,461 elements give 1 + 3
  // × 5,461 = 16,384 bytes exactly. The last one shown has index 5460 and is a 0, which the ending
  // below confirms. Only the ellipsis, the bracket and the count are added after that.
  EXPECT_EQ(cut_list.size(), 16384u + std::string("…] (10,000 elements)").size());
  EXPECT_TRUE(cut_list.starts_with("[0, 1, 2, ")) << cut_list.substr(0, 20);
  EXPECT_TRUE(cut_list.ends_with(", 0, \u2026] (10,000 elements)")) << cut_list.substr(cut_list.size() - 40);
  // When the long list sits inside an object, the count belongs to the outermost value: the object
  // has 1 member, and the inner list just ends in an ellipsis.
  EXPECT_TRUE(value_text(parse_json(R"({"a": )" + numbers + "}")).ends_with(", \u2026]} (1 member)"));
  const std::string vec = fmt_vec(parse_json(numbers));
  EXPECT_TRUE(vec.ends_with(",  \u2026] (10,000 elements)")) << vec.substr(vec.size() - 40);
  // The 40 bytes leave room for the ellipsis, the bracket and the element count that follow the
  // cut.
  EXPECT_LT(vec.size(), 16384u + 40);
  EXPECT_EQ(value_text(parse_json(std::string(5000, '7'))), std::string(4096, '7') + "\u2026 (5,000 digits)");

  // A rough orientation given as a long text.
  const std::string rough = report_of(R"({"settings": {"imu": {"alignment": {"rough": ")" + text + R"("}}}})");
  const std::string letters = block(rough, "  IMU SETTINGS")[3];
  // The rough text is split into letters joined by two spaces, yet the limit applies to the
  // letters: the last one shown is still an "a". The total length follows the ellipsis.
  EXPECT_TRUE(letters.ends_with("a  a\u2026 (10,000 characters)")) << letters.substr(letters.size() - 40);
  const std::string rough_list =
      block(report_of(R"({"settings": {"imu": {"alignment": {"rough": )" + numbers + "}}}}"), "  IMU SETTINGS")[3];
  EXPECT_TRUE(rough_list.ends_with("  \u2026 (10,000 elements)")) << rough_list.substr(rough_list.size() - 40);
  // A list of rough orientations is limited by bytes instead. The allowance is larger than for the
  // bare vector because this line also carries the label and its padding.
  EXPECT_LT(rough_list.size(), 16384u + 80);
}

TEST(SbgReport, TheReportIsValidTextWhateverTheEscapes) {
  const std::string r = report_of(R"({"settings": {"imu": {"model": "\udc02", "\ud800name": ["\udfff"]}}})");
  EXPECT_TRUE(is_valid_utf8(r));
  // The replacement must reach keys as well as values. The list is printed by fmt_vec, which is
  // why the character inside it has no quotes.
  EXPECT_EQ(block(r, "  IMU SETTINGS"), (std::vector<std::string>{"  IMU SETTINGS", kRule, row("Model:", "\uFFFD"),
                                                                   row("\uFFFDname:", "[\uFFFD]")}));
}

// ---- Exports of the processing software ----

TEST(SbgReport, ProcessingSoftwareExport) {
  const std::string json = read_file(data_path("file_analyzers/sbg/processing_export.json"));
  std::string expected = read_file(data_path("file_analyzers/sbg/processing_export.report.txt"));
  ASSERT_FALSE(expected.empty());
  // Drops the final line feed of the stored text, since the report itself ends without one.
  expected.pop_back();
  const std::string r = format_report(parse_json(json), "processing_export.json");
  EXPECT_EQ(r, expected);
  // What the layout is read for.
  EXPECT_EQ(block(r, "  DEVICE")[4], row("Device ID:", "050000000"));
  EXPECT_EQ(block(r, "  SENSOR"),
            (std::vector<std::string>{"  SENSOR", kRule, row("Motion Profile:", "marineHarshSurvey"),
                                      row("Alignment \u2013 Fine (\u00b0):", "[0.0000,  0.5000,  -1.2500]"),
                                      row("Alignment \u2013 Rough:", "left  forward"),
                                      row("Lever Arm (m):", "[0.3000,  -0.1600,  0.2600]")}));
  // Point 2 lies at the origin and is listed all the same, unlike the zero lever arms of the
  // mechanical setup. Dropping it would leave a gap in the numbering of the points.
  EXPECT_EQ(block(r, "    Monitoring Points (m)  [X fwd, Y stbd, Z down]"),
            (std::vector<std::string>{"    Monitoring Points (m)  [X fwd, Y stbd, Z down]",
                                      row("  Point 1:", "[2.5000,  0.0000,  -1.0000]"),
                                      row("  Point 2:", "[0.0000,  0.0000,  0.0000]"),
                                      row("  Point 3:", "[-4.7500,  1.2000,  0.5000]")}));
  EXPECT_EQ(block(r, "  MODULES"),
            (std::vector<std::string>{"  MODULES", kRule, "    GNSS 1",
                                      row("Antenna 1 Lever Arm (m):", "[-1.0000,  -0.6000,  -2.5000]"),
                                      row("Antenna 2 Lever Arm (m):", "[-1.0000,  0.6000,  -2.5000]")}));
}

TEST(SbgReport, SensorAndModuleVariants) {
  // Known motion profiles by name; points given otherwise than as a list.
  const std::string r = report_of(R"({"settings": {"sensor": {"motionProfile": "hydro", "monitoringPoints": []},
      "modules": {"gnss2": {"antenna": {"leverArm2": [0, 1, 0]}}, "gnss1": {"antenna": {"type": "x"}}, "odo": 5}}})");
  // An empty list of points is shown as one row with "[]", not as a heading with nothing under it.
  EXPECT_EQ(block(r, "  SENSOR"), (std::vector<std::string>{"  SENSOR", kRule, row("Motion Profile:", "Hydrographic"),
                                                             row("Monitoring Points (m):", "[]")}));
  // Only the antenna arms that are present get a row, with no dash for antenna 1. gnss1 has an
  // antenna but no arm, so it gets no block and its type is listed with the other settings.
  EXPECT_EQ(block(r, "  MODULES"), (std::vector<std::string>{"  MODULES", kRule, "    GNSS 2",
                                                              row("Antenna 2 Lever Arm (m):", "[0,  1,  0]")}));
  EXPECT_EQ(other_rows(r), (std::vector<std::string>{row("settings \u203a modules \u203a gnss1 \u203a antenna \u203a type:", "x"),
                                                     row("settings \u203a modules \u203a odo:", "5")}));
  // Modules without antenna lever arms give no section.
  EXPECT_EQ(report_of(R"({"settings": {"modules": {"gnss1": {"mode": "dual_manual"}}}})").find("MODULES"),
            std::string::npos);
  // The sensor's members obey the same rules as those of the IMU and the INS filter: an alignment
  // must be an object and a motion profile a single value.
  EXPECT_EQ(failure(R"({"settings": {"sensor": {"alignment": [1, 2]}}})"),
            "settings \u203a sensor \u203a alignment is not an object (found array)");
  EXPECT_EQ(failure(R"({"settings": {"sensor": {"motionProfile": {"a": 1}}}})"),
            "settings \u203a sensor \u203a motionProfile is not a single value (found object)");
}

// ---- Documents the report cannot walk ----

TEST(SbgReport, MalformedMembersNameTheirKeyPath) {
  // The message gives the path down to the offending member and the type found there. Null is not
  // treated alike everywhere: device, aiding and an alignment refuse it, whereas
  // settings.mechanicalSetup and device.gnss are skipped when null. Members that are optional as a
  // whole are refused only when they hold something of the wrong type, such as gnss: 5. The
  // headingMode and dvl alignment cases name a source in use, so that their blocks are actually
  // walked.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[]", "The document is not an object (found array)"},
      {R"({"device": null})", "device is not an object (found null)"},
      {R"({"device": [1]})", "device is not an object (found array)"},
      {R"({"device": {"imu": null}})", "device \u203a imu is not an object (found null)"},
      {R"({"device": {"imu": "IMU-S"}})", "device \u203a imu is not an object (found text)"},
      {R"({"device": {"gnss": 5}})", "device \u203a gnss is not an object (found number)"},
      {R"({"settings": 1})", "settings is not an object (found number)"},
      {R"({"settings": {"imu": [1]}})", "settings \u203a imu is not an object (found array)"},
      {R"({"settings": {"imu": {"alignment": null}}})", "settings \u203a imu \u203a alignment is not an object (found null)"},
      {R"({"settings": {"imu": {"alignment": {"rough": 3}}}})",
       "settings \u203a imu \u203a alignment \u203a rough is not a list (found number)"},
      {R"({"settings": {"mechanicalSetup": {"alignment": {"rough": true}}}})",
       "settings \u203a mechanicalSetup \u203a alignment \u203a rough is not a list (found boolean)"},
      {R"({"settings": {"mechanicalSetup": {"alignment": [1]}}})",
       "settings \u203a mechanicalSetup \u203a alignment is not an object (found array)"},
      {R"({"settings": {"mechanicalSetup": {"leverArms": [1, 2, 3]}}})",
       "settings \u203a mechanicalSetup \u203a leverArms is not an object (found array)"},
      {R"({"settings": {"insFilter": {"motionProfile": ["hydro"]}}})",
       "settings \u203a insFilter \u203a motionProfile is not a single value (found array)"},
      {R"({"settings": {"aiding": null}})", "settings \u203a aiding is not an object (found null)"},
      {R"({"settings": {"aiding": {"gnss1": "internal"}}})",
       "settings \u203a aiding \u203a gnss1 is not an object (found text)"},
      {R"({"settings": {"aiding": {"dvl": [1]}}})", "settings \u203a aiding \u203a dvl is not an object (found array)"},
      {R"({"settings": {"aiding": {"gnss2": {"source": "comB", "headingMode": {"a": 1}}}}})",
       "settings \u203a aiding \u203a gnss2 \u203a headingMode is not a single value (found object)"},
      {R"({"settings": {"aiding": {"dvl": {"source": "comC", "alignment": 0}}}})",
       "settings \u203a aiding \u203a dvl \u203a alignment is not an object (found number)"},
      {R"({"settings": {"dataLogger": [1]}})", "settings \u203a dataLogger is not an object (found array)"},
      {R"({"settings": {"network": {"ptp": "on"}}})", "settings \u203a network \u203a ptp is not an object (found text)"},
      {R"({"settings": {"ports": "comA"}})", "settings \u203a ports is not an object (found text)"},
      {R"({"settings": {"ports": {"comA": {}}, "output": "all"}})",
       "settings \u203a output is not an object (found text)"},
      {R"({"settings": {"ports": {"comA": {}}, "output": {"comA": {"messages": ["gga"]}}}})",
       "settings \u203a output \u203a comA \u203a messages is not an object (found array)"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(failure(json), message) << json;
}

}  // namespace
}  // namespace corvalen::sbg
