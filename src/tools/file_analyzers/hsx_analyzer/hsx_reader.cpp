#include "hsx_analyzer/hsx_reader.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"
#include "core/paths.h"

namespace corvalen::hsx {

const std::map<std::string, std::string, std::less<>> PROJ_CODES = {
    {"TME", "Transverse Mercator"},
    {"LCC", "Lambert Conformal Conic"},
    {"OM", "Oblique Mercator"},
    {"PS", "Polar Stereographic"},
    {"AE", "Albers Equal Area"},
    {"UTM", "Universal Transverse Mercator"},
    {"GEO", "Geographic (Lat/Lon)"},
    {"SP", "State Plane"},
    {"MER", "Mercator"},
    {"STP", "Stereographic"},
    {"CAS", "Cassini"},
    {"POL", "Polyconic"},
    {"AZM", "Azimuthal Equidistant"},
    {"GNO", "Gnomonic"},
    {"ORT", "Orthographic"},
    {"ECE", "Eckert"},
    {"MIL", "Miller Cylindrical"},
    {"SIN", "Sinusoidal"},
};

const std::map<std::int64_t, std::string> UNIT_NAMES = {
    {0, "Meters"},
    {1, "US Survey Feet"},
    {2, "International Feet"},
};

namespace {

struct CapabilityBit {
  std::int64_t bit;
  const char* label;
};

constexpr CapabilityBit kDevCaps[] = {
    {1, "Position"}, {2, "Position"}, {4, "Position"}, {8, "Position"},
    {16, "Depth"},   {32, "Heading"}, {512, "MRU"},    {32768, "Extended"},
};

constexpr CapabilityBit kDv2Caps[] = {
    {1, "Multibeam"},   {2, "Multi-Transducer"}, {4, "GPS"},  {8, "Sidescan"},
    {16, "Single Beam"}, {32, "Gyro"},           {64, "Tide"}, {512, "MRU"},
};

constexpr const char* kOffsetLabels[] = {"Position Antenna", "Gyro", "MRU", "Sonar Head 1", "Sonar Head 2"};

// Python's floored division and remainder of reals, so that hours, minutes
// and seconds come out exactly as the format's other readers show them.
double floor_mod(double x, double y) {
  double mod = std::fmod(x, y);
  if (mod != 0.0) {
    if ((y < 0) != (mod < 0)) mod += y;
  } else {
    mod = std::copysign(0.0, y);
  }
  return mod;
}

double floor_div(double x, double y) {
  double mod = std::fmod(x, y);
  double div = (x - mod) / y;
  if (mod != 0.0 && (y < 0) != (mod < 0)) div -= 1.0;
  if (div == 0.0) return std::copysign(0.0, x / y);
  double whole = std::floor(div);
  if (div - whole > 0.5) whole += 1.0;
  return whole;
}

// ASCII white space as a split on white space sees it.
bool ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1c && c <= 0x1f); }

bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Length of the white-space code point at s[i], or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return ascii_space(c) ? 1 : 0;
  std::size_t p = i;
  return is_space_code_point(next_code_point(s, p)) ? p - i : 0;
}

// The next token at or after pos (empty at the end); pos moves past it.
std::string_view next_token(std::string_view s, std::size_t& pos) {
  std::size_t n;
  while (pos < s.size() && (n = space_at(s, pos)) > 0) pos += n;
  const std::size_t start = pos;
  while (pos < s.size() && space_at(s, pos) == 0) ++pos;
  return s.substr(start, pos - start);
}

bool is_ascii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The record tag: token 0 in upper case (Unicode case rules beyond ASCII).
std::string upper_tag(std::string_view token) {
  if (is_ascii(token)) {
    std::string out(token);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  const std::string text = sanitize_utf8(token);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

// A real field. Plain decimals (the bulk of a file) go straight to
// from_chars; anything else takes the full number rule.
std::optional<double> real_field(std::string_view t) {
  std::size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
  bool digits = false, plain = i < t.size();
  bool point = false;
  for (std::size_t k = i; k < t.size() && plain; ++k) {
    const auto c = static_cast<unsigned char>(t[k]);
    if (is_ascii_digit(c)) digits = true;
    else if (c == '.' && !point) point = true;
    else plain = false;
  }
  if (plain && digits) {
    double v = 0.0;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec == std::errc() && ptr == t.data() + t.size()) return v;
  }
  return parse_number(t);
}

std::optional<std::int64_t> whole_field(std::string_view t) { return parse_whole(t); }

// A hexadecimal field: optional sign, optional 0x prefix (an underscore may
// follow it), hexadecimal digits with single underscores between digits.
std::optional<std::int64_t> hex_field(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
    if (!t.empty() && t[0] == '_') t.remove_prefix(1);
  }
  std::string digits;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '_') {
      if (digits.empty() || i + 1 >= t.size() || t[i + 1] == '_') return std::nullopt;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits.push_back(c);
  }
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  if (value > static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1u : 0u)) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

// The first tokens of a line (as many as any record rule reads) and where
// each starts; the rest of a long line is never split up front.
class Tokens {
 public:
  static constexpr std::size_t kHeld = 16;

  explicit Tokens(std::string_view line) : line_(line) {
    std::size_t pos = 0;
    while (n_ <= kHeld) {
      const std::string_view t = next_token(line, pos);
      if (t.empty()) break;
      if (n_ < kHeld) tokens_[n_] = t;
      ++n_;
    }
  }
  // The number of tokens, or kHeld + 1 when there are more than kHeld.
  std::size_t size() const { return n_; }
  std::string_view operator[](std::size_t i) const { return i < std::min(n_, kHeld) ? tokens_[i] : std::string_view(); }
  // The line from token i on (empty when there is no token i).
  std::string_view from(std::size_t i) const {
    const std::string_view t = (*this)[i];
    return t.empty() ? std::string_view() : line_.substr(static_cast<std::size_t>(t.data() - line_.data()));
  }

