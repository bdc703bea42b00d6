// The HSX reader on hostile input: what it keeps stays within its limits,
// and the parse warnings say what it left out. Files are generated just over
// each limit.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hsx_analyzer.h"
#include "hsx_analyzer/hsx_consistency.h"
#include "hsx_analyzer/hsx_track_export.h"
#include "support/test_support.h"

namespace corvalen::hsx {
namespace {

// Feeds generated HSX texts to parse_hsx and checks both what the Summary keeps and the exact
// warnings about what it left out. Each test writes its text through parse, which stores it in the
// fixture's temporary folder and reads it back from disk. The inputs are built from the reader's
// own limit constants, mostly one item over, so that the last item is the one dropped; the warning
// texts spell the limits out in figures and have to change with the constants. The last tests
// follow the Summary onward, into the comparison of files, the grid of the track export and the
// report.
class Limits : public ::testing::Test {
 protected:
  // A small max_line lets a test reach the line limit without megabytes of input. Each call
  // overwrites the same file, so one test can parse many texts in turn.
  Summary parse(const std::string& bytes, std::size_t max_line = LineReader::kMaxLine) {
    const std::string path = dir_.filePath("hostile.hsx").toStdString();
    // Binary mode keeps bytes and line ends as given, and the unnamed stream is closed before the
    // parser opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return parse_hsx(path, nullptr, max_line);
  }
  QTemporaryDir dir_;
};

TEST_F(Limits, LineLongerThan16MiBIsNotHeld) {
  std::string bytes = "HSX 8\nEOH\n";
  bytes += "SNR 0 100 1 22 ";
  // The run of digits alone is one byte over 16 MiB, so the line is too long whatever precedes it.
  bytes.append((std::size_t{16} << 20) + 1, '7');
  bytes += "\nPOS 1 200 1 2\n";
  const Summary s = parse(bytes);
  // The line that was not read still counts, which keeps the numbers of later lines right.
  EXPECT_EQ(s.lines, 4u);
  EXPECT_EQ(s.unreadable_lines, 1u);
  EXPECT_EQ(s.errors, (std::vector<std::string>{"Line 3 is longer than 16 MiB: not read."}));
  // The lines after it are read as usual; the long one counts nowhere else.
  EXPECT_EQ(s.data_counts, (std::vector<std::pair<std::string, std::uint64_t>>{{"POS", 1}}));
  // The long line carries time 100; a start of 200 shows that nothing in it was used.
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
  // Counting up to and including the limit gives 4,097 devices. Number 4096 is dropped, and with
  // the two records on the next line that makes the 3 in the warning.
  for (std::size_t n = 0; n <= kMaxDevices; ++n) out << "DEV " << n << " 1 \"Unit " << n << "\"\n";
  out << "DV2 99999 4 0 1\nOF2 99998 0 1 2 3 0 0 0 0\n";     // new devices beyond the limit
  out << "DEV 7 16 \"Renamed\"\n";                           // known devices still update
  // 4,097 distinct offsets spread over devices 0 to 7, all of them kept, so only the offset limit
  // can apply. The last one is left out.
  for (std::size_t n = 0; n <= kMaxOffsets; ++n) out << "OF2 " << n % 8 << " " << n << " 1 2 3 0 0 0 0\n";
  // Device 3 already holds offset 3 from the loop (3 % 8 = 3), so this record replaces it even
  // though the limit is reached, and it does not add to the count left out.
  out << "OF2 3 3 9 9 9 0 0 0 0\n";  // a known offset is replaced
  const Summary s = parse(out.str());
  EXPECT_EQ(s.devices.size(), kMaxDevices);
  EXPECT_FALSE(s.devices.count(static_cast<std::int64_t>(kMaxDevices)));
  EXPECT_EQ(s.devices.at(7).name, "Renamed");
  std::size_t offsets = 0;
  // The limit applies to the offsets of all devices together, hence the sum.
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
  // T0 to T4096 is one tag more than is counted.
  for (std::size_t n = 0; n <= kMaxTags; ++n) out << "T" << n << " 1 2\n";
  // T0 is known and rises to 2. The tag over the limit appears a second time, so the warning
  // speaks of 2 records although it is one tag.
  out << "T0 1 2\nT" << kMaxTags << " 1 2\n";
  // With the X in front the tag has 65 characters, one more than allowed.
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
  // 70 values, of which 64 are kept; the other 6 are the further settings in the warning.
  for (int i = 0; i < 70; ++i) out << " " << i;
  out << "\n";
  // 257 distinct values of setting 0, one of them too long to keep.
  for (std::size_t v = 0; v <= kMaxSnrValuesPerSetting; ++v) out << "SNR 0 100 1 22 70 v" << v << "\n";
  // One character too long, so it is counted under the length warning and not among the values
  // over the limit.
  out << "SNR 0 100 1 22 70 " << std::string(kMaxSnrValueLength + 1, 'w') << "\n";
  // More devices with SNR records than the limit.
  for (std::size_t n = 1; n <= kMaxDevices; ++n) out << "SNR " << n << " 100 1 22 1 5\n";
  const Summary s = parse(out.str());
  const SnrEntry& e = s.snr_summary.at(0);
  EXPECT_EQ(e.fields.size(), kMaxSnrSettings);
  // The last setting kept. Only the first record reaches that far, so it holds a single value.
  EXPECT_EQ(e.fields[63], (std::set<std::string, std::less<>>{"63"}));
  // The first record already gave setting 0 the value "0". That leaves room for v0 to v254; v255
  // and v256 are the 2 further values in the warning.
  EXPECT_EQ(e.fields[0].size(), kMaxSnrValuesPerSetting);
  // Devices 0 to 4096 sent SNR records, and the last of them is left out.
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
    // Each number occurs once in the whole file, and each setting of a device gets just one value,
    // so the limit per setting stays out of play.
    for (int i = 0; i < 64; ++i) out << " " << dev * 64 + i;
    out << "\n";
  }
  const Summary s = parse(out.str());
  std::size_t values = 0;
  for (const auto& [n, e] : s.snr_summary) {
    for (const auto& set : e.fields) values += set.size();
  }
  // 257 * 64 = 16,448 values were sent; the 64 over 16,384 are the whole of the last device.
  EXPECT_EQ(values, kMaxSnrValues);
  EXPECT_EQ(s.errors, (std::vector<std::string>{"Only 256 distinct values per SNR setting and 16,384 in all are "
                                                "kept; 64 further values left out."}));
}

TEST_F(Limits, HeaderTextsAndGeodesyEntries) {
  // Five characters over the limit of 256, for the two header texts that are to be cut.
  const std::string long_name(kMaxText + 5, 'n');
  std::ostringstream out;
  out << "DEV 1 1 \"" << long_name << "\"\n";
  out << "INF \"" << long_name << "\" \"Vessel\" 1500\n";
  out << "INI [Geodesy]\n";
  // Characters, not bytes, count: 1,024 of them with "é" are kept whole.
  out << "INI Long=" << std::string(kMaxText, 'g') << "\u00e9\n";
  // 255 letters and one "é" are 256 characters but 257 bytes: counting bytes would cut this value.
  // The entry before it has 257 characters and is cut.
  out << "INI Exact=" << std::string(kMaxText - 1, 'g') << "\u00e9\n";
  // K2 to K256 are 255 entries. With Long and Exact that makes 257, so K256 is the one left out.
  for (std::size_t k = 2; k <= kMaxGeodesyEntries; ++k) out << "INI K" << k << "=v\n";
  out << "INI K2=changed\nEOH\n";
  const Summary s = parse(out.str());
  // The ellipsis is added after the 256 characters kept, not counted among them.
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
  // About 600 kB on one line, well below the 16 MiB at which a line is not read at all.
  for (int i = 0; i < 200000; ++i) inf += " \"\"";
  inf += " 1480\n";
  std::string ftp = "FTP";
  for (int i = 0; i < 200000; ++i) ftp += " x";
  const Summary s = parse(inf + ftp + "\n");
  EXPECT_EQ(s.surveyor, "a b");
  EXPECT_EQ(s.vessel, "");
  // The number stands behind 200,001 quoted texts and still has to be found.
  EXPECT_EQ(s.sound_vel, 1480.0);
  ASSERT_TRUE(s.ftp_version);
  // size() counts bytes: 256 for the text, which is plain ASCII, and those of the ellipsis.
  EXPECT_EQ(s.ftp_version->size(), kMaxText + std::string("\u2026").size());
}

// The PRO, ELL and DTM records two ways: as the comparison across files
// shows them (tokens joined by single blanks, cut as any kept text) and as
// the grid of the track export reads them (the first header's tokens).
TEST_F(Limits, GeodesyRecordsAsComparedAndAsTheGridReads) {
  using Tokens = std::vector<std::string>;
  const std::string cut_x = std::string(kMaxText, 'x') + "\u2026";
  // The joined text is cut by characters, not at a token: 85 times "ab " makes 255, and the 256th
  // character is the "a" of the next token.
  std::string ab_cut;
  while (ab_cut.size() < kMaxText) ab_cut += ab_cut.size() + 1 == kMaxText ? "a" : "ab ";
  std::string e_acute;  // kMaxText of them
  for (std::size_t i = 0; i < kMaxText; ++i) e_acute += "\u00e9";
  // Each repeated token brings its own blank in front, so the texts can be appended directly to a
  // record's tag.
  std::string many_ab, to_twenty, eight_hundred_bytes, twelve_hundred_bytes;
  for (int i = 0; i < 200; ++i) many_ab += " ab";
  for (int i = 1; i <= 20; ++i) to_twenty += " " + std::to_string(i);
  for (int i = 0; i < 400; ++i) eight_hundred_bytes += "\u00e9";
  for (int i = 0; i < 600; ++i) twelve_hundred_bytes += "\u00e9";
  // The grid takes at most 15 tokens of a record, while the comparison takes the whole joined text
  // up to its limit.
  Tokens first_fifteen, first_ab;
  for (int i = 1; i <= 15; ++i) first_fifteen.push_back(std::to_string(i));
  for (int i = 0; i < 15; ++i) first_ab.push_back("ab");
  const std::string one_to_twenty = to_twenty.substr(1);
  // Cuts are counted per kept text: a long token cut in both the joined text and the grid's token
  // counts as two, one cut in the joined text alone as one.
  const std::string one_cut = "1 text longer than 256 characters cut short, ending in \u2026.";
  const std::string two_cut = "2 texts longer than 256 characters cut short, ending in \u2026.";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> compared;  // label -> value, in the comparison's order
    Tokens pro, ell, dtm;
    std::vector<std::string> errors;
  };
  // Two cases need counting. The first 36 characters of to_twenty are the tokens 1 to 15, so the
  // long token is the 16th and the grid does not reach it; joined, 35 characters, a blank and 220
  // "x" make 256. In the joined file the first value found for a record stays: PRO from the first
  // header, ELL and DTM from the second, and GRS80 from the third changes nothing.
  const Case cases[] = {
      {"blanks and tabs fold, a lower-case tag counts",
       "PRO  TME\t-81.0   0.9996 \nell WGS-84 6378137.000 298.257223563\nDTM 0 0 0\nEOH\n",
       {{"DTM", "0 0 0"}, {"ELL", "WGS-84 6378137.000 298.257223563"}, {"PRO", "TME -81.0 0.9996"}},
       {"TME", "-81.0", "0.9996"}, {"WGS-84", "6378137.000", "298.257223563"}, {"0", "0", "0"}, {}},
      {"an empty record is there, one the header lacks is not", "DTM\nEOH\n", {{"DTM", "\u2014"}}, {}, {}, {}, {}},
      {"the last of repeated records counts, even an empty one",
       "PRO TME 1 2\nPRO LCC 3\nPRO\nELL A\nELL B 1 2\nEOH\n", {{"ELL", "B 1 2"}, {"PRO", "\u2014"}}, {},
       {"B", "1", "2"}, {}, {}},
      {"a joined file's later header fills in for the comparison only",
       "PRO TME 1 2\nEOH\nPOS 1 10 1 2\nPRO X 1\nFTP NEW\nPRO LCC 9\nELL WGS-84\nDTM 1 2 3\nEOH\nPOS 1 20 1 2\n"
       "FTP X\nELL GRS80\nEOH\n",
       {{"DTM", "1 2 3"}, {"ELL", "WGS-84"}, {"PRO", "TME 1 2"}}, {"TME", "1", "2"}, {}, {},
       {"A second file header starts at line 5: joined files?", "1 more file header follows, the last at line 11"}},
      {"more tokens than the grid reads", "DTM" + to_twenty + "\nEOH\n", {{"DTM", one_to_twenty}}, {}, {},
       first_fifteen, {}},
      {"a long token past those the grid reads is cut in the joined text only", "DTM" + to_twenty.substr(0, 36) +
       " " + std::string(300, 'x') + "\nEOH\n", {{"DTM", to_twenty.substr(1, 35) + " " + std::string(220, 'x') +
       "\u2026"}}, {}, {}, first_fifteen, {one_cut}},
      {"a long token is cut in both", "PRO " + std::string(300, 'x') + " 5\nEOH\n", {{"PRO", cut_x}},
       {cut_x, "5"}, {}, {}, {two_cut}},
      {"many short tokens cut the joined text only", "ELL" + many_ab + "\nEOH\n", {{"ELL", ab_cut + "\u2026"}}, {},
       first_ab, {}, {one_cut}},
      {"characters count, not bytes", "DTM " + eight_hundred_bytes + " z\nEOH\n", {{"DTM", e_acute + "\u2026"}}, {},
       {}, {e_acute + "\u2026", "z"}, {two_cut}},
      {"beyond the bytes a text is read from", "DTM " + twelve_hundred_bytes + "\nEOH\n",
       {{"DTM", e_acute + "\u2026"}}, {}, {}, {e_acute + "\u2026"}, {two_cut}},
      {"Unicode blanks part tokens", "PRO a\u00a0b\u2000c\u3000d\u0085e\u00e9\nEOH\n",
       {{"PRO", "a b c d e\u00e9"}}, {"a", "b", "c", "d", "e\u00e9"}, {}, {}, {}},
      {"a file that is not UTF-8 is read as Windows-1252", "PRO c\xC3 z\x80\nEOH\n",
       {{"PRO", "c\u00c3 z\u20ac"}}, {"c\u00c3", "z\u20ac"}, {}, {}, {"Text decoded as Windows-1252"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Summary s = parse(c.bytes);
    // Both views come from the same Summary, so one parse serves the comparison here and the grid
    // below.
    const FileFacts facts = file_facts(s, "f.hsx", "m", [](std::int64_t, std::size_t) { return std::string(); });
    std::vector<std::pair<std::string, std::string>> compared;
    for (const HeaderItem& item : facts.items) {
      // The geodesy group also holds the INI entries; leaving them out keeps just the PRO, ELL and
      // DTM records, in the comparison's order.
      if (item.group == "geodesy" && !item.key.starts_with("INI ")) compared.emplace_back(item.label, item.value);
    }
    EXPECT_EQ(compared, c.compared);
    const gis::HsxGeodesy grid = geodesy_of(s);
    EXPECT_EQ(grid.projection, c.pro);
    EXPECT_EQ(grid.ellipsoid, c.ell);
    EXPECT_EQ(grid.datum_shift, c.dtm);
    // The whole list is compared, so a case without errors also shows that nothing was cut or
    // reported.
    EXPECT_EQ(s.errors, c.errors);
  }
}

TEST_F(Limits, ParseWarningsReachTheReport) {
  std::string bytes = "EOH\n";
  // One tag of 65 characters is the only cause for a warning, which fixes the length of the
  // section checked below.
  bytes += "X" + std::string(kMaxTagLength, 'Y') + "\n";
  const Summary s = parse(bytes);
  const auto lines = testing::split_lines(hsx_analyzer::HSXAnalyzerTool::_format(s));
  // The warnings close the report: with a single entry the section is its last five lines, from
  // the heading on.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail[0], "  PARSE WARNINGS");
  EXPECT_EQ(tail[2], "  ! Record tags longer than 64 characters are not counted; 1 such record left out.");
}

}  // namespace
}  // namespace corvalen::hsx
