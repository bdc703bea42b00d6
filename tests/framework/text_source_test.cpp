/*
 * Checks that text files in several encodings come out as the same UTF-8 lines, however the
 * reading is cut into blocks. Most tests pass raw bytes to a helper that writes a temporary file,
 * drains a LineReader over it and returns the lines with the warnings, encoding and byte count
 * reported at the end. Tables and generated text are then compared at several block sizes. The
 * last test drives TextSource directly, to check byte ranges, its counters and a missing file.
 */
#include "core/text_source.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"

namespace corvalen {
namespace {

// Works on code units, not characters, so lone surrogates pass through unchanged and can be used
// as bad input. The mark U+FEFF comes out as FF FE in little-endian order and FE FF in big-endian
// order, which tells the two apart.
std::string utf16(const std::u16string& text, bool little_endian, bool mark = true) {
  std::string out;
  auto put = [&](char16_t u) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  if (mark) put(0xFEFF);
  for (const char16_t u : text) put(u);
  return out;
}

struct Read {
  std::vector<std::string> lines;
  std::vector<std::string> warnings;
  TextEncoding encoding = TextEncoding::Utf8;
  std::uint64_t bytes_read = 0;
};

Read read_all(const std::string& bytes, std::size_t block) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/f.txt";
  // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
  // the file closed before the reader opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  LineReader reader(path, block);
  EXPECT_TRUE(reader.ok()) << reader.error();
  Read r;
  std::string_view line;
  while (reader.next(line)) {
    EXPECT_TRUE(is_valid_utf8(line)) << line;
    // Copied, because the result outlives the reader and its view.
    r.lines.emplace_back(line);
  }
  EXPECT_TRUE(reader.error().empty()) << reader.error();
  // Taken after the last line, so that the notes cover the whole file.
  r.warnings = reader.text_warnings();
  r.encoding = reader.encoding();
  r.bytes_read = reader.bytes_read();
  return r;
}

using Lines = std::vector<std::string>;

TEST(TextSource, DecodesEveryEncodingToTheSameLines) {
  // Built by count, because a C string ends at its first NUL. The cases with embedded NULs pass
  // their length for the same reason.
  const std::string nul20(20, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    Lines warnings;
    TextEncoding encoding;
  };
  // Without a mark the encoding stays Utf8 even when stray bytes are decoded as Windows-1252; only
  // the warning tells. Valid UTF-8 beside such bytes is kept. Bad UTF-16 becomes U+FFFD without a
  // warning. NULs are counted in bytes, so two UTF-16 NULs make 4.
  const Case cases[] = {
      {"plain UTF-8", "a b\r\nc\u00e9", {"a b", "c\u00e9"}, {}, TextEncoding::Utf8},
      {"UTF-8 mark", "\xEF\xBB\xBFINF \"x\"\nEOH", {"INF \"x\"", "EOH"}, {}, TextEncoding::Utf8Bom},
      {"UTF-16 LE", utf16(u"R\u00e9son\r\n1\t2", true), {"R\u00e9son", "1\t2"}, {}, TextEncoding::Utf16LE},
      {"UTF-16 BE", utf16(u"R\u00e9son\r\n1\t2", false), {"R\u00e9son", "1\t2"}, {}, TextEncoding::Utf16BE},
      {"UTF-16 pair and lone halves", utf16(u"\U0001F3E0\xD800x\n\xDC00", true),
       {"\U0001F3E0\uFFFDx", "\uFFFD"}, {}, TextEncoding::Utf16LE},
      {"UTF-16 odd last byte", utf16(u"ab", true) + "c", {"ab\uFFFD"}, {}, TextEncoding::Utf16LE},
      {"UTF-16 NULs", utf16(std::u16string(u"a\nb") + u'\0' + u'\0' + u"c\n", true), {"a", "bc"},
       {"4 NUL bytes skipped from line 2"}, TextEncoding::Utf16LE},
      {"Windows-1252", "Jos\xE9 M\xFCller \x80\x96\n\x81", {"Jos\u00e9 M\u00fcller \u20ac\u2013", "\u0081"},
       {"Text decoded as Windows-1252"}, TextEncoding::Utf8},
      {"UTF-8 beside Windows-1252", "caf\xC3\xA9 R\xE9son", {"caf\u00e9 R\u00e9son"}, {"Text decoded as Windows-1252"},
       TextEncoding::Utf8},
      {"a cut UTF-8 character at the end", "ab\xE2\x82", {"ab\u00e2\u201a"}, {"Text decoded as Windows-1252"},
       TextEncoding::Utf8},
      {"NUL run between lines", "l1\nl2\nl3\nl4\n" + nul20 + "l5\nl6", {"l1", "l2", "l3", "l4", "l5", "l6"},
       {"20 NUL bytes skipped from line 5"}, TextEncoding::Utf8},
      {"NULs inside a line", std::string("ab\0\0cd\n\0e", 9), {"abcd", "e"}, {"3 NUL bytes skipped from line 1"},
       TextEncoding::Utf8},
      {"NULs at the end", std::string("a\nb\n\0\0\0", 7), {"a", "b"}, {"3 NUL bytes skipped from line 3"},
       TextEncoding::Utf8},
      {"one NUL before the line end", std::string("a\0\nb", 4), {"a", "b"}, {"1 NUL byte skipped from line 1"},
       TextEncoding::Utf8},
      {"NULs and Windows-1252", std::string("\0x\xE9", 3), {"x\u00e9"},
       {"1 NUL byte skipped from line 1", "Text decoded as Windows-1252"}, TextEncoding::Utf8},
      {"only NULs", std::string(5000, '\0'), {}, {"5000 NUL bytes skipped from line 1"}, TextEncoding::Utf8},
  };
  for (const auto& c : cases) {
    // At 64 bytes the 5000 NULs span many blocks yet must give one warning; the large block holds
    // each case whole.
    for (std::size_t block : {64u, 1u << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(block));
      const Read r = read_all(c.bytes, block);
      EXPECT_EQ(r.lines, c.lines);
      EXPECT_EQ(r.warnings, c.warnings);
      EXPECT_EQ(r.encoding, c.encoding);
      // Counts bytes of the file, not of the text: the UTF-8 mark case reads 14 bytes for lines
      // that hold 10.
      EXPECT_EQ(r.bytes_read, c.bytes.size());
    }
  }
}

// Characters of every kind cut by every block boundary: the lines are those
// of the text decoded whole.
TEST(TextSource, CharactersCutByBlocksComeWhole) {
  std::string utf8, cp1252, with_nuls;
  std::u16string wide;
  Lines want;
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    // Zero to six leading x's shift the wide characters, so block boundaries fall at different
    // places inside them.
    want.push_back(std::string(static_cast<std::size_t>(i % 7), 'x') + "\u00e9\u20ac\U0001F3E0 " + n);
    utf8 += want.back() + (i % 2 == 0 ? "\r\n" : "\n");
    // E9 80 looks like the start of a three-byte UTF-8 character until F0 follows, so a block
    // ending between them must not settle the decoding early. The four bytes from F0 are valid
    // UTF-8 and must stay one character.
    cp1252 += std::string(static_cast<std::size_t>(i % 7), 'x') + "\xE9\x80" + "\xF0\x9F\x8F\xA0 " + n + "\r\n";
    with_nuls += want.back() + "\n" + std::string(static_cast<std::size_t>(i % 3), '\0');
    std::u16string w(static_cast<std::size_t>(i % 7), u'x');
    w += u"\u00e9\u20ac\U0001F3E0 ";
    for (const char c : n) w += static_cast<char16_t>(c);
    wide += w + u"\r\n";
  }
  std::uint64_t nuls = 0;
  for (int i = 0; i < 400; ++i) nuls += static_cast<std::uint64_t>(i % 3);
  // The odd sizes can also split a two-byte UTF-16 unit.
  for (std::size_t block : {64u, 65u, 67u, 100u, 4096u}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(read_all(utf8, block).lines, want);
    EXPECT_TRUE(read_all(utf8, block).warnings.empty());
    const Read latin = read_all(cp1252, block);
    EXPECT_EQ(latin.lines, want);
    EXPECT_EQ(latin.warnings, Lines{"Text decoded as Windows-1252"});
    EXPECT_EQ(read_all(utf16(wide, true), block).lines, want);
    EXPECT_EQ(read_all(utf16(wide, false), block).lines, want);
    const Read holes = read_all(with_nuls, block);
    EXPECT_EQ(holes.lines, want);
    EXPECT_EQ(holes.warnings, Lines{nul_bytes_message(nuls, 3)});
  }
}