 private:
  std::string_view line_;
  std::string_view tokens_[kHeld];
  std::size_t n_ = 0;
};

// Bytes of raw text enough for kMaxText characters (at most four bytes each)
// and the sign that there were more.
constexpr std::size_t kTextBytes = 4 * kMaxText + 8;

// The tokens of raw joined with single blanks, stopped once longer than
// kTextBytes.
std::string joined_tokens(std::string_view raw) {
  std::string out;
  std::size_t pos = 0;
  for (std::string_view t = next_token(raw, pos); !t.empty() && out.size() <= kTextBytes;
       t = next_token(raw, pos)) {
    if (!out.empty()) out += ' ';
    out.append(t.substr(0, kTextBytes + 1 - std::min(out.size(), kTextBytes)));
  }
  return out;
}

// Counts the characters of well-formed UTF-8 up to max + 1.
std::size_t length_up_to(std::string_view utf8, std::size_t max, std::size_t& cut_at) {
  std::size_t n = 0, pos = 0;
  while (pos < utf8.size()) {
    if (n == max) cut_at = pos;
    if (n > max) return n;
    next_code_point(utf8, pos);
    ++n;
  }
  return n;
}

// Raw text as the summary keeps it: decoded, and cut to kMaxText
// characters with an ellipsis when longer (then `cut` is set).
std::string kept_text(std::string_view raw, bool& cut) {
  cut = false;
  const bool long_raw = raw.size() > kTextBytes;
  std::string text = sanitize_utf8(long_raw ? raw.substr(0, kTextBytes) : raw);
  if (!long_raw && text.size() <= kMaxText) return text;
  std::size_t cut_at = text.size();
  if (length_up_to(text, kMaxText, cut_at) <= kMaxText && !long_raw) return text;
  cut = true;
  text.resize(cut_at);
  return text + "\u2026";
}

// A byte count as "16 MiB" when it is whole mebibytes.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return commas(static_cast<std::int64_t>(bytes / kMiB)) + " MiB";
  return commas(static_cast<std::int64_t>(bytes)) + (bytes == 1 ? " byte" : " bytes");
}

// What the reader left out to stay within its limits.
struct LeftOut {
  std::uint64_t device_records = 0;
  std::uint64_t offset_records = 0;
  std::uint64_t tag_records = 0;
  std::uint64_t long_tag_records = 0;
  std::uint64_t snr_records = 0;       // of devices beyond the limit
  std::uint64_t snr_settings = 0;      // beyond kMaxSnrSettings in a record
  std::uint64_t snr_values = 0;        // beyond the distinct-value limits
  std::uint64_t snr_long_values = 0;
  std::uint64_t geodesy_entries = 0;
  std::uint64_t cut_texts = 0;

  bool operator==(const LeftOut&) const = default;
};

// Data records that carry a time, and those the track reads. HSX times are
// seconds past midnight of the TND date, so a file logged just after
// midnight starts near 0; they may run past 86400 into a second day, and a
// logger whose clock is set to a local zone writes them below 0.
constexpr double kEarliestTime = -86400.0;
constexpr double kLatestTime = 172800.0;
// Writers that take the time of day from a clock start again at 0 after
// midnight: a drop this large between two records is such a wrap, never
// records out of order.
constexpr double kWrapDrop = 43200.0;
constexpr double kDay = 86400.0;

enum class Kind { Untimed, Timed, Top, Pos, Fix, Snr };

constexpr std::uint32_t code3(const char* t) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 8 | static_cast<unsigned char>(t[2]);
}

// The record tags with rules of their own, in the header and the data alike.
bool is_record_tag(std::string_view tag) {
  if (tag.size() != 3) return false;
  switch (code3(tag.data())) {
    case code3("FTP"): case code3("HSX"): case code3("TND"): case code3("INF"): case code3("DEV"):
    case code3("DV2"): case code3("OF2"): case code3("OFF"): case code3("HSP"): case code3("SVC"):
    case code3("EOH"):
      return true;
    default:
      return false;
  }
}

// One switch on the three letters instead of a string compare per tag: this
// runs for every data record.
Kind kind_of(std::string_view tag) {
  if (tag.size() != 3) return Kind::Untimed;
  switch (code3(tag.data())) {
    case code3("POS"): return Kind::Pos;
    case code3("FIX"): return Kind::Fix;
    case code3("SNR"): return Kind::Snr;
    case code3("TOP"): return Kind::Top;
    // RMB and RSS records are "TAG device time ...", as every other timed
    // record; EC1 is the depth of a single-beam log.
    case code3("GYR"): case code3("HCP"): case code3("GPS"): case code3("TID"): case code3("DFT"):
    case code3("CAB"): case code3("SVM"): case code3("RMB"): case code3("RSS"): case code3("EC1"):
      return Kind::Timed;
    default: return Kind::Untimed;
  }
}

// The other tags writers of the format use, header and data: with the
// record and timed tags, a line that begins with one is an HSX record.
bool is_other_format_tag(std::string_view tag) {
  if (tag == "INI") return true;
  if (tag.size() != 3) return false;
  switch (code3(tag.data())) {
    case code3("HVF"): case code3("PSA"): case code3("PAN"): case code3("VER"): case code3("PRI"):
    case code3("MBI"): case code3("SSI"): case code3("ELL"): case code3("PRO"): case code3("DTM"):
    case code3("GEO"): case code3("HVU"): case code3("USR"): case code3("LIN"): case code3("PTS"):
    case code3("LBP"): case code3("LNN"): case code3("EOL"):
      return true;
    default:
      return false;
  }
}

bool is_format_tag(std::string_view tag) {
  return is_record_tag(tag) || kind_of(tag) != Kind::Untimed || is_other_format_tag(tag);
}

