// The HSX reader: tokenising, the geodesy block, header records, data
// counts, SNR settings, the time windows and failures, on small files.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "hsx_analyzer/hsx_reader.h"
#include "support/test_support.h"

namespace corvalen::hsx {
namespace {

// Feeds small HSX files to parse_hsx and compares the returned Summary field by field. Input is
// either a stored file, whose path fixture() builds, or a literal text, which parse_text() first
// writes to a TempFile because the reader takes a path. Much of what is checked hangs on one piece
// of state, in_header: records are counted and timed as data once an EOH record has cleared it, so
// texts about data records put an EOH before them. The last two tests need no file and call the
// formatting and decoding helpers directly.
std::string fixture(const std::string& name) { return testing::data_path("file_analyzers/hsx/" + name); }

// A file of the given bytes in a temporary folder.
class TempFile {
 public:
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before path() is used. Binary mode keeps CR and LF exactly as given, which the line-end tests
  // depend on.
  explicit TempFile(const std::string& bytes, const std::string& name = "survey.hsx") {
    path_ = dir_.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  const std::string& path() const { return path_; }

 private:
  // Deletes the folder and the file in it when the TempFile dies, so the path is of use only while
  // the object lives.
  QTemporaryDir dir_;
  std::string path_;
};

// The TempFile temporary lives to the end of the return expression: the file exists while
// parse_hsx reads it and is gone when the caller gets the Summary.
Summary parse_text(const std::string& bytes) { return parse_hsx(TempFile(bytes).path()); }

TEST(HsxReader, RealHeaderWithItsGeodesyBlockKeepsDevicesAndData) {
  // INI geodesy records followed directly by TND, DEV, DV2, OF2 ... and an
  // EOH with a trailing token, as current acquisition software writes them.
  const Summary s = parse_hsx(fixture("real_header.hsx"));
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(s.filename, "real_header.hsx");
  EXPECT_EQ(s.lines, 60u);
  EXPECT_EQ(s.hsx_version, "8");
  EXPECT_EQ(s.ftp_version, "NEW 2");
  EXPECT_EQ(s.start_time, "14:22:05");
  EXPECT_EQ(s.date, "03/02/2024");
  EXPECT_EQ(s.geodesy.at("Grid"), "UTM NAD-83");
  EXPECT_EQ(s.geodesy.at("Projection"), "TME");
  // The key must be there with an empty value; at() would throw if blank values were dropped. It
  // is one of the 11 counted below.
  EXPECT_EQ(s.geodesy.at("Geoid"), "");
  EXPECT_EQ(s.geodesy.size(), 11u);

  ASSERT_EQ(s.devices.size(), 4u);
  const Device& sonar = s.devices.at(0);
  EXPECT_EQ(sonar.name, "Sonar Extended Interface");  // not the driver path after it
  EXPECT_EQ(sonar.dev_caps, "Position, Extended");
  EXPECT_EQ(sonar.dv2_caps, "Multibeam, GPS, MRU");
  // ASSERT rather than EXPECT, because indexing a shorter list below would be undefined behaviour.
  ASSERT_EQ(sonar.offsets.size(), 2u);
  EXPECT_EQ(sonar.offsets[0].first, "Sonar Head 1");
  EXPECT_DOUBLE_EQ(sonar.offsets[0].second.Forward, 1.35);
  EXPECT_DOUBLE_EQ(sonar.rotation("Sonar Head 1")->Roll, -0.25);
  EXPECT_EQ(s.devices.at(1).name, "GNSS  Receiver");  // inner blanks survive
  EXPECT_EQ(s.devices.at(3).enabled, false);

  EXPECT_FALSE(s.in_header);
  EXPECT_TRUE(s.has_svp);
  ASSERT_TRUE(s.hsp);
  EXPECT_EQ(s.hsp->units, 0);  // token 11 of the HSP record
  EXPECT_TRUE(s.hsp->units_given);
  EXPECT_DOUBLE_EQ(s.hsp->range, 150.0);
  EXPECT_EQ(s.surveyor, "J. Marsh");
  EXPECT_EQ(s.area, "Area B");  // fields joined with single blanks
  EXPECT_EQ(s.sound_vel, 1500.0);

  // RMB and RSS times are token 2: the first and the last timed records.
  ASSERT_TRUE(s.data_start && s.data_end);
  // Seconds since midnight: 14 * 3600 + 22 * 60 + 5 = 51725, so the first data record comes 0.01 s
  // after the 14:22:05 of the TND record.
  EXPECT_DOUBLE_EQ(*s.data_start, 51725.010);
  EXPECT_DOUBLE_EQ(*s.data_end, 51727.900);
  // A vector of pairs, not a map, so the comparison also fixes the order in which the tags first
  // appear.
  const std::vector<std::pair<std::string, std::uint64_t>> counts = {
      {"HVF", 1}, {"RMB", 2}, {"POS", 2}, {"GYR", 3}, {"HCP", 2}, {"SNR", 2}, {"RSS", 2}, {"FIX", 1}};
  EXPECT_EQ(s.data_counts, counts);
}

TEST(HsxReader, BareGeodesyBlockClosedByEoh) {
  const Summary s = parse_hsx(fixture("geodesy_eoh.hsx"));
  const std::map<std::string, std::string> block = {
      {"Zone", "15"}, {"Grid", "UTM NAD83"}, {"Projection", "UTM"}, {"EPSG", "0"}};
  // Comparing the complete map catches a stray key as well as a missing or wrong one.
  EXPECT_EQ(s.geodesy, block);
  EXPECT_FALSE(s.in_header);
  EXPECT_EQ(s.data_counts.size(), 2u);
  EXPECT_EQ(s.data_start, 30000.0);
  EXPECT_EQ(s.data_end, 30010.5);
}

TEST(HsxReader, GeodesyBlockRules) {
  // One input text with the state expected at its end. in_header stays true unless the text holds
  // an EOH record, since closing the geodesy block alone does not end the header.
  struct Case {
    const char* name;
    std::string text;
    std::map<std::string, std::string> geodesy;
    std::size_t devices;
    bool in_header;
  };
  // The INI form and the bare form differ on a second [Geodesy]. With INI, A=1 is dropped at the
  // restart and B=2 is then overwritten by B=3, leaving only B=3; in the bare form the inner line
  // is skipped and both A and B stay. A pair is split at its first equals sign and trimmed, so "A
  // = x = y" gives key A with value "x = y".
  const std::vector<Case> cases = {
      {"INI pairs, then a DEV record closes the block and is kept",
       "INI [Geodesy]\nINI Grid=UTM NAD83\nINI Projection = UTM\nDEV 3 48 \"Gyro Unit\"\n",
       {{"Grid", "UTM NAD83"}, {"Projection", "UTM"}}, 1, true},
      {"a line beginning with [ closes and is not handled further",
       "[Geodesy]\nZone = 15\n[Other]\nA=1\n", {{"Zone", "15"}}, 0, true},
      {"EOH with a token ends the block and the header",
       "INI [Geodesy]\nINI Units=1.0\nEOH 4F1C2B7A\n", {{"Units", "1.0"}}, 0, false},
      {"lower-case eoh is the EOH record too", "[Geodesy]\nA=1\neoh\n", {{"A", "1"}}, 0, false},
      {"a repeated key overwrites; a second [Geodesy] restarts the block",
       "INI [Geodesy]\nINI A=1\nINI [Geodesy]\nINI B=2\nINI B=3\nEOH\n", {{"B", "3"}}, 0, false},
      {"a second bare [Geodesy] inside the block is ignored", "[Geodesy]\nA=1\n[Geodesy]\nB=2\nEOH\n",
       {{"A", "1"}, {"B", "2"}}, 0, false},
      {"an open block is published at the end of the file", "INI [Geodesy]\nINI A = x = y\n", {{"A", "x = y"}}, 0, true},
      {"INI pairs outside a block are ignored", "INI A=1\n", {}, 0, true},
      {"an empty open block does not replace the published one", "[Geodesy]\nA=1\n[End]\n[Geodesy]\n", {{"A", "1"}}, 0,
       true},
      {"a block opened in the data section", "EOH\n[Geodesy]\nA=1\nPOS 1 20000 1 2\n", {{"A", "1"}}, 0, false},
      {"another INI section closes the block; its keys stay out",
       "INI [Geodesy]\nINI Units=1.0\nINI [Survey]\nINI Units=5\nINI B=2\n", {{"Units", "1.0"}}, 0, true},
      {"INI keys before any geodesy section stay out", "INI [Other]\nINI Units=5\nINI [Geodesy]\nINI A=1\n",
       {{"A", "1"}}, 0, true},
  };
  for (const auto& c : cases) {
    const Summary s = parse_text(c.text);
    // The case name goes into the failure message, as all cases share these three lines.
    EXPECT_EQ(s.geodesy, c.geodesy) << c.name;
    EXPECT_EQ(s.devices.size(), c.devices) << c.name;
    EXPECT_EQ(s.in_header, c.in_header) << c.name;
  }
}

TEST(HsxReader, IniSectionAfterGeodesyEndsTheBlock) {
  // An [Other] section after [Geodesy] once replaced the geodesy units,
  // projection and zone name with its own keys.
  const Summary s = parse_hsx(fixture("ini_sections.hsx"));
  const std::map<std::string, std::string> block = {{"Grid", "UTM NAD-83"},
                                                    {"Projection", "TME"},
                                                    {"Units", "1.000000000000"},
                                                    {"UnitsName", ""},
                                                    {"ZoneName", "UTM-17N"}};
  // Equality with exactly these five keys is what shows that nothing from the later section got
  // in, and that the empty UnitsName was kept.
  EXPECT_EQ(s.geodesy, block);
  EXPECT_EQ(s.start_time, "14:22:05");  // records after the sections are read as usual
  EXPECT_FALSE(s.in_header);
}

TEST(HsxReader, ByteOrderMarkAtTheStartIsSkipped) {
  // Left in place, the mark would become part of the first line's tag, and that record would not
  // be recognised.
  const Summary s = parse_hsx(fixture("byte_order_mark.hsx"));
  EXPECT_EQ(s.ftp_version, "NEW 2");
  EXPECT_EQ(s.hsx_version, "8");
  EXPECT_EQ(s.lines, 4u);
  EXPECT_EQ(s.data_start, 36000.5);
}

TEST(HsxReader, DeviceSetFromDevDv2AndOf2) {
  const Summary s = parse_hsx(fixture("devices.hsx"));
  // Devices are keyed by their device number, not by position, which is why at(10) is valid with
  // only six entries.
  ASSERT_EQ(s.devices.size(), 6u);  // 6 (bad code) and 7 (bad hex) are not created

  const Device& gyro = s.devices.at(3);
  EXPECT_EQ(gyro.name, "Gyro Unit");
  EXPECT_EQ(gyro.type, "DEV");
  EXPECT_EQ(gyro.dev_caps, "Depth, Heading");
  EXPECT_EQ(gyro.dv2_caps, "Multibeam, GPS, MRU");
  EXPECT_EQ(gyro.towfish, true);
  EXPECT_EQ(gyro.enabled, false);

  const Device& d4 = s.devices.at(4);
  // No DEV record named this device, so its name is made from its number, and the type tells which
  // kind of record created it.
  EXPECT_EQ(d4.name, "Device 4");
  EXPECT_EQ(d4.type, "DV2");
  EXPECT_EQ(d4.dv2_caps, "Multibeam, Multi-Transducer, GPS, Sidescan, Single Beam");
  EXPECT_EQ(d4.towfish, false);
  EXPECT_EQ(d4.enabled, true);
  // Offset 7 replaced in place by its second record; the 8-token record and
  // the one with "x" leave nothing; the 11-token record adds Sonar Head 1.
  ASSERT_EQ(d4.offsets.size(), 2u);
  EXPECT_EQ(d4.offsets[0].first, "Offset 7");
  EXPECT_DOUBLE_EQ(d4.offsets[0].second.Starboard, 9.0);
  EXPECT_DOUBLE_EQ(d4.rotation("Offset 7")->Yaw, 0.0);
  EXPECT_EQ(d4.offsets[1].first, "Sonar Head 1");
  EXPECT_DOUBLE_EQ(d4.offsets[1].second.Starboard, -0.25);
  EXPECT_DOUBLE_EQ(d4.rotation("Sonar Head 1")->Pitch, 0.3);

  EXPECT_EQ(s.devices.at(5).name, "Device 5");
  EXPECT_EQ(s.devices.at(5).type, "OF2");
  // The status is optional: a device known only from an OF2 record has none, which is different
  // from being disabled.
  EXPECT_FALSE(s.devices.at(5).enabled.has_value());
  EXPECT_EQ(s.devices.at(8).name, "Plain Name Tokens");
  EXPECT_EQ(s.devices.at(8).dev_caps, "Extended");
  // The three inner blanks must survive; joining split tokens with single blanks would lose two of
  // them.
  EXPECT_EQ(s.devices.at(9).name, "Quoted   Name");
  EXPECT_EQ(s.devices.at(10).name, "Unclosed Name");

  ASSERT_TRUE(s.hsp);
  EXPECT_EQ(s.hsp->units, 0);
  EXPECT_FALSE(s.hsp->units_given);  // ten tokens: no work-units field
  EXPECT_DOUBLE_EQ(s.hsp->min_depth, 0.5);
  EXPECT_DOUBLE_EQ(s.hsp->stbd_angle, 70.0);
}

TEST(HsxReader, HeaderRecordsNeedTheirTokens) {
  // Each case looks at different fields, so it brings its own check. The checks use EXPECT; a
  // failed ASSERT would leave only the lambda, not the test.
  struct Case {
    const char* text;
    std::function<void(const Summary&)> check;
  };
  // DV2 codes are read as hexadecimal: 400 is 0x400 = 1024, and 0x1_0 is 0x10 = 16. In the HSP
  // cases the tag is token 0, so the units are token 11. Text in tokens 7, 8 and 10 does no harm,
  // but units that do not convert discard the record.
  const std::vector<Case> cases = {
      {"HSX\nTND 10:00:00\n", [](const Summary& s) { EXPECT_FALSE(s.hsx_version || s.start_time || s.date); }},
      {"FTP\n", [](const Summary& s) { EXPECT_EQ(s.ftp_version, ""); }},
      {"DEV 1 2\n", [](const Summary& s) { EXPECT_EQ(s.devices.at(1).name, ""); }},
      {"DEV 1\nDV2 1\nOF2 1 0 1 2 3 4 5\nHSP 1 2 3 4 5 6 7 8\n",
       [](const Summary& s) {
         // Each record here is too short, and none may leave a half-filled entry. The HSP line has
         // nine tokens, while the ten-token one in devices.hsx is accepted; "DEV 1 2" above, with
         // three tokens, is enough to create a device with an empty name.
         EXPECT_TRUE(s.devices.empty());
         EXPECT_FALSE(s.hsp);
       }},
      {"DV2 4 0x1_0\n", [](const Summary& s) { EXPECT_EQ(s.devices.at(4).dv2_caps, "Single Beam"); }},
      {"DV2 4 400\n", [](const Summary& s) { EXPECT_EQ(s.devices.at(4).dv2_caps, "code 1024"); }},
      {"HSP 1 2 3 4 5 6 x y 9 z 2\n", [](const Summary& s) { EXPECT_EQ(s.hsp->units, 2); }},
      {"HSP 1 2 3 4 5 6 7 8 9 10 bad\n", [](const Summary& s) { EXPECT_FALSE(s.hsp); }},
      {"INF \"A\" \"B\"\nINF \"\" \"V2\" \"P\" \"Area one\" 0 0 1480.5\n",
       [](const Summary& s) {
         // The second INF record replaces the first even where its field is empty, so "A" does not
         // survive.
         EXPECT_EQ(s.surveyor, "");
         EXPECT_EQ(s.vessel, "V2");
         EXPECT_EQ(s.project, "P");
         EXPECT_EQ(s.area, "Area one");
         EXPECT_EQ(s.sound_vel, 1480.5);
       }},
      {"INF \"Surveyor\" 1500\nINF \"Only one\" x\n",
       [](const Summary& s) {
         EXPECT_EQ(s.surveyor, "Only one");
         // The 1500 comes from the first INF record and outlives the second, whose last token is
         // no number.
         EXPECT_EQ(s.sound_vel, 1500.0);  // x does not convert
       }},
      {"INF \"open ended\n", [](const Summary& s) { EXPECT_EQ(s.surveyor, "open ended"); }},
      {"SVC\nEOH\nSVC 1\n",
       [](const Summary& s) {
         // SVC is counted before and after EOH alike, but in its own counter and not among the
         // data tags.
         EXPECT_EQ(s.svc_count, 2);
         EXPECT_TRUE(s.data_counts.empty());
       }},
  };
  for (const auto& c : cases) {
    // Adds the input text to failure messages, since the checks sit in lambdas away from this
    // loop.
    SCOPED_TRACE(c.text);
    c.check(parse_text(c.text));
  }
}

// Some literals are split in two because a hex escape swallows every hex digit after it: in
// "\xBFEOH" the E would be read as part of the escape.
TEST(HsxReader, TokenisingAndLineEnds) {
  // Lines of numbers (also negative ones), blank lines and white space
  // count as lines and are otherwise ignored; tags are upper-cased.
  const Summary s = parse_text(
      "\xEF\xBB\xBF" "EOH\n"
      "EOH\n"
      "  \t\n"
      "-12.5 eoh\n"
      "+3 x\n"
      "\xC2\xA0 pos 1 20000.5 1 2\n"
      "Pos\xC2\xA0" "1 20001.5 1 2\r\n"
      "xyz \xFF\xFE 1\r"
      "\n");
  EXPECT_EQ(s.lines, 8u);
  const std::vector<std::pair<std::string, std::uint64_t>> counts = {{"POS", 2}, {"XYZ", 1}};
  // The no-break space separates tokens like a blank, so both spellings of POS are found, and the
  // invalid bytes after xyz do not stop its line from counting.
  EXPECT_EQ(s.data_counts, counts);
  EXPECT_EQ(s.data_start, 20000.5);
  EXPECT_EQ(s.data_end, 20001.5);

  // Bytes outside UTF-8 are read as Windows-1252 where text is kept.
  const Summary bad = parse_text("TND 10:00\xFF 01/02/2024\nDEV 1 1 Caf\xC3\xA9 \xE2\x80\n");
  EXPECT_EQ(bad.start_time, "10:00\u00ff");
  // The fallback works on the bad bytes, not on the line: C3 A9 is valid UTF-8 and stays one
  // letter, while the cut-off sequence E2 80 becomes the two Windows-1252 characters U+00E2 and
  // U+20AC.
  EXPECT_EQ(bad.devices.at(1).name, "Caf\u00e9 \u00e2\u20ac");
}

TEST(HsxReader, CrOnlyLineEnds) {
  const Summary s = parse_hsx(fixture("cr_only.hsx"));
  // Without CR as a line end of its own, the file would be a single line.
  EXPECT_EQ(s.lines, 9u);
  EXPECT_EQ(s.devices.at(0).name, "GNSS");
  EXPECT_FALSE(s.in_header);
  EXPECT_EQ(s.data_start, 36000.0);
  EXPECT_EQ(s.data_end, 36200.5);
}

TEST(HsxReader, WithoutEohNothingIsData) {
  const Summary s = parse_hsx(fixture("no_eoh.hsx"));
  // The header never ends here, so nothing is counted or timed, yet header records such as the
  // device and its offset are kept.
  EXPECT_TRUE(s.in_header);
  EXPECT_TRUE(s.data_counts.empty());
  EXPECT_FALSE(s.data_start);
  EXPECT_FALSE(s.data_end);
  EXPECT_EQ(s.devices.at(0).offsets.size(), 1u);
}

TEST(HsxReader, DataTimeWindows) {
  // Seconds past midnight of the TND date: from 0 (a file logged just after
  // midnight) to 172800 (into the second day).
  struct Case {
    const char* record;
    std::optional<double> time;
  };
  // Both limits belong to the window: 0 and 172800 (2 * 86400) are taken, -0.5 and 172800.5 are
  // not. Zero is a real time, hence the optional instead of a special value. Where the time stands
  // depends on the tag: token 2 for POS or RMB, token 1 for TOP, which has no device number.
  const std::vector<Case> cases = {
      {"POS 1 0 1 2", 0.0},
      {"POS 1 1800.5 1 2", 1800.5},
      {"HCP 3 10000 0 0 0", 10000.0},
      {"POS 1 -0.5 1 2", std::nullopt},
      {"POS 1 172800 1 2", 172800.0},
      {"GYR 1 172800.5 1", std::nullopt},
      {"SNR 1 50000 1 22 0 x", 50000.0},
      {"CAB 1 50000.25", 50000.25},
      {"EC1 1 50000 12.5", std::nullopt},  // carries no time here
      {"RMB 0 10000 1c 0 0009 4 1500 1", 10000.0},
      {"RMB 0 99.99 1c", 99.99},
      {"RMB 0 0 1c", 0.0},
      {"RMB 50000", std::nullopt},        // the device number is no time
      {"RSS 0 1_000.5 0 4 4", 1000.5},    // the number rule's underscores
      {"RSS 0 45 0 4 4", 45.0},
      {"RSS 0 nan 0 4 4", std::nullopt},
      {"TOP 10000 1 2", 10000.0},
      {"TOP 12.5", 12.5},
      {"TOP 172800.5", std::nullopt},
      {"POS 1 abc 1 2", std::nullopt},
  };
  for (const auto& c : cases) {
    const Summary s = parse_text(std::string("EOH\n") + c.record + "\n");
    // With a single timed record the first and the last time are the same, so one expected value
    // serves both ends.
    EXPECT_EQ(s.data_start, c.time) << c.record;
    EXPECT_EQ(s.data_end, c.time) << c.record;
  }
}

TEST(HsxReader, FileLoggedAfterMidnightHasItsTimes) {
  // Logged from 00:00:40 to 00:45:00: every time lies below 10100 s, and
  // the first RMB and RSS records below 100 s.
  const Summary s = parse_hsx(fixture("after_midnight.hsx"));
  // 40.25 s is 00:00:40.25 and 2700.5 s is 00:45:00.50. A lower limit above zero in the time
  // window would move the start.
  EXPECT_EQ(s.data_start, 40.25);
  EXPECT_EQ(s.data_end, 2700.5);
}

TEST(HsxReader, DataCountsInFirstAppearanceOrderAndRecordTagsNeverCount) {
  // The POS before EOH is not counted, rmb and RMB fall together, and HSX, DEV, TND and INI keep
  // their own handling after EOH. [Tag] is no geodesy line, so it counts as an ordinary tag in
  // upper case.
  const Summary s = parse_text(
      "DEV 1 1 x\nPOS 1 20000 1 2\nEOH\nrmb 0 20000\nPOS 1 20001\nRMB 0 20002\nHSX 9\nDEV 2 1 y\nTND a b\n"
      "INI A=1\n[Tag]\n");
  const std::vector<std::pair<std::string, std::uint64_t>> counts = {{"RMB", 2}, {"POS", 1}, {"[TAG]", 1}};
  EXPECT_EQ(s.data_counts, counts);
  EXPECT_EQ(s.hsx_version, "9");  // header records keep working after EOH
  EXPECT_EQ(s.devices.size(), 2u);
}

TEST(HsxReader, SnrSettingsSets) {
  // The tokens after the tag are device, time, ping, sonar id, count and then the settings. Device
  // 0 starts with 3 sets holding 150, 210 and nothing. Its second record adds 160, 210 and 7 in
  // turn, and 8 and 9 are dropped because only three sets exist.
  const Summary s = parse_text(
      "EOH\n"
      "SNR 0 50000 1 22 3 150 210\n"       // count 3, two settings: sets 0 and 1
      "SNR 0 50001 2 99 5 160 210 7 8 9\n" // later records keep id 22 and 3 sets
      "SNR 1 50002 3 7 x 1 2\n"            // the count does not convert
      "SNR 2 50003 4 7 2\n"                // too few tokens for the settings step
      "SNR 3 50004 5 7 -1 1 2\n");         // a negative count: an entry without settings
  // Only devices 0 and 3 get an entry; the records of devices 1 and 2 are given up before one is
  // made.
  ASSERT_EQ(s.snr_summary.size(), 2u);
  EXPECT_TRUE(s.snr_summary.at(3).fields.empty());
  EXPECT_EQ(s.snr_summary.at(3).sonar_id, 7);
  const SnrEntry& e = s.snr_summary.at(0);
  EXPECT_EQ(e.sonar_id, 22);
  EXPECT_EQ(e.ns, 3);
  ASSERT_EQ(e.fields.size(), 3u);
  EXPECT_EQ(e.fields[0], (std::set<std::string, std::less<>>{"150", "160"}));
  EXPECT_EQ(e.fields[1], (std::set<std::string, std::less<>>{"210"}));
  EXPECT_EQ(e.fields[2], (std::set<std::string, std::less<>>{"7"}));
  // Every SNR record still counts, and its time is read.
  EXPECT_EQ(s.data_counts, (std::vector<std::pair<std::string, std::uint64_t>>{{"SNR", 5}}));
  EXPECT_EQ(s.data_end, 50004.0);
}

TEST(HsxReader, EmptyFile) {
  // An empty file is a valid input, not an error: no lines, no devices, and a header that never
  // ended.
  const Summary s = parse_text("");
  EXPECT_EQ(s.lines, 0u);
  EXPECT_EQ(s.filesize, 0u);
  EXPECT_TRUE(s.devices.empty());
  EXPECT_TRUE(s.in_header);
  EXPECT_FALSE(s.data_start);
  EXPECT_TRUE(s.errors.empty());
}

#if defined(__linux__)
TEST(HsxReader, ReadFailureIsCapturedInErrors) {
  // /proc/self/mem opens as a regular file, but reading it at offset 0 fails.
  const Summary s = parse_hsx("/proc/self/mem");
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0], "Could not read the file: Input/output error");
  EXPECT_EQ(s.lines, 0u);
}
#endif

TEST(HsxReader, OpenFailureIsCapturedInErrors) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  TempFile file("HSX 8\n");
  // If the mode did not change, the file would stay readable and the checks below would mislead.
  // The folder can still be removed afterwards, as deleting a file needs rights on its folder.
  ASSERT_EQ(chmod(file.path().c_str(), 0), 0);
  const Summary denied = parse_hsx(file.path());
  ASSERT_EQ(denied.errors.size(), 1u);
  EXPECT_EQ(denied.errors[0], "Could not open the file: Permission denied");
  EXPECT_FALSE(denied.hsx_version);
  // The six bytes of "HSX 8" with its line end: the size is known even though the contents could
  // not be opened.
  EXPECT_EQ(denied.filesize, 6u);
}

