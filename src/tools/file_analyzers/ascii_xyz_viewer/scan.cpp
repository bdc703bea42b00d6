// The streaming pass over a point file.
//
// The characters come through the core line reader in runs of whole lines
// (any byte-order mark, UTF-16, Windows-1252 bytes and NULs dealt with in
// its text source). First the start of the file
// is read alone: the header lines (the last one may name the columns) and
// up to 50 data lines that decide the delimiter (when asked to), the header
// lines Auto-detect finds, a point count on line 1 and the fixed-point
// scale of the depth map. Then the lines are read in one pass; a large file
// is split at line ends into parts that workers read at once (the first
// passes over the lines before the data lines), and the parts' figures
// merge in file order into exactly what one worker would have found: sums
// are exact, the map and histogram bin on a lattice fixed in data space, and
// line numbers, outliers and preview rows are shifted by the parts before.
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/fields.h"
#include "ascii_xyz_viewer/lattice.h"
#include "ascii_xyz_viewer/messages.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/text_source.h"

namespace corvalen::xyz {
namespace {

constexpr std::uint64_t kToEnd = TextSource::kToEnd;
constexpr std::size_t kSampleLines = 50;
constexpr std::size_t kNameWidth = 32;  // longer column names are cut

bool seek_file(std::FILE* f, std::uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// The digits at q (at most 8, read as one word): their count, and their
// value in `value`. Reads 8 bytes from q whatever they hold.
inline int leading_digits(const char* q, std::uint64_t& value) {
  std::uint64_t w;
  std::memcpy(&w, q, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  const std::uint64_t x = w ^ 0x3030303030303030ULL;  // digits become 0 to 9
  // A byte's top bit marks a non-digit (a carry out of a non-digit can only
  // touch later bytes).
  const std::uint64_t non_digits = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
  const int n = non_digits != 0 ? std::countr_zero(non_digits) >> 3 : 8;
  if (n == 0) {
    value = 0;
    return 0;
  }
  // The n digits in the top bytes, then 8 digits to one number in three steps.
  std::uint64_t v = x << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
       (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
  value = static_cast<std::uint32_t>(v);
  return n;
}

inline constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The end of the line starting at p, inside a run of whole lines.
inline const char* line_end(const char* p) {
  while (*p != '\n' && *p != '\r') ++p;
  return p;
}

// The start of the next line, after the line end at eol.
inline const char* next_line(const char* eol, const char* run_end) {
  return *eol == '\r' && eol + 1 < run_end && eol[1] == '\n' ? eol + 2 : eol + 1;
}

// The offset at which the first line starting at or after `from` begins
// (just after the first line end at or after from); nullopt when none is
// found within a line's length, or on a failure.
std::optional<std::uint64_t> line_start_after(const std::string& path, std::uint64_t from) {
  std::FILE* f = open_file(path, "rb");
  if (f == nullptr) return std::nullopt;
  std::optional<std::uint64_t> found;
  if (seek_file(f, from)) {
    std::vector<char> buf(std::size_t{64} << 10);
    std::uint64_t at = from;
    bool after_cr = false;
    while (at - from <= kMaxLineBytes + 2) {
      const std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
      if (got == 0) {
        if (after_cr) found = at;
        break;
      }
      std::size_t k = 0;
      if (after_cr) {
        found = at + (buf[0] == '\n' ? 1 : 0);
        break;
      }
      for (; k < got && buf[k] != '\n' && buf[k] != '\r'; ++k) {}
      if (k < got) {
        if (buf[k] == '\n') {
          found = at + k + 1;
          break;
        }
        if (k + 1 < got) {
          found = at + k + 1 + (buf[k + 1] == '\n' ? 1 : 0);
          break;
        }
        after_cr = true;
      }
      at += got;
    }
  }
  std::fclose(f);
  return found;
}

// ---------------------------------------------------------------- the start of the file

// How one delimiter reads the first data lines (each delimiter sees the
// blank and comment lines its own way: "\t" alone is a row of empty fields
// to tabs).
struct Candidate {
  Separator sep;
  bool fits = true;  // false when a line cannot be read this way
  // After the header lines, the delimiter fits when every line holds as many
  // numbers as the others, or has as many fields: empty fields, or a column
  // of names with one missing, are no reason to look elsewhere.
  std::optional<std::size_t> numbers;
  bool numbers_alike = true;
  std::optional<std::size_t> fields;
  bool fields_alike = true;
  std::size_t most_numbers = 0;
  std::size_t fewest_numbers = std::numeric_limits<std::size_t>::max();
  std::size_t sampled = 0;     // data lines looked at, the header lines and a point count among them
  std::size_t data_lines = 0;  // of them, after the header lines
  double largest_depth = 0.0;  // largest finite magnitude in the depth column
  std::uint64_t comments = 0;  // comment lines so far
  bool other_comments = false;
  // Leading lines holding text and no number: header lines, when a data
  // line follows. The last one's text (when not overlong) names the columns.
  std::size_t headers = 0;
  std::uint64_t first_header_line = 0;
  std::uint64_t last_header_line = 0;
  std::uint64_t last_header_end = 0;  // offset just after it
  std::uint64_t comments_before_header = 0;
  bool other_comments_before_header = false;
  std::shared_ptr<const std::string> last_header;
};

// A header line's text is kept for the column names only up to this size.
constexpr std::size_t kHeaderTextBytes = std::size_t{1} << 20;

// A field that is no number but white space splits into numbers: a line of
// blank-separated numbers with decimal commas, not comma-separated values.
bool holds_blank_separated_numbers(std::string_view field) {
  std::vector<std::string_view> parts;
  std::string unquoted;
  if (!split_raw(field, std::nullopt, parts, unquoted) || parts.size() < 2) return false;
  return std::all_of(parts.begin(), parts.end(), [](std::string_view p) { return field_number(p, true).has_value(); });
}

// One sampled line as a delimiter reads it.
struct LineReading {
  std::size_t fields = 0;
  std::size_t numbers = 0;
  bool text = false;  // a field that is neither a number nor empty
};

// Reads a line that split_raw takes for a data line.
LineReading sample(Candidate& c, const std::vector<std::string_view>& fields, std::uint64_t depth_col) {
  const bool decimal_comma = c.sep == ';';
  LineReading r;
  if (fields.size() > kMaxColumns) {
    c.fits = false;
    return r;
  }
  r.fields = fields.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto v = field_number(fields[i], decimal_comma);
    if (v) {
      ++r.numbers;
      if (i == depth_col && std::isfinite(*v)) c.largest_depth = std::max(c.largest_depth, std::fabs(*v));
    } else if (!is_blank(fields[i])) {
      r.text = true;
      if (c.sep && *c.sep != '\t' && holds_blank_separated_numbers(fields[i])) c.fits = false;
    }
  }
  return r;
}

// A line of one whole number alone: the point count a Leica PTS file starts with.
bool is_count_line(std::string_view line) {
  const std::string_view text = trim_keeping(line, '\0');
  return !text.empty() && text.size() <= 19 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file's start (its lines_before_data end at data_offset, its comment
// lines come before it, after the skipped lines) and what the reading of the
// data lines needs besides.
struct Prelude : PointFileStart {
  std::uint64_t data_offset = 0;   // where the lines after the headers begin, in characters
  std::uint64_t nul_bytes_seen = 0;  // NULs dropped before the prelude's reading stopped
  std::string last_header;         // the last header line, raw
  int depth_scale_exponent = 0;
  double depth_scale = 1.0;  // 2^depth_scale_exponent: depth * depth_scale is the map's fixed-point depth
};

std::optional<std::string> read_prelude(const std::string& path, const ScanOptions& options, Prelude& out,
                                        JobControl* job) {
  LineReader reader(path, LineReader::Range{});
  std::vector<Candidate> candidates;
  for (const Separator s : options.auto_detect ? std::vector<Separator>{',', ';', '\t', std::nullopt}
                                               : std::vector<Separator>{options.sep}) {
    candidates.emplace_back().sep = s;
  }
  const bool tabs = std::any_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.sep == '\t'; });
  const auto all_sampled = [&] {
    return std::all_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.sampled >= kSampleLines; });
  };
  std::vector<std::string_view> fields;
  std::string unquoted;
  std::uint64_t lines = 0;
  bool count_line = false;  // line 1 holds a whole number alone
  std::uint64_t count = 0;
  std::uint64_t count_end = 0;
  std::uint64_t offset = 0;  // of the run
  std::string_view run;
  while (!all_sampled() && reader.next_run(run)) {
    const char* p = run.data();
    const char* const end = p + run.size();
    while (p < end && !all_sampled()) {
      const char* eol = line_end(p);
      const std::string_view line(p, static_cast<std::size_t>(eol - p));
      p = next_line(eol, end);
      const std::uint64_t line_end_offset = offset + static_cast<std::uint64_t>(p - run.data());
      ++lines;
      if (line.size() > kMaxLineBytes) return line_too_long(lines);
      if (lines <= options.skip) {
        if (lines == options.skip) out.last_header.assign(line);
        out.data_offset = line_end_offset;
        out.lines_before_data = lines;
        continue;
      }
      if (trim_keeping(line, '\0').empty() && !(tabs && line.find('\t') != std::string_view::npos)) continue;
      if (lines == 1 && is_count_line(line)) {
        // No guide to the delimiter, and no header can follow a number.
        count_line = true;
        const std::string_view digits = trim_keeping(line, '\0');
        std::from_chars(digits.data(), digits.data() + digits.size(), count);
        count_end = line_end_offset;
        for (auto& c : candidates) ++c.sampled;
        continue;
      }
      std::shared_ptr<const std::string> copy;
      for (auto& c : candidates) {
        if (c.sampled >= kSampleLines) continue;
        unquoted.clear();
        if (!split_raw(line, c.sep, fields, unquoted)) {
          const std::string_view text = trim_keeping(line, c.sep == '\t' ? '\t' : '\0');
          if (!text.empty()) {
            ++c.comments;
            c.other_comments = c.other_comments || text.front() != '#';
          }
          continue;
        }
        ++c.sampled;
        const LineReading r = sample(c, fields, options.depth_col);
        if (!count_line && c.data_lines == 0 && r.numbers == 0 && r.text) {
          if (c.headers++ == 0) c.first_header_line = lines;
          c.last_header_line = lines;
          c.last_header_end = line_end_offset;
          c.comments_before_header = c.comments;
          c.other_comments_before_header = c.other_comments;
          if (!copy && line.size() <= kHeaderTextBytes) copy = std::make_shared<const std::string>(line);
          c.last_header = copy;
          continue;
        }
        if (c.numbers && *c.numbers != r.numbers) c.numbers_alike = false;
        c.numbers = r.numbers;
        if (c.fields && *c.fields != r.fields) c.fields_alike = false;
        c.fields = r.fields;
        c.most_numbers = std::max(c.most_numbers, r.numbers);
        c.fewest_numbers = std::min(c.fewest_numbers, r.numbers);
        ++c.data_lines;
      }
    }
    offset += run.size();
    if (job != nullptr) job->check();  // the parts report the progress, from the file's start
  }
  if (reader.overlong()) return line_too_long(lines + 1);
  if (!reader.error().empty()) return reader.error();
  out.nul_bytes_seen = reader.text_notes().nul_bytes;