// The token that holds a record's time.
std::size_t time_token(Kind kind) { return kind == Kind::Top ? 1 : 2; }

// A time as loggers on European locales write it ("43200,000"): digits, one
// decimal comma, digits.
bool decimal_comma_time(std::string_view t) {
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const std::size_t comma = t.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == t.size()) return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)) || c == ','; }) &&
         t.find(',', comma + 1) == std::string_view::npos;
}

std::optional<double> time_in_window(std::string_view token) {
  const auto t = real_field(token);
  if (!t || !(*t >= kEarliestTime && *t <= kLatestTime)) return std::nullopt;
  return t;
}

// A TND date as written (03/02/2024): three groups of digits between slashes.
// Only such a TND after the data begins starts another file's header.
bool looks_like_date(std::string_view t) {
  int groups = 0;
  std::size_t digits = 0;
  for (const char c : t) {
    if (is_ascii_digit(static_cast<unsigned char>(c))) {
      ++digits;
    } else if (c == '/' && digits > 0) {
      ++groups;
      digits = 0;
    } else {
      return false;
    }
  }
  return groups == 2 && digits > 0;
}

class Reader {
 public:
  Reader(Summary& s, std::size_t max_line, std::uint64_t data_from, RecordSink* sink)
      : s_(s), too_long_(size_text(max_line)), data_from_(data_from == 0 ? UINT64_MAX : data_from), sink_(sink) {}

  // The first timed record of a header that no EOH line ended (another
  // file's FTP or dated TND, or the end of the file, came first), if any:
  // the data the pass left unread begins there.
  std::uint64_t unread_data_line() const {
    if (unended_header_data_ != 0) return unended_header_data_;
    return s_.in_header ? header_timed_line_ : 0;
  }