TEST(HsxReader, MissingFileRaises) {
  // A missing path throws, while a failure to open or read an existing file comes back in errors,
  // so a caller has to handle both.
  EXPECT_THROW(parse_hsx("/nonexistent/folder/survey.hsx"), std::filesystem::filesystem_error);
}

TEST(HsxReader, SecsToHms) {
  // Rounding to hundredths comes before the split into fields, so a carry runs through: 3659.996
  // becomes 3660.00 and prints 01:01:00.00, not 01:00:60.00. Hours do not wrap at 24, which keeps
  // times of the second day distinct.
  const std::vector<std::pair<double, std::string>> cases = {
      {45296.5, "12:34:56.50"}, {100, "00:01:40.00"},     {3659.996, "01:01:00.00"},
      {7199.999, "02:00:00.00"}, {172800, "48:00:00.00"}, {59.994, "00:00:59.99"},
      {0, "00:00:00.00"},       {86399.999, "24:00:00.00"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(secs_to_hms(secs), text) << secs;
}

TEST(HsxReader, CapabilityCodes) {
  // Codes are sums of bits that are named separately: 32771 is 32768 + 3, and 3 alone gives
  // Position, so the rest gives Extended. A code with no named bit is shown as its number.
  EXPECT_EQ(decode_dev_caps(3), "Position");
  EXPECT_EQ(decode_dev_caps(48), "Depth, Heading");
  EXPECT_EQ(decode_dev_caps(32771), "Position, Extended");
  EXPECT_EQ(decode_dev_caps(64), "code 64");
  // DV2 codes have a table of their own: 517 = 512 + 4 + 1 gives three names, and bit 64, unnamed
  // for DEV, takes part in 0x60.
  EXPECT_EQ(decode_dv2_caps(517), "Multibeam, GPS, MRU");
  EXPECT_EQ(decode_dv2_caps(1024), "code 1024");
  EXPECT_EQ(decode_dv2_caps(0x60), "Gyro, Tide");
  EXPECT_EQ(offset_label(4), "Sonar Head 2");
  EXPECT_EQ(offset_label(7), "Offset 7");
  EXPECT_EQ(PROJ_CODES.at("GEO"), "Geographic (Lat/Lon)");
  EXPECT_EQ(PROJ_CODES.size(), 18u);
  EXPECT_EQ(UNIT_NAMES.at(0), "Meters");
  EXPECT_EQ(UNIT_NAMES.at(1), "US Survey Feet");
  EXPECT_EQ(UNIT_NAMES.at(2), "International Feet");
}

}  // namespace
}  // namespace corvalen::hsx