  // The fitting delimiter that reads the most numbers on a line (at least
  // two), the earlier in the list on a tie: "500000,12;6200000,50;12,5"
  // reads two numbers split at commas but three at semicolons.
  const Candidate* chosen = &candidates.back();
  if (options.auto_detect) {
    std::size_t most = 1;
    for (const auto& c : candidates) {
      if (c.fits && c.data_lines > 0 && (c.numbers_alike || c.fields_alike) && c.most_numbers > most) {
        chosen = &c;
        most = c.most_numbers;
      }
    }
  }
  out.sep = chosen->sep;
  if (count_line && chosen->data_lines > 0 && chosen->fewest_numbers >= 3) {
    // Line 1 counts the points that follow: not a row.
    out.data_offset = count_end;
    out.lines_before_data = 1;
    out.point_count = count;
  } else if (chosen->headers > 0 && chosen->data_lines > 0) {
    if (options.auto_detect) {
      out.detected_headers = chosen->headers;
      out.data_offset = chosen->last_header_end;
      out.lines_before_data = chosen->last_header_line;
      out.comment_lines = chosen->comments_before_header;
      out.other_comments = chosen->other_comments_before_header;
      out.last_header = chosen->last_header ? *chosen->last_header : std::string();
    } else {
      out.not_numeric_first = chosen->first_header_line;
      out.not_numeric_last = chosen->last_header_line;
    }
  }
  // The sampled depths' magnitude becomes about 2^30: fine steps, and room
  // for 2^32 times larger values before they are clamped.
  const double largest = chosen->largest_depth > 0.0 ? chosen->largest_depth : 1.0;
  out.depth_scale_exponent = std::clamp(30 - std::ilogb(largest), -1000, 1000);
  out.depth_scale = std::ldexp(1.0, out.depth_scale_exponent);
  return std::nullopt;
}

// ---------------------------------------------------------------- one part of the file

enum class Problem { None, LongLine, WideLine };

struct PartResult {
  std::uint64_t lines = 0;  // lines read in the part
  std::uint64_t rows = 0;
  std::vector<ColumnAccumulator> columns;
  std::uint64_t flagged_count = 0;
  std::vector<FlaggedRow> flagged;  // line numbers counted from the part's start
  std::uint64_t comments = 0;
  bool other_comments = false;  // a comment begins with "%" or "//"
  std::uint64_t nul_bytes = 0;
  std::uint64_t nul_line = 0;  // where the first NUL stood, counted from the part's start; 0: none
  bool windows1252 = false;
  Rows preview;
  bool preview_full = false;  // a row did not fit the budget; none after it was kept
  std::size_t preview_bytes = 0;
  DepthGrid grid;
  FineHistogram histogram;
  std::string error;
  Problem problem = Problem::None;
  std::uint64_t problem_line = 0;  // counted from the part's start
};

// The preview's cost of a row's field texts.
std::size_t preview_cost(const Row& row) {
  std::size_t n = 0;
  for (const auto& f : row) n += f.size() + 32;
  return n;
}

class PartScanner {
 public:
  PartScanner(const ScanOptions& options, Separator sep, double depth_scale, PartResult& out)
      : options_(options), sep_(sep), decimal_comma_(sep == ';'), depth_scale_(depth_scale), out_(out) {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '\n' || b == '\r') {
        class_[c] = kEol;
      } else if (sep && b == static_cast<unsigned char>(*sep)) {
        class_[c] = kSep;
      } else if (is_ascii_space(b)) {
        class_[c] = kSpace;
      } else if (b >= 0x80) {
        class_[c] = kHigh;
      } else if (b == '"') {
        class_[c] = kQuote;
      } else if (b == '#' || b == '%') {
        class_[c] = kMark;
      } else {
        class_[c] = kOther;
      }
    }
  }

  // Reads a run of whole lines; false once a line is refused.
  bool scan(std::string_view run) {
    const char* p = run.data();
    const char* const end = p + run.size();
    check_length_ = run.size() > kMaxLineBytes;
    while (p < end) {
      const char* next = nullptr;
      if (out_.rows >= options_.preview || out_.preview_full) {
        next = sep_ ? fast_line<true>(p) : fast_line<false>(p);
      }
      if (next == nullptr) next = general_line(p, end);
      if (out_.problem != Problem::None) return false;
      p = next;
    }
    return true;
  }

 private:
  // From kHigh on a byte sends the line to the general reading, unless
  // a comment begins with it (kMark: "#" and "%").
  enum : std::uint8_t { kOther, kSpace, kEol, kSep, kHigh, kQuote, kMark };
  static constexpr FieldKind kText = FieldKind::Text;
  static constexpr FieldKind kNumber = FieldKind::Number;
  static constexpr FieldKind kMissing = FieldKind::Missing;

  std::uint8_t cls(const char* p) const { return class_[static_cast<unsigned char>(*p)]; }

  // Past the line end at eol (CR LF counts as one).
  static const char* past(const char* eol) { return eol[0] == '\r' && eol[1] == '\n' ? eol + 2 : eol + 1; }

  bool refuse(Problem problem) {
    out_.problem = problem;
    out_.problem_line = out_.lines;
    return false;
  }

  // A line of plain ASCII, read without copying or splitting first. Returns
  // the next line's start, or nullptr when the line needs the general
  // reading (a byte beyond ASCII).
  template <bool kSeparated>
  const char* fast_line(const char* const line) {
    const char* q = line;
    while (cls(q) == kSpace) ++q;
    // A line of numbers passes three cheap tests; blank lines, comments and
    // bytes for the general reading are sorted out behind them.
    const std::uint8_t first = cls(q);
    if (first == kEol || *q == '/' || first >= kHigh) {
      const bool comment = first == kMark || (*q == '/' && q[1] == '/');
      if (!comment && first != kEol) {
        if (first >= kHigh) return nullptr;
      } else {
        const char* eol = comment ? line_end(q) : q;
        if (comment) {
          ++out_.comments;
          if (*q != '#') out_.other_comments = true;
        }
        ++out_.lines;
        if (check_length_ && static_cast<std::size_t>(eol - line) > kMaxLineBytes) return refuse_at(eol);
        return past(eol);
      }
    }
    std::size_t n = 0;
    while (true) {
      if (n == kMaxColumns) {
        // Too wide, unless too long already (as the general reading finds first).
        const char* eol = line_end(q);
        ++out_.lines;
        refuse(check_length_ && static_cast<std::size_t>(eol - line) > kMaxLineBytes ? Problem::LongLine
                                                                                      : Problem::WideLine);
        return past(eol);
      }
      const char* const field = q;
      if constexpr (kSeparated) {
        while (cls(q) == kSpace) ++q;
      }
      const char* const number = q;
      // [sign] digits [. digits] [e [sign] digits]
      const bool negative = *q == '-';
      if (*q == '-' || *q == '+') ++q;
      // Digits eight at a time: no branch per digit. Past 19 digits m is
      // not used.
      std::uint64_t m;
      int digits = leading_digits(q, m);
      q += digits;
      if (digits == 8) {
        while (static_cast<unsigned>(*q - '0') < 10) {
          m = m * 10 + static_cast<unsigned>(*q++ - '0');
          ++digits;
        }
      }
      int fraction = 0;
      if (*q == '.' || (kSeparated && decimal_comma_ && *q == ',')) {
        ++q;
        std::uint64_t f;
        fraction = leading_digits(q, f);
        q += fraction;
        m = m * kTens[fraction] + f;
        if (fraction == 8) {
          while (static_cast<unsigned>(*q - '0') < 10) {
            m = m * 10 + static_cast<unsigned>(*q++ - '0');
            ++fraction;
          }
        }
        digits += fraction;
      }
      bool plain = digits > 0;
      int exponent = 0;
      if (plain && (*q == 'e' || *q == 'E')) {
        ++q;
        const bool exponent_negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        const char* first = q;
        while (static_cast<unsigned>(*q - '0') < 10) exponent = std::min(exponent * 10 + (*q++ - '0'), 100000);
        plain = q != first;
        if (exponent_negative) exponent = -exponent;
      }
      const char* const number_end = q;
      if constexpr (kSeparated) {
        while (cls(q) == kSpace) ++q;
      }
      std::uint8_t c = cls(q);
      if (plain && (c == kEol || c == (kSeparated ? kSep : kSpace))) {
        std::optional<double> v;
        if (digits <= 19) v = exact_decimal(m, exponent - fraction);
        if (v) {
          values_[n] = negative ? -*v : *v;
          state_[n] = kNumber;
        } else {
          const auto r = parse_number(std::string_view(number, static_cast<std::size_t>(number_end - number)),
                                      decimal_comma_);
          values_[n] = r.value_or(0.0);
          state_[n] = r ? kNumber : kText;
        }
      } else {
        // Not a plain number: the whole field goes by the rule.
        while (c == kOther || (kSeparated && c == kSpace)) c = cls(++q);
        if (c >= kHigh) return nullptr;
        if (kSeparated && q == number) {
          state_[n] = kMissing;  // nothing but blanks
        } else {
          const auto r = field_number(std::string_view(field, static_cast<std::size_t>(q - field)), decimal_comma_);
          values_[n] = r.value_or(0.0);
          state_[n] = r ? kNumber : kText;
        }
      }
      ++n;
      if constexpr (kSeparated) {
        if (c == kSep) {
          ++q;
          continue;
        }
      } else {
        while (c == kSpace) c = cls(++q);
        if (c >= kHigh) return nullptr;
        if (c != kEol) continue;
      }
      break;
    }
    ++out_.lines;
    if (check_length_ && static_cast<std::size_t>(q - line) > kMaxLineBytes) return refuse_at(q);
    commit(n);
    return past(q);
  }

  const char* refuse_at(const char* eol) {
    refuse(Problem::LongLine);
    return past(eol);
  }

  // Any line: split by the general rules (white space beyond ASCII,
  // undecodable bytes), keeping its texts for the preview.
  const char* general_line(const char* const line, const char* run_end) {
    const char* eol = line_end(line);
    ++out_.lines;
    if (static_cast<std::size_t>(eol - line) > kMaxLineBytes) {
      refuse(Problem::LongLine);
      return next_line(eol, run_end);
    }
    const std::string_view raw(line, static_cast<std::size_t>(eol - line));
    unquoted_.clear();
    if (split_raw(raw, sep_, fields_, unquoted_)) {
      if (fields_.size() > kMaxColumns) {
        refuse(Problem::WideLine);
        return next_line(eol, run_end);
      }
      const std::size_t n = fields_.size();
      for (std::size_t i = 0; i < n; ++i) {
        const auto r = field_number(fields_[i], decimal_comma_);
        values_[i] = r.value_or(0.0);
        state_[i] = r ? kNumber : is_blank(fields_[i]) ? kMissing : kText;
      }
      if (out_.rows < options_.preview && !out_.preview_full) {
        Row row;
        row.reserve(n);
        for (const auto f : fields_) row.push_back(sanitize_utf8(f));
        const std::size_t cost = preview_cost(row);
        if (out_.preview_bytes + cost <= PointFileSummary::kPreviewBudget) {
          out_.preview_bytes += cost;
          out_.preview.push_back(std::move(row));
        } else {
          out_.preview_full = true;
        }
      }
      commit(n);
    } else if (const std::string_view text = trim_keeping(raw, '\0'); is_comment(text)) {
      ++out_.comments;
      if (text.front() != '#') out_.other_comments = true;
    }
    return next_line(eol, run_end);
  }

  void commit(std::size_t n) {
    ++out_.rows;
    auto& columns = out_.columns;
    if (n > columns.size()) columns.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (state_[i] == kNumber) {
        columns[i].add(values_[i]);
      } else if (state_[i] == kMissing) {
        columns[i].add_missing();
      }
    }
    const std::size_t d = options_.depth_col;
    if (d >= n || state_[d] != kNumber) return;
    const double depth = values_[d];
    const bool flagged = options_.flag_depth && std::fabs(depth) > options_.threshold;
    out_.flagged_count += flagged ? 1 : 0;
    // Tested in this order the branch is taken only for the first rows listed.
    if (out_.flagged.size() < PointFileSummary::kListedFlags && flagged) {
      {
        FlaggedRow f{out_.lines, depth};
        if (n > 1 && state_[0] == kNumber && state_[1] == kNumber && std::isfinite(values_[0]) && std::isfinite(values_[1])) {
          f.placed = true;
          f.x = values_[0];
          f.y = values_[1];
        }
        out_.flagged.push_back(f);
      }
    }
    if (!options_.picture || !std::isfinite(depth)) return;
    // The depth in fixed point, floor(depth * 2^scale): the map sums it, and
    // the histogram finds its bin from it by a shift.
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    const double scaled = depth * depth_scale_;
    std::int64_t fixed;
    if (std::fabs(scaled) < kLimit) {
      fixed = floor_index(scaled, depth);
      out_.histogram.add(depth, fixed);
    } else {
      fixed = scaled < 0.0 ? -(std::int64_t{1} << 62) : std::int64_t{1} << 62;  // clamped
      out_.histogram.add(depth);
    }
    if (n > 1 && state_[0] == kNumber && state_[1] == kNumber) {
      const double x = values_[0];
      const double y = values_[1];
      if (std::isfinite(x) && std::isfinite(y)) out_.grid.add(x, y, fixed);
    }
  }

  const ScanOptions& options_;
  const Separator sep_;
  const bool decimal_comma_;
  const double depth_scale_;
  PartResult& out_;
  std::uint8_t class_[256];
  bool check_length_ = false;
  // The row's fields as numbers, and what each holds. Plain arrays of
  // non-character type: their stores cannot alias the scanner's other members, which stay in registers.
  double values_[kMaxColumns];
  FieldKind state_[kMaxColumns];
  std::vector<std::string_view> fields_;
  std::string unquoted_;
};