  void line(std::string_view raw) {
    ++s_.lines;
    // Numeric continuation lines (most of a file's bytes) end here, on their
    // first visible byte, without decoding.
    std::size_t i = 0;
    while (i < raw.size() && ascii_space(static_cast<unsigned char>(raw[i]))) ++i;
    if (i == raw.size()) return;
    const auto first = static_cast<unsigned char>(raw[i]);
    if (is_ascii_digit(first) || first == '-' || first == '+') return;
    const std::string_view stripped = trim(raw.substr(i));
    if (stripped.empty()) return;
    const auto lead = static_cast<unsigned char>(stripped[0]);
    if (is_ascii_digit(lead) || lead == '-' || lead == '+') return;

    std::size_t pos = 0;
    const std::string_view tag_token = next_token(stripped, pos);
    if (tag_token.size() <= 3 && !block_ && !s_.in_header) {
      // The data section's hot path: short tags, no header rules pending.
      char upper[3] = {0, 0, 0};
      for (std::size_t k = 0; k < tag_token.size(); ++k) {
        const char c = tag_token[k];
        upper[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      }
      const std::string_view tag(upper, tag_token.size());
      if (is_ascii(tag) && !is_record_tag(tag) && tag != "INI") {
        if (!s_.hsx_records) s_.hsx_records = is_format_tag(tag);
        data_record(tag, stripped);
        return;
      }
    }
    tagged_line(stripped);
  }

  // A line too long to hold: it is not read, and the warnings name it.
  void unreadable_line() {
    ++s_.lines;
    ++s_.unreadable_lines;
    if (s_.unreadable_lines <= kMaxNamedLines) {
      s_.errors.push_back("Line " + commas(static_cast<std::int64_t>(s_.lines)) + " is longer than " + too_long_ +
                          ": not read.");
    }
  }

  void finish(bool read_whole_file) {
    s_.read_whole = read_whole_file;
    if (read_whole_file && block_ && !block_->empty()) s_.geodesy = *block_;
    if (have_time_) {
      s_.data_start = first_time_;
      s_.data_end = last_time_;
    }
    s_.track = track_.finish();
    warn_shape();
    warn_left_out();
  }

 private:
  static std::string n(std::uint64_t v) { return commas(static_cast<std::int64_t>(v)); }

  // The shapes of a file read in a way of their own: those of its
  // structure, then those of its times.
  void warn_shape() {
    auto warn = [this](std::string text) { s_.errors.push_back(std::move(text)); };
    auto dated = [](const std::optional<std::string>& date) { return date ? " (" + *date + ")" : std::string(); };
    if (no_eoh_line_ > 0) warn("No EOH line: data read from line " + n(no_eoh_line_));
    if (extra_headers_ > 0) {
      warn("A second file header starts at line " + n(second_header_line_) + dated(second_header_date_) +
           ": joined files?");
    }
    if (extra_headers_ > 1) {
      warn(n(extra_headers_ - 1) + (extra_headers_ == 2 ? " more file header follows" : " more file headers follow") +
           ", the last at line " + n(last_header_line_) + dated(last_header_date_));
    }
    if (wraps_ == 1) {
      warn("Times wrap past midnight at line " + n(wrap_line_) + " (" + counted(shifted_, "record", "records") + ")");
    } else if (wraps_ > 1) {
      warn("Times wrap past midnight " + n(wraps_) + " times, first at line " + n(wrap_line_) + " (" +
           counted(shifted_, "record", "records") + ")");
    }
    if (negative_ > 0) {
      warn(negative_ == 1 ? "1 record has a negative time, first at line " + n(negative_line_)
                          : n(negative_) + " records have negative times, first at line " + n(negative_line_));
    }
    if (comma_ > 0) {
      warn(comma_ == 1 ? "1 record has a decimal-comma time, first at line " + n(comma_line_)
                       : n(comma_) + " records have decimal-comma times, first at line " + n(comma_line_));
    }
  }

  static std::string counted(std::uint64_t v, const char* one, const char* many) {
    return n(v) + " " + (v == 1 ? one : many);
  }

  void warn_left_out() {
    // What was left out, and the warning around its count: head, the
    // count with the word of one or of many, tail.
    struct LeftOutLine {
      std::uint64_t count;
      std::string head;
      const char* one;
      const char* many;
      std::string tail;
    };
    const std::uint64_t unnamed_lines = s_.unreadable_lines > kMaxNamedLines ? s_.unreadable_lines - kMaxNamedLines : 0;
    if (unnamed_lines == 0 && left_ == LeftOut{}) return;  // as in most files: no texts to make
    const LeftOutLine lines[] = {
        {unnamed_lines, "", "more line", "more lines", " longer than " + too_long_ + ": not read."},
        {left_.device_records, "Only the first " + n(kMaxDevices) + " devices are kept; ", "record", "records",
         " of further devices left out."},
        {left_.offset_records, "Only the first " + n(kMaxOffsets) + " offsets are kept; ", "OF2 record",
         "OF2 records", " of further offsets left out."},
        {left_.geodesy_entries, "Only the first " + n(kMaxGeodesyEntries) + " geodesy entries are kept; ",
         "further entry", "further entries", " left out."},
        {left_.tag_records, "Only the first " + n(kMaxTags) + " record tags are counted; ", "record", "records",
         " of further tags left out."},
        {left_.long_tag_records, "Record tags longer than " + n(kMaxTagLength) + " characters are not counted; ",
         "such record", "such records", " left out."},
        {left_.snr_records, "Only the SNR settings of the first " + n(kMaxDevices) + " devices are kept; ",
         "SNR record", "SNR records", " of further devices left out."},
        {left_.snr_settings, "Only the first " + n(kMaxSnrSettings) + " settings of an SNR record are read; ",
         "further setting", "further settings", " left out."},
        {left_.snr_values, "Only " + n(kMaxSnrValuesPerSetting) + " distinct values per SNR setting and " +
         n(kMaxSnrValues) + " in all are kept; ", "further value", "further values", " left out."},
        {left_.snr_long_values, "SNR setting values longer than " + n(kMaxSnrValueLength) +
         " characters are not kept; ", "such value", "such values", " left out."},
        {left_.cut_texts, "", "text", "texts", " longer than " + n(kMaxText) + " characters cut short, ending in \u2026."},
    };
    for (const LeftOutLine& line : lines) {
      if (line.count > 0) s_.errors.push_back(line.head + counted(line.count, line.one, line.many) + line.tail);
    }
  }

  // Raw text as kept text, counted when cut.
  std::string kept(std::string_view raw) {
    bool cut = false;
    std::string text = kept_text(raw, cut);
    if (cut) ++left_.cut_texts;
    return text;
  }

  // The tokens of raw joined with single blanks, as kept text.
  std::string kept_joined(std::string_view raw) { return kept(joined_tokens(raw)); }

  void tagged_line(std::string_view line) {
    const Tokens t(line);
    const bool long_tag = t[0].size() > kMaxTagLength;
    const std::string tag = long_tag ? std::string() : upper_tag(t[0]);
    if (!s_.hsx_records) s_.hsx_records = is_format_tag(tag) || line == "[Geodesy]";

    if (tag == "INI") {
      ini_record(t);
      return;
    }
    // A timed record in a header that no EOH line ends: the writer left
    // the EOH out (the first pass finds where, the second reads it so).
    const bool timed_in_header = s_.in_header && !long_tag && timed_record(tag, t);
    if (timed_in_header && header_timed_line_ == 0) header_timed_line_ = s_.lines;
    if (s_.in_header && header_timed_line_ != 0 && unended_header_data_ == 0 && starts_file(tag, t)) {
      unended_header_data_ = header_timed_line_;
    }
    const bool data_without_eoh = timed_in_header && s_.lines >= data_from_;
    if (block_) {
      // A record the reader knows (EOH included) ends the block and then
      // takes its own rule, as a line beginning with "[" ends it.
      if (is_record_tag(tag) || data_without_eoh) {
        publish_block();
      } else if (line[0] == '[' && line != "[Geodesy]") {
        publish_block();
        return;
      } else {
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) block_put(kept(trim(line.substr(0, eq))), kept(trim(line.substr(eq + 1))));
        return;
      }
    } else if (line == "[Geodesy]") {
      block_.emplace();
      return;
    }
    if (is_record_tag(tag)) {
      // Another file's header in the data (copy /b a.hsx+b.hsx): its records
      // are header records up to its EOH.
      if (!s_.in_header && starts_file(tag, t)) header_block();
      header_record(tag, t);
    } else if (s_.in_header && (tag == "ELL" || tag == "PRO" || tag == "DTM")) {
      geodesy_record(tag, t.from(1));
    } else if (!s_.in_header) {
      if (long_tag) ++left_.long_tag_records;
      else data_record(tag, line);
    } else if (data_without_eoh) {
      s_.in_header = false;
      if (no_eoh_line_ == 0) no_eoh_line_ = s_.lines;
      data_record(tag, line);
    }
  }

  // A PRO, ELL or DTM record: the first file's; a joined file's later
  // header only fills in a record the first lacks. Tokens past those the
  // grid reads matter only until the joined text is cut. A cut counts once
  // for the joined text and once for each cut token of the grid.
  void geodesy_record(const std::string& tag, std::string_view fields) {
    const bool later = extra_headers_ > 0;
    if (later && s_.geodesy_records.contains(tag)) return;
    GeodesyRecord& record = s_.geodesy_records[tag];
    record.tokens.clear();
    record.later_header = later;
    std::size_t joined_length = 0;  // characters of the joined text (a token counts kMaxText + 1 at most)
    std::size_t pos = 0;
    for (std::string_view raw = next_token(fields, pos);
         !raw.empty() && (record.tokens.size() < kGridTokens || joined_length <= kMaxText);
         raw = next_token(fields, pos)) {
      bool cut = false;
      const std::string& token = record.tokens.emplace_back(kept_text(raw, cut));
      if (cut && !later && record.tokens.size() <= kGridTokens) ++left_.cut_texts;
      std::size_t unused = 0;
      joined_length += (record.tokens.size() > 1 ? 1 : 0) + length_up_to(token, kMaxText, unused);
    }
    if (joined_length > kMaxText) ++left_.cut_texts;
  }

