// The HSX reader on files in the shapes real writers produce: the RAW
// dialect's OFF offsets, single-beam EC1 logs, times that wrap past midnight
// or lie below 0, a missing EOH line, joined files and decimal-comma times.
// Each shape either reads to the right figures or is named under the parse
// warnings.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/number_text.h"
#include "hsx_analyzer.h"
#include "support/test_support.h"

namespace corvalen::hsx {
namespace {

using Counts = std::vector<std::pair<std::string, std::uint64_t>>;

std::string fixture(const std::string& name) { return testing::data_path("file_analyzers/hsx/" + name); }

Summary parse_text(const std::string& bytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("survey.hsx").toStdString();
  std::ofstream(path, std::ios::binary) << bytes;
  return parse_hsx(path);
}

struct Shape {
  const char* name;  // a fixture file, or a label for inline text
  std::string text;  // empty: read the fixture
  std::optional<double> start, end;
  std::vector<std::string> warnings;
  Counts counts;
  std::function<void(const Summary&)> more;  // further checks, when any
};

void check(const Shape& c) {
  SCOPED_TRACE(c.name);
  const Summary s = c.text.empty() ? parse_hsx(fixture(c.name)) : parse_text(c.text);
  EXPECT_EQ(s.data_start, c.start);
  EXPECT_EQ(s.data_end, c.end);
  EXPECT_EQ(s.errors, c.warnings);
  EXPECT_EQ(s.data_counts, c.counts);
  EXPECT_TRUE(s.hsx_records);
  if (c.more) c.more(s);
}

// The names of the encoding fixtures, whatever the file's encoding.
void windows_names(const Summary& s) {
  EXPECT_EQ(s.lines, 9u);
  EXPECT_EQ(s.surveyor, "Jos\u00e9 M\u00fcller");
  EXPECT_EQ(s.vessel, "R\u00e9son Explorer");
  EXPECT_EQ(s.devices.at(0).name, "R\u00e9son SeaBat");
  EXPECT_DOUBLE_EQ(s.devices.at(0).offset("Sonar Head 1")->Vertical, 2.3);
  EXPECT_EQ(s.hsx_version, "8");  // the byte-order mark is no part of the first line
}

TEST(HsxShapes, FixturesAsWritersProduceThem) {
  const std::vector<Shape> cases = {
      // RAW dialect: no HSX or TND line, offsets in OFF records, a
      // single-beam log of EC1 records only (14 s long).
      {"raw_dialect.hsx", "", 43200.25, 43214.25, {}, {{"EC1", 3}},
       [](const Summary& s) {
         EXPECT_FALSE(s.hsx_version);
         EXPECT_FALSE(s.date);
         ASSERT_EQ(s.devices.size(), 2u);
         const Device& sounder = s.devices.at(0);
         EXPECT_EQ(sounder.name, "Echosounder");
         ASSERT_EQ(sounder.offsets.size(), 1u);
         EXPECT_EQ(sounder.offsets[0].first, "Position Antenna");  // as OF2 offset number 0
         EXPECT_DOUBLE_EQ(sounder.offsets[0].second.Starboard, 0.25);
         EXPECT_DOUBLE_EQ(sounder.offsets[0].second.Forward, 1.10);
         EXPECT_DOUBLE_EQ(sounder.offsets[0].second.Vertical, 0.45);
         EXPECT_DOUBLE_EQ(sounder.rotation("Position Antenna")->Yaw, 0.50);
         EXPECT_DOUBLE_EQ(sounder.rotation("Position Antenna")->Roll, -0.20);
         EXPECT_DOUBLE_EQ(sounder.rotation("Position Antenna")->Pitch, 0.10);
         EXPECT_DOUBLE_EQ(s.devices.at(1).offset("Position Antenna")->Vertical, -3.5);
       }},
      // The header ends without EOH; the first EC1 record (line 4) begins the data.
      {"raw_no_eoh.hsx", "", 36000.0, 36002.5, {"No EOH line: data read from line 4"}, {{"EC1", 3}},
       [](const Summary& s) {
         EXPECT_FALSE(s.in_header);
         EXPECT_EQ(s.devices.at(0).offset("Position Antenna")->Vertical, 0.5);
       }},
      {"no_eoh.hsx", "", 36000.0, 36001.0, {"No EOH line: data read from line 6"},
       {{"POS", 1}, {"GYR", 1}, {"RMB", 1}},
       [](const Summary& s) { EXPECT_EQ(s.devices.at(0).offsets.size(), 1u); }},
      // 23:59:55 to 00:00:09 the next day: 14 s, not 23 h 59 m. "2 records":
      // the timed records read with a day added, from the wrap on.
      {"midnight_wrap.hsx", "", 86395.0, 86409.0, {"Times wrap past midnight at line 6 (2 records)"},
       {{"POS", 2}, {"GYR", 2}}},
      {"negative_times.hsx", "", -60.0, 60.0, {"4 records have negative times, first at line 4"},
       {{"POS", 3}, {"GYR", 1}, {"HCP", 1}, {"EC1", 1}}},
      // copy /b of two files: the second header's VER is no data record, and
      // the report keeps the first date.
      {"joined.hsx", "", 36000.0, 36310.0, {"A second file header starts at line 6 (12/02/2010): joined files?"},
       {{"POS", 4}},
       [](const Summary& s) {
         EXPECT_EQ(s.date, "12/01/2010");
         EXPECT_EQ(s.start_time, "10:00:00");
         EXPECT_FALSE(s.in_header);
       }},
      // Decimal commas: no time is read, and the warning says why.
      {"decimal_comma.hsx", "", std::nullopt, std::nullopt, {"3 records have decimal-comma times, first at line 5"},
       {{"POS", 1}, {"GYR", 1}, {"EC1", 1}}},
      // As Windows programs save text: UTF-16 with a byte-order mark (read
      // as it is, no warning), or Windows-1252 bytes (read, and said so).
      {"utf16le.hsx", "", 36000.0, 36010.5, {}, {{"POS", 1}, {"GYR", 1}}, windows_names},
      {"utf16be.hsx", "", 36000.0, 36010.5, {}, {{"POS", 1}, {"GYR", 1}}, windows_names},
      {"windows1252.hsx", "", 36000.0, 36010.5, {"Text decoded as Windows-1252"}, {{"POS", 1}, {"GYR", 1}},
       windows_names},
      // Power loss: 20 NUL bytes before the record of line 5, which is read.
      {"nul_middle.hsx", "", 36000.0, 36010.0, {"20 NUL bytes skipped from line 5"}, {{"POS", 2}, {"GYR", 1}},
       [](const Summary& s) { EXPECT_EQ(s.lines, 7u); }},
      // A file padded with NULs after its last line: the run stands on the
      // line after it.
      {"nul_end.hsx", "", 36005.0, 36005.0, {"512 NUL bytes skipped from line 6"}, {{"GYR", 1}},
       [](const Summary& s) { EXPECT_EQ(s.lines, 5u); }},
  };
  for (const auto& c : cases) check(c);
}

TEST(HsxShapes, OffRecords) {
  // OFF dn starboard forward vertical yaw roll pitch latency: the latency may
  // be left out but must convert when given; a later OFF replaces the first,
  // and OF2 offset number 0 is the same mounting point.
  const Summary s = parse_text(
      "OFF 1 1 2 3 4 5 6\n"
      "OFF 2 1 2 3 4 5\n"           // too short
      "OFF 3 1 2 3 4 5 6 x\n"       // latency does not convert
      "OFF 4 1 2 3 4 5 six 0\n"     // a rotation does not convert
      "DEV 5 1 \"GNSS\"\nOFF 5 0.5 0.5 0.5 0 0 0 0\nOF2 5 0 -1 -2 -3 0.1 0.2 0.3 0\n"
      "OF2 6 3 1 1 1 0 0 0 0\nOFF 6 9 9 9 0 0 0 0\n"
      "EOH\nOFF 7 1 1 1 0 0 0 0\n");  // after EOH too, and never a data record
  EXPECT_EQ(s.devices.size(), 4u);
  const Device& one = s.devices.at(1);
  EXPECT_EQ(one.name, "Device 1");
  EXPECT_EQ(one.type, "OFF");
  EXPECT_DOUBLE_EQ(one.rotation("Position Antenna")->Pitch, 6.0);
  EXPECT_DOUBLE_EQ(s.devices.at(5).offset("Position Antenna")->Starboard, -1.0);
  EXPECT_EQ(s.devices.at(5).name, "GNSS");
  const Device& six = s.devices.at(6);
  ASSERT_EQ(six.offsets.size(), 2u);
  EXPECT_EQ(six.offsets[0].first, "Sonar Head 1");
  EXPECT_EQ(six.offsets[1].first, "Position Antenna");
  EXPECT_TRUE(s.devices.count(7));
  EXPECT_TRUE(s.data_counts.empty());
}

TEST(HsxShapes, EveryTimedTagGivesItsTime) {
  // Token 2 after the device number, token 1 for TOP; tags without a time
  // (HVF's is that of its settings, PSA, PAN, unknown tags) give none.
  struct Case {
    const char* record;
    std::optional<double> time;
  };
  const std::vector<Case> cases = {
      {"POS 1 30000.5 512000 4412000", 30000.5}, {"GYR 1 30000.5 90", 30000.5},
      {"HCP 1 30000.5 0 0 0", 30000.5},         {"EC1 1 30000.5 12.5", 30000.5},
      {"GPS 1 30000.5 0 0 1 2 9", 30000.5},     {"TID 99 30000.5 0.35", 30000.5},
      {"DFT 99 30000.5 0.12", 30000.5},         {"FIX 1 30000.5 17", 30000.5},
      {"CAB 1 30000.5 20", 30000.5},            {"SVM 1 30000.5 1500", 30000.5},
      {"SNR 1 30000.5 1 22 1 50", 30000.5},     {"RMB 0 30000.5 1c 0 8 4 1500 1", 30000.5},
      {"RSS 0 30000.5 0 2 2 1500 1 12 2000", 30000.5}, {"TOP 30000.5 1 2 3", 30000.5},
      {"tid 99 30000.5 0.35", 30000.5},  // tags in any case
      {"TID 30000.5", std::nullopt},     // the device number is no time
      {"SVM 1", std::nullopt},
      {"HVF 99 30000.5 0.5 200", std::nullopt}, {"PSA 1 30000.5 1 0 0", std::nullopt},
      {"PAN 1 30000.5 0 0", std::nullopt},      {"XYZ 1 30000.5", std::nullopt},
  };
  for (const auto& c : cases) {
    const Summary s = parse_text(std::string("EOH\n") + c.record + "\n");
    EXPECT_EQ(s.data_start, c.time) << c.record;
    EXPECT_EQ(s.data_end, c.time) << c.record;
  }
}

TEST(HsxShapes, EdgesOfTheTimeRules) {
  const std::vector<Shape> cases = {
      {"a drop of exactly half a day is records out of order", "EOH\nPOS 1 86000 1 2\nPOS 1 42800 1 2\n", 42800.0,
       86000.0, {}, {{"POS", 2}}},
      {"a drop of more than half a day wraps", "EOH\nPOS 1 50000.5 1 2\nPOS 1 6800 1 2\n", 50000.5, 93200.0,
       {"Times wrap past midnight at line 3 (1 record)"}, {{"POS", 2}}},
      // Only timed records count: the PSA and XYZ records carry no time.
      {"records without a time neither wrap nor count",
       "EOH\nPOS 1 86399 1 2\nPSA 1 5 0 0\nPOS 1 1 1 2\nXYZ 1\nGYR 1 2 90\n", 86399.0, 86402.0,
       {"Times wrap past midnight at line 4 (2 records)"}, {{"POS", 2}, {"PSA", 1}, {"XYZ", 1}, {"GYR", 1}}},
      {"two wraps add two days",
       "EOH\nPOS 1 80000 1 2\nPOS 1 100 1 2\nPOS 1 80000 1 2\nPOS 1 100 1 2\n", 80000.0, 172900.0,
       {"Times wrap past midnight 2 times, first at line 3 (3 records)"}, {{"POS", 4}}},
      {"one negative time", "EOH\nPOS 1 -0.5 1 2\nPOS 1 10 1 2\n", -0.5, 10.0,
       {"1 record has a negative time, first at line 2"}, {{"POS", 2}}},
      {"negative times from a day before", "EOH\nPOS 1 -86400 1 2\nPOS 1 -86400.5 1 2\n", -86400.0, -86400.0,
       {"1 record has a negative time, first at line 2"}, {{"POS", 2}}},
      {"one decimal-comma time; other commas are no times",
       "EOH\nGYR 1 1,2,3 9\nGYR 1 ,5 9\nPSA 1 43200,5 0\nGYR 1 -60,25 9\nGYR 1 12,5x 9\n", std::nullopt,
       std::nullopt, {"1 record has a decimal-comma time, first at line 5"}, {{"GYR", 4}, {"PSA", 1}}},
      {"a wrap and negative times are both named",
       "EOH\nPOS 1 -10 1 2\nPOS 1 86390 1 2\nPOS 1 5 1 2\n", -10.0, 86405.0,
       {"Times wrap past midnight at line 4 (1 record)", "1 record has a negative time, first at line 2"},
       {{"POS", 3}}},
  };
  for (const auto& c : cases) check(c);
}

TEST(HsxShapes, HeadersWithoutEohAndJoinedFiles) {
  const std::vector<Shape> cases = {
      // A timed record in a header that an EOH line later ends is no data.
      {"a header with a POS record and an EOH", "DEV 1 1 x\nPOS 1 100 9 9\nEOH\nPOS 1 200 1 2\n", 200.0, 200.0, {},
       {{"POS", 1}}},
      {"a header without EOH and without timed records", "FTP NEW 2\nDEV 1 1 x\nPOS 1 x\nGYR\n", std::nullopt,
       std::nullopt, {}, {},
       [](const Summary& s) { EXPECT_TRUE(s.in_header); }},
      {"a decimal-comma time also begins the data", "FTP NEW 2\nGYR 1 100,5 9\nGYR 1 101,5 9\n", std::nullopt,
       std::nullopt, {"No EOH line: data read from line 2", "2 records have decimal-comma times, first at line 2"},
       {{"GYR", 2}}},
      {"the data begins in an open geodesy block, which ends there",
       "INI [Geodesy]\nINI Units=1.0\nPOS 1 100 1 2\nPOS 1 101 1 2\n", 100.0, 101.0,
       {"No EOH line: data read from line 3"}, {{"POS", 2}},
       [](const Summary& s) { EXPECT_EQ(s.geodesy, (std::map<std::string, std::string>{{"Units", "1.0"}})); }},
      {"a TND after the data starts a second header", 
       "FTP NEW 2\nTND 10:00:00 12/01/2010\nEOH\nPOS 1 100 1 2\ntnd 11:00:00 12/02/2010\nVER 1\nEOH\nPOS 1 200 1 2\n",
       100.0, 200.0, {"A second file header starts at line 5 (12/02/2010): joined files?"}, {{"POS", 2}},
       [](const Summary& s) { EXPECT_EQ(s.date, "12/01/2010"); }},
      // Without a TND the warning has no date; the first file's FTP and HSX stay.
      {"a second header without a date",
       "FTP NEW 2\nHSX 8\nEOH\nPOS 1 100 1 2\nFTP OLD 1\nHSX 9\nTND 10:00:00\nEOH\nPOS 1 200 1 2\n", 100.0, 200.0,
       {"A second file header starts at line 5: joined files?"}, {{"POS", 2}},
       [](const Summary& s) {
         EXPECT_EQ(s.ftp_version, "NEW 2");
         EXPECT_EQ(s.hsx_version, "8");
       }},
      // A later file's header fills in only what the first left out.
      {"the first file had no date", "FTP NEW 2\nEOH\nPOS 1 100 1 2\nFTP NEW 2\nTND 09:00:00 12/02/2010\nEOH\n",
       100.0, 100.0, {"A second file header starts at line 4 (12/02/2010): joined files?"}, {{"POS", 1}},
       [](const Summary& s) { EXPECT_EQ(s.date, "12/02/2010"); }},
      {"three files",
       "FTP NEW 2\nEOH\nPOS 1 100 1 2\nFTP NEW 2\nTND 1:00:00 12/02/2010\nEOH\nFTP NEW 2\nTND 1:00:00 12/03/2010\n"
       "EOH\nFTP NEW 2\nTND 1:00:00 12/04/2010\nEOH\nPOS 1 200 1 2\n",
       100.0, 200.0,
       {"A second file header starts at line 4 (12/02/2010): joined files?",
        "2 more file headers follow, the last at line 10 (12/04/2010)"},
       {{"POS", 2}}},
      {"a TND without a date is no second header (and the record is read as before)",
       "EOH\nPOS 1 100 1 2\nTND a b\nVER 1\n", 100.0, 100.0, {}, {{"POS", 1}, {"VER", 1}},
       [](const Summary& s) { EXPECT_EQ(s.date, "b"); }},
      // Hand-joined: the first file lacks its EOH, the second has one.
      {"a header without EOH ended by another file's header",
       "FTP NEW 2\nPOS 1 100 1 2\nFTP NEW 2\nTND 1:00:00 12/02/2010\nEOH\nPOS 1 200 1 2\n", 100.0, 200.0,
       {"No EOH line: data read from line 2", "A second file header starts at line 3 (12/02/2010): joined files?"},
       {{"POS", 2}}},
      {"a header without EOH ended by another file's dated TND",
       "FTP NEW 2\nPOS 1 100 1 2\nTND 1:00:00 12/02/2010\nEOH\nPOS 1 200 1 2\n", 100.0, 200.0,
       {"No EOH line: data read from line 2", "A second file header starts at line 3 (12/02/2010): joined files?"},
       {{"POS", 2}}, [](const Summary& s) { EXPECT_EQ(s.date, "12/02/2010"); }},
      {"a TND without a date ends no header", "FTP NEW 2\nPOS 1 100 9 9\nTND 10:00 x\nEOH\nPOS 1 200 1 2\n", 200.0,
       200.0, {}, {{"POS", 1}}},
      {"a second header without EOH", "FTP NEW 2\nEOH\nPOS 1 100 1 2\nFTP NEW 2\nVER 1\nPOS 1 200 1 2\n", 100.0,
       200.0, {"No EOH line: data read from line 6", "A second file header starts at line 4: joined files?"},
       {{"POS", 2}}},
  };
  for (const auto& c : cases) check(c);
}

TEST(HsxShapes, OrderOfTheWarnings) {
  // The read's own warnings (lines too long), then the file's shapes, then
  // what the limits left out, then what decoding repaired.
  std::string bytes = "FTP NEW 2\nDEV 0 1 \"R\xE9son\"\n";
  bytes += std::string(3, '\0') + "EC1 0 86399 5\nEC1 0 1 5\n";
  bytes += "X" + std::string(kMaxTagLength, 'Y') + " 1\n";
  bytes += "POS 1 " + std::string(LineReader::kMaxLine, '1') + "\n";
  const Summary s = parse_text(bytes);
  EXPECT_EQ(s.errors, (std::vector<std::string>{
                          "Line 6 is longer than 16 MiB: not read.",
                          "No EOH line: data read from line 3",
                          "Times wrap past midnight at line 4 (1 record)",
                          "Record tags longer than 64 characters are not counted; 1 such record left out.",
                          "3 NUL bytes skipped from line 3",
                          "Text decoded as Windows-1252",
                      }));
  EXPECT_EQ(s.devices.at(0).name, "R\u00e9son");
}

TEST(HsxShapes, NoBreakSpaceBeforeANumberLineMakesNoRecord) {
  // Continuation lines of numbers that begin with U+00A0 (or white space and
  // then U+00A0) are no records, as those that begin with a digit or sign.
  const Summary s = parse_text(
      "EOH\n"
      "RMB 0 20000 1c 0 0009 3 1500 1\n"
      "\xC2\xA0" "12.5 12.4 12.3\n"
      " \t\xC2\xA0-0.5 0.1 0.2\n"
      "\xC2\xA0\xC2\xA0+1 2 3\n");
  EXPECT_EQ(s.lines, 5u);
  EXPECT_EQ(s.data_counts, (Counts{{"RMB", 1}}));
  EXPECT_TRUE(s.errors.empty());
  // A file of such lines alone holds no HSX record.
  EXPECT_FALSE(parse_text("\xC2\xA0" "12.5 12.4\n").hsx_records);
}

TEST(HsxShapes, WhatCountsAsAnHsxRecord) {
  struct Case {
    std::string text;
    bool records;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"\n  \n\t\n", false},
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", false},
      {"xyz 1 2\nABC 100 200\n", false},
      {"12.5 13.5\n-1 2\n", false},
      {"[Other]\nA=1\n", false},
      {"EOH\n", true},
      {"pos 1 100 1 2\n", true},  // a data tag, even in a header without EOH
      {"ELL WGS-84 6378137.000 298.257223563\n", true},
      {"[Geodesy]\nZone = 15\n", true},
      {"INI CentralMeridian=-81.0\n", true},
      {"garbage\nHVF 99 1 2\n", true},
  };
  for (const auto& c : cases) {
    const Summary s = parse_text(c.text);
    EXPECT_EQ(s.hsx_records, c.records) << c.text;
    EXPECT_TRUE(s.read_whole) << c.text;
  }
}

TEST(HsxShapes, WarningsReachTheReport) {
  const std::string report = hsx_analyzer::HSXAnalyzerTool::_format(parse_hsx(fixture("joined.hsx")));
  const auto lines = testing::split_lines(report);
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  PARSE WARNINGS", repeat("\u2500", 60),
                                            "  ! A second file header starts at line 6 (12/02/2010): joined files?",
                                            "", repeat("\u2550", 60)}));
  EXPECT_NE(report.find("    Survey Date:                 12/01/2010\n"), std::string::npos);
}

}  // namespace
}  // namespace corvalen::hsx