struct Part {
  std::uint64_t begin = 0;
  std::uint64_t end = kToEnd;
};

// The 0-based line of a run of whole lines where a character dropped
// before offset k stood: the first line whose end is not before k.
std::uint64_t line_within(std::string_view run, std::size_t k) {
  const char* p = run.data();
  const char* const end = p + run.size();
  std::uint64_t n = 0;
  while (true) {
    const char* eol = line_end(p);
    if (static_cast<std::size_t>(eol - run.data()) >= k) return n;
    p = next_line(eol, end);
    if (p >= end) return n + 1;
    ++n;
  }
}

// Reads one part; the first part starts at the file's start and passes over
// the `skip` lines before the data lines (counting them).
void scan_part(const std::string& path, const Part& part, std::uint64_t skip, const ScanOptions& options,
               const Prelude& prelude, PartResult& out, JobControl* job, std::size_t index,
               std::atomic<std::size_t>& first_refused) {
  LineReader reader(path, LineReader::Range{part.begin, part.end});
  if (!reader.error().empty()) {
    out.error = reader.error();
    return;
  }
  out.histogram.set_fixed_scale(prelude.depth_scale_exponent);
  if (options.cell > 0.0) out.grid.set_base(options.cell);
  PartScanner scanner(options, prelude.sep, prelude.depth_scale, out);
  std::string_view run;
  while (reader.next_run(run)) {
    const std::uint64_t run_start = reader.run_offset() - run.size();
    const std::uint64_t lines_before = out.lines;
    const std::uint64_t first_nul = reader.text_notes().first_nul_at;
    if (out.nul_line == 0 && first_nul != TextNotes::kNone && first_nul < run_start + run.size()) {
      out.nul_line = lines_before + line_within(run, static_cast<std::size_t>(first_nul - run_start)) + 1;
    }
    while (skip > 0 && !run.empty()) {
      const char* next = next_line(line_end(run.data()), run.data() + run.size());
      run.remove_prefix(static_cast<std::size_t>(next - run.data()));
      ++out.lines;
      --skip;
    }
    if (!scanner.scan(run)) break;
    job_step(job, reader.bytes_read());
    // A refusal in an earlier part makes the rest of this one moot.
    if (first_refused.load(std::memory_order_relaxed) < index) return;
  }
  if (out.problem == Problem::None && reader.overlong()) {
    out.problem = Problem::LongLine;
    out.problem_line = out.lines + 1;
  }
  if (out.problem == Problem::None) out.error = reader.error();
  out.nul_bytes = reader.text_notes().nul_bytes;
  // NULs after the last line end stand on the line after it.
  if (out.nul_bytes > 0 && out.nul_line == 0) out.nul_line = out.lines + 1;
  out.windows1252 = reader.text_notes().windows1252_bytes > 0;
  if (out.problem != Problem::None || !out.error.empty()) {
    std::size_t seen = first_refused.load();
    while (index < seen && !first_refused.compare_exchange_weak(seen, index)) {}
  }
}