TEST(TextSource, RangesReadPlainBytesAndCountTheirOwnNotes) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/f.txt";
  // The literal is split after the mark because the a and b that follow are hex digits and would
  // extend the last escape.
  const std::string bytes = std::string("\xEF\xBB\xBF" "ab\ncd\n") + std::string(3, '\0') + "ef\n";
  std::ofstream(path, std::ios::binary) << bytes;
  EXPECT_EQ(detect_text_encoding(path), TextEncoding::Utf8Bom);

  TextSource part(path, 6, 12);  // "cd\n\0\0\0": no mark read at a later start
  ASSERT_TRUE(part.ok());
  char out[64];
  std::string text;
  // A read may return less than the buffer holds; only 0 means the end.
  for (std::size_t n; (n = part.read(out, sizeof out)) > 0;) text.append(out, n);
  EXPECT_EQ(text, "cd\n");
  EXPECT_EQ(part.encoding(), TextEncoding::Utf8);
  EXPECT_EQ(part.notes().nul_bytes, 3u);
  // Counted from the start of the range: the first NUL is at file offset 9, and 9 - 6 = 3.
  EXPECT_EQ(part.notes().first_nul_at, 3u);
  // The three dropped NULs count as read, though only three characters came out.
  EXPECT_EQ(part.bytes_read(), 6u);

  TextSource whole(path);
  text.clear();
  for (std::size_t n; (n = whole.read(out, sizeof out)) > 0;) text.append(out, n);
  EXPECT_EQ(text, "ab\ncd\nef\n");
  EXPECT_EQ(whole.bytes_out(), text.size());
  // The three bytes of the mark are left out, so file offset 9 is reported as 6.
  EXPECT_EQ(whole.notes().first_nul_at, 6u);

  // Detection reports no failure for a file it cannot open and answers Utf8; the error shows only
  // through TextSource.
  EXPECT_EQ(detect_text_encoding(dir.path().toStdString() + "/missing"), TextEncoding::Utf8);
  TextSource missing(dir.path().toStdString() + "/missing");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace corvalen