  // A record that begins a file's header: FTP, or a TND with its date.
  static bool starts_file(const std::string& tag, const Tokens& t) {
    return tag == "FTP" || (tag == "TND" && t.size() >= 3 && looks_like_date(t[2]));
  }

  // A record of a timed tag whose time is a number (or one written with a
  // decimal comma).
  static bool timed_record(const std::string& tag, const Tokens& t) {
    const Kind kind = kind_of(tag);
    if (kind == Kind::Untimed) return false;
    const std::size_t at = time_token(kind);
    return t.size() > at && (time_in_window(t[at]) || decimal_comma_time(t[at]));
  }

  void header_block() {
    s_.in_header = true;
    header_timed_line_ = 0;
    ++extra_headers_;
    if (extra_headers_ == 1) second_header_line_ = s_.lines;
    last_header_line_ = s_.lines;
    last_header_date_.reset();
  }

  void ini_record(const Tokens& t) {
    const std::string_view rest = t.from(1);
    if (rest == "[Geodesy]") {
      block_.emplace();
    } else if (!rest.empty() && rest[0] == '[') {
      // Another INI section begins: the geodesy block ends with it.
      if (block_) publish_block();
    } else if (block_) {
      const std::size_t eq = rest.find('=');
      if (eq != std::string_view::npos) block_put(kept_joined(rest.substr(0, eq)), kept_joined(rest.substr(eq + 1)));
    }
  }

  void block_put(std::string key, std::string value) {
    auto it = block_->find(key);
    if (it != block_->end()) {
      it->second = std::move(value);
    } else if (block_->size() < kMaxGeodesyEntries) {
      block_->emplace(std::move(key), std::move(value));
    } else {
      ++left_.geodesy_entries;
    }
  }

  void publish_block() {
    s_.geodesy = std::move(*block_);
    block_.reset();
  }

  // The device record of a number, created when new; nullptr beyond the limit.
  Device* device(std::int64_t number, const char* type) {
    auto it = s_.devices.find(number);
    if (it != s_.devices.end()) return &it->second;
    if (s_.devices.size() >= kMaxDevices) {
      ++left_.device_records;
      return nullptr;
    }
    Device& d = s_.devices[number];
    d.type = type;
    if (std::string_view(type) != "DEV") d.name = "Device " + std::to_string(number);
    return &d;
  }

  void header_record(const std::string& tag, const Tokens& t) {
    const std::size_t n = t.size();
    // The report is of the first file: a later file's header only fills in
    // what the first did not give.
    const bool later = extra_headers_ > 0;
    if (tag == "FTP") {
      if (!later || !s_.ftp_version) s_.ftp_version = kept_joined(t.from(1));
    } else if (tag == "HSX") {
      if (n >= 2 && (!later || !s_.hsx_version)) s_.hsx_version = kept(t[1]);
    } else if (tag == "TND") {
      if (n >= 3) {
        if (later && !last_header_date_) {
          last_header_date_ = kept(t[2]);
          if (extra_headers_ == 1) second_header_date_ = last_header_date_;
        }
        if (!later || !s_.date) {
          s_.start_time = kept(t[1]);
          s_.date = kept(t[2]);
        }
      }
    } else if (tag == "INF") {
      inf_record(t);
    } else if (tag == "DEV") {
      if (n < 3) return;
      const auto number = whole_field(t[1]);
      const auto code = whole_field(t[2]);
      if (!number || !code) return;
      Device* d = device(*number, "DEV");
      if (d == nullptr) return;
      d->name = device_name(t);
      d->dev_caps = decode_dev_caps(*code);
    } else if (tag == "DV2") {
      if (n < 3) return;
      const auto number = whole_field(t[1]);
      const auto code = hex_field(t[2]);
      const auto towfish = n > 3 ? whole_field(t[3]) : std::optional<std::int64_t>(0);
      const auto enabled = n > 4 ? whole_field(t[4]) : std::optional<std::int64_t>(1);
      if (!number || !code || !towfish || !enabled) return;
      Device* d = device(*number, "DV2");
      if (d == nullptr) return;
      d->dv2_caps = decode_dv2_caps(*code);
      d->towfish = *towfish == 1;
      d->enabled = *enabled == 1;
    } else if (tag == "OF2") {
      offset_record(t, true);
    } else if (tag == "OFF") {
      offset_record(t, false);
    } else if (tag == "HSP") {
      hsp_record(t);
    } else if (tag == "SVC") {
      s_.has_svp = true;
      ++s_.svc_count;
    } else if (tag == "EOH") {
      s_.in_header = false;
    }
  }

  // DEV name: a quoted name is taken from the line up to its closing quote,
  // so that runs of blanks inside survive and the driver path and version
  // that follow are left out; otherwise tokens 3 onward, quotes trimmed.
  std::string device_name(const Tokens& t) {
    const std::string_view rest = t.from(3);
    if (!rest.empty() && rest[0] == '"') {
      const std::size_t close = rest.find('"', 1);
      if (close != std::string_view::npos) return kept(rest.substr(1, close - 1));
    }
    std::string name = joined_tokens(rest);
    const std::size_t begin = name.find_first_not_of('"');
    if (begin == std::string::npos) return {};
    return kept(std::string_view(name).substr(begin, name.find_last_not_of('"') - begin + 1));
  }