// The first part starts at the file's start; the others at line starts
// from `data_bound` on (a file offset at or after the data lines' start).
// A UTF-16 file is read as one part: its bytes cannot be cut at a line end
// found byte-wise.
std::vector<Part> split_parts(const std::string& path, const ScanOptions& options, std::uint64_t data_bound) {
  std::vector<Part> parts{{0, kToEnd}};
  unsigned threads = options.threads;
  if (threads == 0) threads = std::min(ScanOptions::kMaxThreads, std::max(1u, std::thread::hardware_concurrency()));
  const std::optional<std::uint64_t> size = file_size(path);
  if (threads < 2 || !size || *size <= data_bound) return parts;
  const TextEncoding encoding = detect_text_encoding(path);
  if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) return parts;
  const std::uint64_t data = *size - data_bound;
  const std::uint64_t count = std::min<std::uint64_t>(threads, data / std::max<std::uint64_t>(options.min_part_bytes, 1));
  for (std::uint64_t k = 1; k < count; ++k) {
    const auto start = line_start_after(path, data_bound + data / count * k);
    if (!start || *start <= std::max(parts.back().begin, data_bound) || *start >= *size) continue;
    parts.back().end = *start;
    parts.push_back({*start, kToEnd});
  }
  return parts;
}

std::string cut_name(std::string name) {
  if (text_width(name) <= kNameWidth) return name;
  std::size_t pos = 0;
  for (std::size_t k = 0; k + 1 < kNameWidth; ++k) next_code_point(name, pos);
  return name.substr(0, pos) + "\u2026";
}

