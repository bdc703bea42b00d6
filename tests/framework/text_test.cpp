#include "core/text.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

namespace corvalen {
namespace {

TEST(Utf8, InvalidBytesBecomeOneReplacementEach) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},               // overlong: two invalid bytes
      {"\xE2\x82", R},                   // truncated three-byte sequence: one
      {"\xE2\x82" "A", R + "A"},
      {"\xED\xA0\x80", R + R + R},       // surrogate half
      {"\xF0\x9F\x8F\xA0", "\xF0\x9F\x8F\xA0"},
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_utf8(c.in), c.out) << c.in;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Trim, RemovesUnicodeWhiteSpace) {
  EXPECT_EQ(trim("  12.5 \t\n"), "12.5");
  EXPECT_EQ(trim("\u00a0\u2003x\u3000"), "x");
  EXPECT_EQ(trim(" \u00e9 "), "\u00e9");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Split, WhitespaceRunsAndSeparators) {
  EXPECT_EQ(split_whitespace("  a  b\tc\u00a0d "), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  EXPECT_TRUE(split_whitespace(" \t ").empty());
  EXPECT_EQ(split_on("a,,b,", ','), (std::vector<std::string_view>{"a", "", "b", ""}));
}

// The lines of the bytes as the reader gives them; an over-long line shows as "<overlong>".
std::vector<std::string> read_lines(const std::string& bytes, std::size_t block,
                                    std::size_t max_line = LineReader::kMaxLine) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/f.txt";
  std::ofstream(path, std::ios::binary) << bytes;
  LineReader reader(path, block, max_line);
  EXPECT_TRUE(reader.ok());
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(reader.overlong() ? "<overlong>" : std::string(line));
  EXPECT_EQ(reader.line_count(), lines.size());
  EXPECT_EQ(reader.bytes_read(), bytes.size());
  return lines;
}

TEST(LineReader, AllLineEndsAndBlockBoundaries) {
  const std::string text = "one\ntwo\r\nthree\rfour\r\rsix\n\nlast";
  const std::vector<std::string> expected{"one", "two", "three", "four", "", "six", "", "last"};
  // Tiny blocks put CR LF pairs and long lines across block boundaries.
  for (std::size_t block : {64u, 65u, 70u, 1u << 20}) {
    EXPECT_EQ(read_lines(text, block), expected) << block;
  }
  std::string many;
  std::vector<std::string> want;
  for (int i = 0; i < 500; ++i) {
    const std::string line(static_cast<std::size_t>(i % 97 + 1), static_cast<char>('a' + i % 26));
    many += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
    want.push_back(line);
  }
  for (std::size_t block : {64u, 100u, 4096u}) EXPECT_EQ(read_lines(many, block), want);
}

TEST(LineReader, EndsAndEmptyFiles) {
  EXPECT_TRUE(read_lines("", 64).empty());
  EXPECT_EQ(read_lines("a\n", 64), (std::vector<std::string>{"a"}));
  EXPECT_EQ(read_lines("a\r", 64), (std::vector<std::string>{"a"}));
  EXPECT_EQ(read_lines("\n", 64), (std::vector<std::string>{""}));
  EXPECT_EQ(read_lines(std::string(200, 'x'), 64), (std::vector<std::string>{std::string(200, 'x')}));
}

TEST(LineReader, SkipsLinesLongerThanItsLimitWithoutHoldingThem) {
  const std::string lng(300, 'x');
  // The long line comes back empty and marked, wherever it sits and however it ends.
  for (std::size_t block : {64u, 100u, 4096u}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(read_lines("a\n" + lng + "\nb\n", block, 128), (std::vector<std::string>{"a", "<overlong>", "b"}));
    EXPECT_EQ(read_lines(lng + "\r\nb", block, 128), (std::vector<std::string>{"<overlong>", "b"}));
    EXPECT_EQ(read_lines(lng + "\rb\r", block, 128), (std::vector<std::string>{"<overlong>", "b"}));
    EXPECT_EQ(read_lines("a\r\n" + lng, block, 128), (std::vector<std::string>{"a", "<overlong>"}));
    // At the limit a line is still whole; one byte more is too long.
    EXPECT_EQ(read_lines(std::string(128, 'y') + "\nb", block, 128),
              (std::vector<std::string>{std::string(128, 'y'), "b"}));
    EXPECT_EQ(read_lines(std::string(129, 'y') + "\nb", block, 128), (std::vector<std::string>{"<overlong>", "b"}));
    EXPECT_EQ(read_lines("b\n" + std::string(129, 'y'), block, 128), (std::vector<std::string>{"b", "<overlong>"}));
  }
}