  // INF: the quoted strings of tokens 1 onward joined with single blanks
  // (the first four are the survey's names), and the last token that does
  // not begin with a quote (the sound velocity).
  void inf_record(const Tokens& t) {
    std::vector<std::string> quoted;
    std::string current;
    bool in_quote = false;
    std::optional<std::string_view> last_unquoted, last_plain, before_last;
    const std::string_view rest = t.from(1);
    std::size_t pos = 0;
    bool first = true;
    auto add = [&](char c) {
      if (!in_quote) {
        if (c == '"') in_quote = true;
        return;
      }
      if (c == '"') {
        if (quoted.size() < 4) quoted.push_back(kept(current));
        current.clear();
        in_quote = false;
      } else if (quoted.size() < 4 && current.size() <= kTextBytes) {
        current += c;
      }
    };
    for (std::string_view tok = next_token(rest, pos); !tok.empty(); tok = next_token(rest, pos)) {
      if (!first) add(' ');
      first = false;
      const bool plain = !in_quote && tok[0] != '"';  // a number field, not part of a name
      for (const char c : tok) add(c);
      if (tok[0] != '"') last_unquoted = tok;
      if (plain) {
        before_last = last_plain;
        last_plain = tok;
      }
    }
    if (in_quote && quoted.size() < 4) quoted.push_back(kept(current));
    std::optional<std::string>* fields[] = {&s_.surveyor, &s_.vessel, &s_.project, &s_.area};
    for (std::size_t k = 0; k < quoted.size(); ++k) *fields[k] = std::move(quoted[k]);
    if (last_unquoted) {
      if (const auto v = real_field(*last_unquoted)) s_.sound_vel = *v;
    }
    if (before_last) {
      if (const auto v = real_field(*before_last)) s_.draft = *v;
    }
  }

  // OF2: device, offset number, starboard, forward, vertical, yaw, roll,
  // pitch and latency (which must convert but is not kept). The RAW
  // dialect's OFF is the same without the offset number: the device's
  // position antenna, offset number 0.
  void offset_record(const Tokens& t, bool numbered) {
    const std::size_t first = numbered ? 3 : 2;
    if (t.size() < first + 6) return;
    const auto number = whole_field(t[1]);
    const auto offset_no = numbered ? whole_field(t[2]) : std::optional<std::int64_t>(0);
    std::optional<double> v[7];
    for (std::size_t k = first; k <= first + 6 && k < t.size(); ++k) {
      v[k - first] = real_field(t[k]);
      if (!v[k - first]) return;
    }
    if (!number || !offset_no) return;
    Device* d = device(*number, numbered ? "OF2" : "OFF");
    if (d == nullptr) return;
    const std::string label = offset_label(*offset_no);
    const Offset offset{*v[0], *v[1], *v[2]};
    const Rotation rotation{*v[3], *v[4], *v[5]};
    const bool known = std::any_of(d->offsets.begin(), d->offsets.end(), [&](const auto& o) { return o.first == label; });
    if (!known && offsets_ >= kMaxOffsets) {
      ++left_.offset_records;
      return;
    }
    if (!known) ++offsets_;
    auto put = [&label](auto& list, const auto& value) {
      for (auto& entry : list) {
        if (entry.first == label) {
          entry.second = value;
          return;
        }
      }
      list.emplace_back(label, value);
    };
    put(d->offsets, offset);
    put(d->rotations, rotation);
  }

  void hsp_record(const Tokens& t) {
    if (t.size() < 10) return;
    std::optional<double> v[7];
    const std::size_t positions[7] = {1, 2, 3, 4, 5, 6, 9};
    for (int k = 0; k < 7; ++k) {
      v[k] = real_field(t[positions[k]]);
      if (!v[k]) return;
    }
    const auto units = t.size() >= 12 ? whole_field(t[11]) : std::optional<std::int64_t>(0);
    if (!units) return;
    s_.hsp = SurveyParameters{*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *units, t.size() >= 12};
  }

  // A data record: its count, its SNR settings, its time, and for POS and
  // FIX its place on the track. `line` is the stripped line; tag is upper
  // case and valid UTF-8.
  void data_record(std::string_view tag, std::string_view line) {
    if (!count(tag)) return;
    const Kind kind = kind_of(tag);
    if (kind == Kind::Snr) snr_record(line);
    if (kind == Kind::Untimed) return;
    const std::size_t time_at = time_token(kind);
    // Tokens 0 to 5 at most: the time, and what POS and FIX give the track.
    std::string_view t[6];
    const std::size_t wanted = kind == Kind::Pos ? 5 : kind == Kind::Fix ? 6 : time_at + 1;
    std::size_t n = 0, pos = 0;
    while (n < wanted) {
      t[n] = next_token(line, pos);
      if (t[n].empty()) break;
      ++n;
    }
    if (n <= time_at) return;  // too few tokens
    const auto time = record_time(t[time_at]);
    if (kind == Kind::Pos) {
      if (n < 5 || !time) return;
      const auto device = whole_field(t[1]);
      const auto x = real_field(t[3]);
      const auto y = real_field(t[4]);
      if (device && x && y) {
        track_.position(*device, *time, *x, *y);
        if (sink_ != nullptr) sink_->position(*device, *time, *x, *y);
      }
    } else if (kind == Kind::Fix) {
      const auto device = whole_field(t[1]);
      if (!device) return;
      ++fixes_;
      std::string label = n > 3 ? kept(t[3].substr(0, 64)) : std::to_string(fixes_);
      std::optional<TrackPoint> at;
      if (n > 5) {
        const auto x = real_field(t[4]);
        const auto y = real_field(t[5]);
        if (x && y) at = TrackPoint{*x, *y};
      }
      if (sink_ != nullptr) sink_->fix(*device, time, label, at);
      track_.fix(*device, time, std::move(label), at);
    }
  }