// Names from the last header line when it splits into one per column (a
// leading "#" of a commented header is dropped). A line holding a number is
// a data line or a title ("Survey block 7"), not names.
std::vector<std::string> column_names(const std::string& header, Separator sep, std::size_t columns) {
  std::string_view text = trim_keeping(header, sep == '\t' ? '\t' : '\0');
  if (text.starts_with("#")) text.remove_prefix(1);
  std::vector<std::string_view> fields;
  std::string unquoted;
  if (!split_raw(text, sep, fields, unquoted) || fields.size() != columns) return {};
  if (std::any_of(fields.begin(), fields.end(), [sep](std::string_view f) { return field_number(f, sep == ';').has_value(); })) {
    return {};
  }
  std::vector<std::string> names;
  for (const auto f : fields) {
    const std::string name = sanitize_utf8(f);
    names.push_back(cut_name(std::string(trim(name))));
  }
  return names;
}

std::shared_ptr<DepthMap> make_map(DepthGrid& grid, FineHistogram& histogram, double depth_scale, double asked_cell) {
  auto map = std::make_shared<DepthMap>();
  map->level = grid.level();
  map->base = grid.base();
  map->asked_cell = asked_cell;
  map->i0 = grid.i_min();
  map->j0 = grid.j_min();
  map->width = static_cast<int>(grid.i_max() - grid.i_min() + 1);
  map->height = static_cast<int>(grid.j_max() - grid.j_min() + 1);
  const std::size_t cells = static_cast<std::size_t>(map->width) * static_cast<std::size_t>(map->height);
  map->mean.assign(cells, std::numeric_limits<float>::quiet_NaN());
  map->count.assign(cells, 0);
  const double unscale = 1.0 / depth_scale;  // a power of two: exact
  grid.for_each_cell([&](const DepthGrid::Cell& c) {
    const std::size_t k = static_cast<std::size_t>(c.j - map->j0) * static_cast<std::size_t>(map->width) +
                          static_cast<std::size_t>(c.i - map->i0);
    const double sum = static_cast<double>(c.sum_high) * 18446744073709551616.0 + static_cast<double>(c.sum_low);
    map->mean[k] = static_cast<float>(sum * unscale / c.count);
    map->count[k] = c.count;
  });
  // The occupied cells' extent: within a cell (under 1/512 of the extent) of the points'.
  const double cell = std::ldexp(grid.base(), grid.level());
  map->x_min = static_cast<double>(grid.i_min()) * cell;
  map->x_max = static_cast<double>(grid.i_max() + 1) * cell;
  map->y_min = static_cast<double>(grid.j_min()) * cell;
  map->y_max = static_cast<double>(grid.j_max() + 1) * cell;
  map->points = grid.points();
  map->value_min = histogram.min();
  map->value_max = histogram.max();
  map->values = histogram.total();
  map->bins = histogram.coarse();
  map->histogram_level = histogram.level();
  map->fine_bins = histogram.bins();
  return map;
}

}  // namespace