// The runs of a byte range as next_run gives them, joined; checks that each
// run ends at a line end and never parts a CR LF pair.
struct Runs {
  std::string text;
  bool overlong = false;
};
Runs read_runs(const std::string& bytes, LineReader::Range range, std::size_t block, std::size_t max_line) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/f.txt";
  std::ofstream(path, std::ios::binary) << bytes;
  LineReader reader(path, range, block, max_line);
  Runs out;
  std::string_view run;
  while (reader.next_run(run)) {
    EXPECT_FALSE(run.empty());
    EXPECT_TRUE(run.back() == '\n' || run.back() == '\r');
    if (!out.text.empty() && out.text.back() == '\r') EXPECT_NE(run.front(), '\n');
    EXPECT_EQ(reader.run_offset(), out.text.size() + run.size());
    out.text += run;
  }
  EXPECT_TRUE(reader.error().empty());
  out.overlong = reader.overlong();
  return out;
}

TEST(LineReader, RunsOfWholeLinesOverARange) {
  std::string many;
  for (int i = 0; i < 500; ++i) {
    many += std::string(static_cast<std::size_t>(i % 97 + 1), static_cast<char>('a' + i % 26));
    many += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n";
  }
  const std::size_t half = many.find('\n', many.size() / 2) + 1;  // a line start
  for (std::size_t block : {64u, 100u, 4096u}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(read_runs(many, {}, block, 1024).text, many);
    // Two ranges cut at a line start give the whole file between them.
    EXPECT_EQ(read_runs(many, {0, half}, block, 1024).text + read_runs(many, {half, many.size()}, block, 1024).text,
              many);
    // A last line without its end gets an LF.
    EXPECT_EQ(read_runs("a\r\nb", {}, block, 1024).text, "a\r\nb\n");
    // A line over the limit that the buffer cannot hold stops the reading,
    // saying so; one block may hold it whole, and then it comes in a run.
    const Runs stopped = read_runs("a\n" + std::string(300, 'x') + "\nb\n", {}, block, 128);
    EXPECT_EQ(stopped.overlong, block < 300);
    EXPECT_EQ(stopped.text.find('x') == std::string::npos, block < 300);
  }
  EXPECT_EQ(read_runs("", {}, 64, 128).text, "");
}

TEST(LineReader, ReportsProgressAndStopsWhenAsked) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/f.txt";
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes += "line " + std::to_string(i) + "\n";
  std::ofstream(path, std::ios::binary) << bytes;

  JobControl job;
  job.add_total(bytes.size());
  LineReader reader(path, 256);
  reader.set_job(&job);
  std::string_view line;
  std::uint64_t lines = 0;
  while (reader.next(line)) ++lines;
  EXPECT_EQ(lines, 2000u);
  EXPECT_EQ(job.done(), bytes.size());
  EXPECT_DOUBLE_EQ(job.fraction(), 1.0);

  std::stop_source stop;
  JobControl stopped(stop.get_token());
  LineReader again(path, 256);
  again.set_job(&stopped);
  ASSERT_TRUE(again.next(line));
  stop.request_stop();
  EXPECT_THROW(
      {
        while (again.next(line)) {
        }
      },
      Cancelled);
  EXPECT_LT(again.bytes_read(), bytes.size());
}

TEST(JobControl, PartsAddTheirProgressToTheWhole) {
  std::stop_source stop;
  JobControl whole(stop.get_token());
  JobControl a(whole);
  JobControl b(whole);
  a.add_total(100);
  b.add_total(300);
  a.set_done(50);
  b.set_done(100);
  a.set_done(100);
  EXPECT_EQ(whole.total(), 400u);
  EXPECT_EQ(whole.done(), 200u);
  EXPECT_DOUBLE_EQ(whole.fraction(), 0.5);
  stop.request_stop();
  EXPECT_TRUE(b.stop_requested());
  EXPECT_THROW(a.check(), Cancelled);
}

TEST(LineReader, ReportsAMissingFile) {
  LineReader reader("/nonexistent/dir/file.txt");
  EXPECT_FALSE(reader.ok());
  EXPECT_EQ(reader.error(), "No such file or directory");
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
}

TEST(LineReader, ReportsADirectory) {
  QTemporaryDir dir;
  LineReader reader(dir.path().toStdString());
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(reader.error(), "Is a directory");
}

}  // namespace
}  // namespace corvalen