  // The time of a record on the time line of the first date: days added
  // after each midnight wrap. Nullopt when the token is no time.
  std::optional<double> record_time(std::string_view token) {
    const auto raw = time_in_window(token);
    if (!raw) {
      if (decimal_comma_time(token) && comma_++ == 0) comma_line_ = s_.lines;
      return std::nullopt;
    }
    double time = *raw + day_offset_;
    if (have_time_ && previous_time_ - time > kWrapDrop) {
      day_offset_ += kDay;
      time += kDay;
      if (wraps_++ == 0) wrap_line_ = s_.lines;
    }
    if (day_offset_ != 0.0) ++shifted_;
    if (*raw < 0.0 && negative_++ == 0) negative_line_ = s_.lines;
    previous_time_ = time;
    if (!have_time_) {
      first_time_ = last_time_ = time;
      have_time_ = true;
    } else {
      first_time_ = std::min(first_time_, time);
      last_time_ = std::max(last_time_, time);
    }
    return time;
  }

  // Counts the record under its tag; false when the tag is beyond the limit.
  bool count(std::string_view tag) {
    if (last_count_ < s_.data_counts.size() && s_.data_counts[last_count_].first == tag) {
      ++s_.data_counts[last_count_].second;
      return true;
    }
    auto it = count_index_.find(std::string(tag));
    if (it == count_index_.end()) {
      if (s_.data_counts.size() >= kMaxTags) {
        ++left_.tag_records;
        return false;
      }
      it = count_index_.emplace(std::string(tag), s_.data_counts.size()).first;
      s_.data_counts.emplace_back(std::string(tag), 0);
    }
    last_count_ = it->second;
    ++s_.data_counts[last_count_].second;
    return true;
  }

  // SNR settings, read from the raw line: only values not seen before are
  // decoded and stored.
  void snr_record(std::string_view line) {
    tokens_.clear();
    std::size_t pos = 0;
    std::uint64_t beyond = 0;  // settings tokens past those read
    for (std::string_view t = next_token(line, pos); !t.empty(); t = next_token(line, pos)) {
      if (tokens_.size() < 6 + kMaxSnrSettings) tokens_.push_back(t);
      else ++beyond;
    }
    const auto& t = tokens_;
    if (t.size() < 7) return;
    const auto number = whole_field(t[1]);
    const auto sonar_id = whole_field(t[4]);
    const auto ns = whole_field(t[5]);
    if (!number || !sonar_id || !ns) return;
    auto it = s_.snr_summary.find(*number);
    if (it == s_.snr_summary.end()) {
      if (s_.snr_summary.size() >= kMaxDevices) {
        ++left_.snr_records;
        return;
      }
      it = s_.snr_summary.emplace(*number, SnrEntry{*sonar_id, *ns, {}}).first;
    }
    SnrEntry& entry = it->second;
    // Settings this record gives (its count, as far as tokens exist, within
    // the entry's count) and those of them past the limit.
    const std::int64_t available = static_cast<std::int64_t>(t.size() - 6 + beyond);
    const std::int64_t given = std::min({*ns, available, entry.ns});
    if (given > static_cast<std::int64_t>(kMaxSnrSettings)) {
      left_.snr_settings += static_cast<std::uint64_t>(given) - kMaxSnrSettings;
    }
    // Sets are made as values arrive: an empty set shows nowhere.
    const std::int64_t read = std::min<std::int64_t>(given, kMaxSnrSettings);
    const bool first_record = entry.first.empty() && entry.last.empty();
    entry.last.resize(static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
    for (std::int64_t i = 0; i < read; ++i) {
      const std::string_view value = t[6 + static_cast<std::size_t>(i)];
      std::string& kept_value = entry.last[static_cast<std::size_t>(i)];
      if (kept_value != value) {
        const std::string_view cut = value.substr(0, kMaxSnrValueLength);
        kept_value = is_ascii(cut) ? std::string(cut) : sanitize_utf8(cut);
      }
    }
    if (first_record) entry.first = entry.last;
    for (std::int64_t i = 0; i < read; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (entry.fields.size() <= k) entry.fields.resize(k + 1);
      auto& set = entry.fields[k];
      const std::string_view value = t[6 + k];
      if (set.find(value) != set.end()) continue;
      if (value.size() > kMaxSnrValueLength) {
        ++left_.snr_long_values;
        continue;
      }
      std::string text = is_ascii(value) ? std::string(value) : sanitize_utf8(value);
      if (set.find(text) != set.end()) continue;
      if (set.size() >= kMaxSnrValuesPerSetting || snr_values_ >= kMaxSnrValues) {
        ++left_.snr_values;
        continue;
      }
      set.insert(std::move(text));
      ++snr_values_;
    }
  }

  Summary& s_;
  std::string too_long_;  // the longest line read, as the warnings name it
  std::optional<std::map<std::string, std::string>> block_;  // the geodesy block while open
  std::unordered_map<std::string, std::size_t> count_index_;
  std::vector<std::string_view> tokens_;  // reused by every SNR record
  std::size_t last_count_ = SIZE_MAX;
  bool have_time_ = false;
  double first_time_ = 0.0;
  double last_time_ = 0.0;
  double previous_time_ = 0.0;  // of the timed record before, days added
  double day_offset_ = 0.0;     // days added for midnight wraps so far
  std::uint64_t wraps_ = 0, wrap_line_ = 0;
  std::uint64_t shifted_ = 0;   // timed records read after a wrap (days added)
  std::uint64_t negative_ = 0, negative_line_ = 0;
  std::uint64_t comma_ = 0, comma_line_ = 0;
  std::uint64_t data_from_;          // timed records in a header begin the data from this line on
  std::uint64_t header_timed_line_ = 0;  // the first timed record of the header being read
  std::uint64_t unended_header_data_ = 0;  // that of a header another file's header ended
  std::uint64_t no_eoh_line_ = 0;    // where data began without an EOH line
  std::uint64_t extra_headers_ = 0;  // file headers after the first
  std::uint64_t second_header_line_ = 0, last_header_line_ = 0;
  std::optional<std::string> second_header_date_, last_header_date_;
  LeftOut left_;
  RecordSink* sink_;
  std::size_t offsets_ = 0;     // offset labels kept, all devices
  std::size_t snr_values_ = 0;  // distinct SNR values kept, all settings
  std::uint64_t fixes_ = 0;     // FIX records met
  TrackBuilder track_;
};

}  // namespace

