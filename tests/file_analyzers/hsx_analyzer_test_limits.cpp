// The HSX reader on hostile input: what it keeps stays within its limits,
// and the parse warnings say what it left out. Files are generated just over
// each limit.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hsx_analyzer.h"
#include "support/test_support.h"

namespace corvalen::hsx {
namespace {

class Limits : public ::testing::Test {
 protected:
  Summary parse(const std::string& bytes, std::size_t max_line = LineReader::kMaxLine) {
    const std::string path = dir_.filePath("hostile.hsx").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return parse_hsx(path, nullptr, max_line);
  }
  QTemporaryDir dir_;
};

TEST_F(Limits, LineLongerThan16MiBIsNotHeld) {
  std::string bytes = "HSX 8\nEOH\n";
  bytes += "SNR 0 100 1 22 ";
  bytes.append((std::size_t{16} << 20) + 1, '7');
  bytes += "\nPOS 1 200 1 2\n";
  const Summary s = parse(bytes);
  EXPECT_EQ(s.lines, 4u);
  EXPECT_EQ(s.unreadable_lines, 1u);
  EXPECT_EQ(s.errors, (std::vector<std::string>{"Line 3 is longer than 16 MiB: not read."}));
  // The lines after it are read as usual; the long one counts nowhere else.
  EXPECT_EQ(s.data_counts, (std::vector<std::pair<std::string, std::uint64_t>>{{"POS", 1}}));
  EXPECT_EQ(s.data_start, 200.0);
}

TEST_F(Limits, OnlyTheFirstLongLinesAreNamed) {
  std::string bytes = "EOH\n";
  for (int i = 0; i < 12; ++i) bytes += "POS 1 300 " + std::string(100, '1') + "\nGYR 1 300 1\n";
  const Summary s = parse(bytes, 64);
  EXPECT_EQ(s.unreadable_lines, 12u);
  ASSERT_EQ(s.errors.size(), kMaxNamedLines + 1);
  EXPECT_EQ(s.errors[0], "Line 2 is longer than 64 bytes: not read.");
  EXPECT_EQ(s.errors[9], "Line 20 is longer than 64 bytes: not read.");
  EXPECT_EQ(s.errors[10], "2 more lines longer than 64 bytes: not read.");
  EXPECT_EQ(s.data_counts, (std::vector<std::pair<std::string, std::uint64_t>>{{"GYR", 12}}));
}

TEST_F(Limits, DevicesAndOffsets) {
  std::ostringstream out;
  for (std::size_t n = 0; n <= kMaxDevices; ++n) out << "DEV " << n << " 1 \"Unit " << n << "\"\n";
  out << "DV2 99999 4 0 1\nOF2 99998 0 1 2 3 0 0 0 0\n";     // new devices beyond the limit
  out << "DEV 7 16 \"Renamed\"\n";                           // known devices still update
  for (std::size_t n = 0; n <= kMaxOffsets; ++n) out << "OF2 " << n % 8 << " " << n << " 1 2 3 0 0 0 0\n";
  out << "OF2 3 3 9 9 9 0 0 0 0\n";  // a known offset is replaced
  const Summary s = parse(out.str());
  EXPECT_EQ(s.devices.size(), kMaxDevices);
  EXPECT_FALSE(s.devices.count(static_cast<std::int64_t>(kMaxDevices)));
  EXPECT_EQ(s.devices.at(7).name, "Renamed");
  std::size_t offsets = 0;
  for (const auto& [n, d] : s.devices) offsets += d.offsets.size();
  EXPECT_EQ(offsets, kMaxOffsets);
  EXPECT_DOUBLE_EQ(s.devices.at(3).offset("Sonar Head 1")->Starboard, 9.0);
  EXPECT_EQ(s.errors, (std::vector<std::string>{
                          "Only the first 4,096 devices are kept; 3 records of further devices left out.",
                          "Only the first 4,096 offsets are kept; 1 OF2 record of further offsets left out."}));
}

TEST_F(Limits, RecordTags) {
  std::ostringstream out;
  out << "EOH\n";
  for (std::size_t n = 0; n <= kMaxTags; ++n) out << "T" << n << " 1 2\n";
  out << "T0 1 2\nT" << kMaxTags << " 1 2\n";
  out << "X" << std::string(kMaxTagLength, 'Y') << " 1 2\n";
  const Summary s = parse(out.str());
  ASSERT_EQ(s.data_counts.size(), kMaxTags);
  EXPECT_EQ(s.data_counts[0], (std::pair<std::string, std::uint64_t>{"T0", 2}));
  EXPECT_EQ(s.errors, (std::vector<std::string>{
                          "Only the first 4,096 record tags are counted; 2 records of further tags left out.",
                          "Record tags longer than 64 characters are not counted; 1 such record left out."}));
}

TEST_F(Limits, SnrSettings) {
  std::ostringstream out;
  out << "EOH\nSNR 0 100 1 22 70";
  for (int i = 0; i < 70; ++i) out << " " << i;
  out << "\n";
  // 257 distinct values of setting 0, one of them too long to keep.
  for (std::size_t v = 0; v <= kMaxSnrValuesPerSetting; ++v) out << "SNR 0 100 1 22 70 v" << v << "\n";
  out << "SNR 0 100 1 22 70 " << std::string(kMaxSnrValueLength + 1, 'w') << "\n";
  // More devices with SNR records than the limit.
  for (std::size_t n = 1; n <= kMaxDevices; ++n) out << "SNR " << n << " 100 1 22 1 5\n";
  const Summary s = parse(out.str());
  const SnrEntry& e = s.snr_summary.at(0);
  EXPECT_EQ(e.fields.size(), kMaxSnrSettings);
  EXPECT_EQ(e.fields[63], (std::set<std::string, std::less<>>{"63"}));
  EXPECT_EQ(e.fields[0].size(), kMaxSnrValuesPerSetting);
  EXPECT_EQ(s.snr_summary.size(), kMaxDevices);
  EXPECT_EQ(s.errors, (std::vector<std::string>{
                          "Only the SNR settings of the first 4,096 devices are kept; 1 SNR record of further "
                          "devices left out.",
                          "Only the first 64 settings of an SNR record are read; 6 further settings left out.",
                          "Only 256 distinct values per SNR setting and 16,384 in all are kept; 2 further values "
                          "left out.",
                          "SNR setting values longer than 64 characters are not kept; 1 such value left out."}));
  // Every record still counts.
  EXPECT_EQ(s.data_counts[0].second, 1u + kMaxSnrValuesPerSetting + 1u + 1u + kMaxDevices);
}

TEST_F(Limits, SnrValuesInAll) {
  // 64 settings of 257 devices, each value new: more than 16,384 in all.
  std::ostringstream out;
  out << "EOH\n";
  for (int dev = 0; dev < 257; ++dev) {
    out << "SNR " << dev << " 100 1 22 64";
    for (int i = 0; i < 64; ++i) out << " " << dev * 64 + i;
    out << "\n";
  }
  const Summary s = parse(out.str());
  std::size_t values = 0;
  for (const auto& [n, e] : s.snr_summary) {
    for (const auto& set : e.fields) values += set.size();
  }
  EXPECT_EQ(values, kMaxSnrValues);
  EXPECT_EQ(s.errors, (std::vector<std::string>{"Only 256 distinct values per SNR setting and 16,384 in all are "
                                                "kept; 64 further values left out."}));
}

TEST_F(Limits, HeaderTextsAndGeodesyEntries) {
  const std::string long_name(kMaxText + 5, 'n');
  std::ostringstream out;
  out << "DEV 1 1 \"" << long_name << "\"\n";
  out << "INF \"" << long_name << "\" \"Vessel\" 1500\n";
  out << "INI [Geodesy]\n";
  // Characters, not bytes, count: 1,024 of them with "é" are kept whole.
  out << "INI Long=" << std::string(kMaxText, 'g') << "\u00e9\n";
  out << "INI Exact=" << std::string(kMaxText - 1, 'g') << "\u00e9\n";
  for (std::size_t k = 2; k <= kMaxGeodesyEntries; ++k) out << "INI K" << k << "=v\n";
  out << "INI K2=changed\nEOH\n";
  const Summary s = parse(out.str());
  const std::string cut = std::string(kMaxText, 'n') + "\u2026";
  EXPECT_EQ(s.devices.at(1).name, cut);
  EXPECT_EQ(s.surveyor, cut);
  EXPECT_EQ(s.vessel, "Vessel");
  EXPECT_EQ(s.sound_vel, 1500.0);
  EXPECT_EQ(s.geodesy.size(), kMaxGeodesyEntries);
  EXPECT_EQ(s.geodesy.at("K2"), "changed");  // a kept key still updates
  EXPECT_EQ(s.geodesy.at("Long"), std::string(kMaxText, 'g') + "\u2026");
  EXPECT_EQ(s.geodesy.at("Exact"), std::string(kMaxText - 1, 'g') + "\u00e9");
  EXPECT_FALSE(s.geodesy.count("K256"));
  EXPECT_EQ(s.errors, (std::vector<std::string>{
                          "Only the first 256 geodesy entries are kept; 1 further entry left out.",
                          "3 texts longer than 256 characters cut short, ending in \u2026."}));
}

TEST_F(Limits, ManyTokensOnOneHeaderLine) {
  // Lines of blank-separated tokens are not split up front: the records
  // read what they need.
  std::string inf = "INF \"a b\"";
  for (int i = 0; i < 200000; ++i) inf += " \"\"";
  inf += " 1480\n";
  std::string ftp = "FTP";
  for (int i = 0; i < 200000; ++i) ftp += " x";
  const Summary s = parse(inf + ftp + "\n");
  EXPECT_EQ(s.surveyor, "a b");
  EXPECT_EQ(s.vessel, "");
  EXPECT_EQ(s.sound_vel, 1480.0);
  ASSERT_TRUE(s.ftp_version);
  EXPECT_EQ(s.ftp_version->size(), kMaxText + std::string("\u2026").size());
}

TEST_F(Limits, ParseWarningsReachTheReport) {
  std::string bytes = "EOH\n";
  bytes += "X" + std::string(kMaxTagLength, 'Y') + "\n";
  const Summary s = parse(bytes);
  const auto lines = testing::split_lines(hsx_analyzer::HSXAnalyzerTool::_format(s));
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail[0], "  PARSE WARNINGS");
  EXPECT_EQ(tail[2], "  ! Record tags longer than 64 characters are not counted; 1 such record left out.");
}

}  // namespace
}  // namespace corvalen::hsx