std::optional<std::string> scan_point_file(const std::string& path, const ScanOptions& options,
                                           PointFileSummary& summary, JobControl* job) {
  summary = PointFileSummary{};
  Prelude prelude;
  if (auto error = read_prelude(path, options, prelude, job)) return error;
  static_cast<PointFileStart&>(summary) = prelude;  // its comment lines are counted on below

  // The data lines start at most this far into the file: NULs dropped before
  // them and a byte-order mark make the characters fewer than the bytes.
  const std::vector<Part> parts = split_parts(path, options, prelude.data_offset + prelude.nul_bytes_seen + 3);
  std::vector<PartResult> results(parts.size());
  std::vector<std::unique_ptr<JobControl>> jobs;
  for (std::size_t k = 0; k < parts.size(); ++k) jobs.push_back(job ? std::make_unique<JobControl>(*job) : nullptr);
  std::vector<std::exception_ptr> failures(parts.size());
  std::atomic<std::size_t> first_refused{parts.size()};
  auto work = [&](std::size_t k) {
    try {
      scan_part(path, parts[k], k == 0 ? prelude.lines_before_data : 0, options, prelude, results[k], jobs[k].get(), k,
                first_refused);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<std::size_t> inline_parts{0};
  for (std::size_t k = 1; k < parts.size(); ++k) {
    try {
      threads.emplace_back(work, k);
    } catch (const std::system_error&) {
      inline_parts.push_back(k);  // no thread to spare: read it here
    }
  }
  for (const std::size_t k : inline_parts) work(k);
  for (auto& t : threads) t.join();
  for (const auto& f : failures) {
    if (f) std::rethrow_exception(f);
  }

  // Merge in file order.
  std::uint64_t line_offset = 0;  // the first part counts the lines before the data lines
  std::vector<ColumnAccumulator> columns;
  DepthGrid grid;
  if (options.cell > 0.0) grid.set_base(options.cell);
  FineHistogram histogram;
  std::size_t preview_bytes = 0;
  bool preview_cut = false;
  for (auto& part : results) {
    if (!part.error.empty()) {
      summary = PointFileSummary{};
      return part.error;
    }
    if (part.problem != Problem::None) {
      const std::uint64_t line = line_offset + part.problem_line;
      summary = PointFileSummary{};
      return part.problem == Problem::LongLine ? line_too_long(line) : line_too_wide(line);
    }
    if (part.columns.size() > columns.size()) columns.resize(part.columns.size());
    for (std::size_t i = 0; i < part.columns.size(); ++i) columns[i].merge(part.columns[i]);
    for (auto f : part.flagged) {
      if (summary.flagged.size() == PointFileSummary::kListedFlags) break;
      f.line += line_offset;
      summary.flagged.push_back(f);
    }
    summary.flagged_count += part.flagged_count;
    for (auto& row : part.preview) {
      if (preview_cut || summary.preview.size() >= options.preview) break;
      const std::size_t cost = preview_cost(row);
      if (preview_bytes + cost > PointFileSummary::kPreviewBudget) {
        preview_cut = true;
        break;
      }
      preview_bytes += cost;
      summary.preview.push_back(std::move(row));
    }
    if (part.preview_full) preview_cut = true;
    summary.comment_lines += part.comments;
    summary.other_comments = summary.other_comments || part.other_comments;
    if (part.nul_line > 0 && summary.nul_bytes == 0) summary.first_nul_line = line_offset + part.nul_line;
    summary.nul_bytes += part.nul_bytes;
    summary.windows1252 = summary.windows1252 || part.windows1252;
    grid.merge(part.grid);
    histogram.merge(part.histogram);
    line_offset += part.lines;
    summary.row_count += part.rows;
  }
  summary.column_count = columns.size();
  summary.stats.reserve(columns.size());
  for (const auto& c : columns) {
    summary.stats.push_back(c.result());
    summary.missing.push_back(c.missing());
    summary.non_finite.push_back(c.non_finite());
  }
  summary.preview_left_out = std::min<std::uint64_t>(options.preview, summary.row_count) - summary.preview.size();
  if ((options.skip > 0 && prelude.lines_before_data == options.skip) || prelude.detected_headers > 0) {
    summary.names = column_names(prelude.last_header, prelude.sep, summary.column_count);
  }
  const std::size_t d = options.depth_col;
  const auto numeric = [&](std::size_t i) { return i < summary.stats.size() && summary.stats[i].has_value(); };
  if (options.picture && numeric(0) && numeric(1) && numeric(d) && !grid.empty()) {
    summary.map = make_map(grid, histogram, prelude.depth_scale, options.cell);
  }
  return std::nullopt;
}

}  // namespace corvalen::xyz