const Offset* Device::offset(std::string_view label) const {
  for (const auto& [l, o] : offsets) {
    if (l == label) return &o;
  }
  return nullptr;
}

const Rotation* Device::rotation(std::string_view label) const {
  for (const auto& [l, r] : rotations) {
    if (l == label) return &r;
  }
  return nullptr;
}

std::string offset_label(std::int64_t number) {
  if (number >= 0 && number < static_cast<std::int64_t>(std::size(kOffsetLabels))) return kOffsetLabels[number];
  return "Offset " + std::to_string(number);
}

std::optional<std::int64_t> offset_number(std::string_view label) {
  for (std::size_t i = 0; i < std::size(kOffsetLabels); ++i) {
    if (label == kOffsetLabels[i]) return static_cast<std::int64_t>(i);
  }
  if (!label.starts_with("Offset ")) return std::nullopt;
  return parse_whole(label.substr(7));
}

std::string GeodesyRecord::joined() const {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) out += ' ';
    out += tokens[i];
  }
  std::size_t cut_at = out.size();
  if (length_up_to(out, kMaxText, cut_at) <= kMaxText) return out;
  out.resize(cut_at);
  return out + "\u2026";
}

HoursMinutesSeconds split_hms(double secs) {
  HoursMinutesSeconds out;
  double hours = floor_div(secs, 3600.0);
  double minutes = floor_div(floor_mod(secs, 3600.0), 60.0);
  out.seconds = fmt::format("{:05.2f}", floor_mod(secs, 60.0));
  if (out.seconds == "60.00") {
    out.seconds = "00.00";
    minutes += 1.0;
    if (minutes == 60.0) {
      minutes = 0.0;
      hours += 1.0;
    }
  }
  out.hours = static_cast<std::int64_t>(hours);
  out.minutes = static_cast<std::int64_t>(minutes);
  return out;
}

std::string secs_to_hms(double secs) {
  if (secs < 0.0) return "-" + secs_to_hms(-secs);
  const HoursMinutesSeconds t = split_hms(secs);
  return fmt::format("{:02d}:{:02d}:{}", t.hours, t.minutes, t.seconds);
}

std::string decode_dev_caps(std::int64_t dc) {
  std::vector<std::string> labels;
  for (const auto& [bit, label] : kDevCaps) {
    if ((dc & bit) != 0 && std::find(labels.begin(), labels.end(), label) == labels.end()) labels.emplace_back(label);
  }
  if (labels.empty()) return "code " + std::to_string(dc);
  return fmt::format("{}", fmt::join(labels, ", "));
}

std::string decode_dv2_caps(std::int64_t dc) {
  std::vector<std::string> labels;
  for (const auto& [bit, label] : kDv2Caps) {
    if ((dc & bit) != 0) labels.emplace_back(label);
  }
  if (labels.empty()) return "code " + std::to_string(dc);
  return fmt::format("{}", fmt::join(labels, ", "));
}

namespace {

// One pass over the file into s. data_from: the line from which a timed
// record in a header begins the data (0: never). Returns the line of the
// first timed record of a header that never ended, whose data this pass
// therefore left unread (0 when there is none).
std::uint64_t read_pass(Summary& s, JobControl* job, std::size_t max_line, std::uint64_t data_from,
                        RecordSink* sink) {
  if (sink != nullptr) sink->restart();
  Reader reader(s, max_line, data_from, sink);
  LineReader lines(s.filepath, std::size_t{1} << 20, max_line);
  lines.set_job(job);
  if (!lines.ok()) {
    s.errors.push_back("Could not open the file: " + lines.error());
    reader.finish(false);
    return 0;
  }
  std::string_view line;
  while (lines.next(line)) {
    if (lines.overlong()) {
      reader.unreadable_line();
      continue;
    }
    reader.line(line);
  }
  const bool whole = lines.error().empty();
  if (!whole) s.errors.push_back("Could not read the file: " + lines.error());
  reader.finish(whole);
  // What decoding repaired (NUL runs, Windows-1252 text) closes the warnings.
  for (auto& warning : lines.text_warnings()) s.errors.push_back(std::move(warning));
  return whole ? reader.unread_data_line() : 0;
}

}  // namespace

namespace {

Summary parse(const std::string& filepath, JobControl* job, std::size_t max_line, RecordSink* sink) {
  Summary s;
  s.filename = base_name(filepath);
  s.filepath = filepath;
  s.filesize = std::filesystem::file_size(fs_path(filepath));
  const Summary start = s;

  // A timed record in a header is data only when no EOH line ends that
  // header: known at the end of the file, so such a file (rare) is read a
  // second time with its data begun at that record.
  const std::uint64_t data_from = read_pass(s, job, max_line, 0, sink);
  if (data_from == 0) return s;
  s = start;
  std::optional<JobControl> second;
  if (job != nullptr) {
    second.emplace(*job);
    second->add_total(s.filesize);
  }
  read_pass(s, second ? &*second : nullptr, max_line, data_from, sink);
  return s;
}

}  // namespace

Summary parse_hsx(const std::string& filepath, JobControl* job, std::size_t max_line) {
  return parse(filepath, job, max_line, nullptr);
}

Summary parse_hsx(const std::string& filepath, JobControl* job, RecordSink& sink) {
  return parse(filepath, job, LineReader::kMaxLine, &sink);
}

}  // namespace corvalen::hsx
