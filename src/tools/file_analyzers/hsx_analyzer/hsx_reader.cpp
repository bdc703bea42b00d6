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
    {0, "Metres"},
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

std::string join(const std::vector<std::string_view>& tokens, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (i > from) out += ' ';
    out += tokens[i];
  }
  return out;
}

// "key = value" split at the first "=", both sides trimmed.
std::pair<std::string, std::string> key_value(std::string_view text) {
  const std::size_t eq = text.find('=');
  return {std::string(trim(text.substr(0, eq))), std::string(trim(text.substr(eq + 1)))};
}

// The record tags with rules of their own, in the header and the data alike.
bool is_record_tag(std::string_view tag) {
  static const char* const kTags[] = {"FTP", "HSX", "TND", "INF", "DEV", "DV2", "OF2", "HSP", "SVC", "EOH"};
  return std::any_of(std::begin(kTags), std::end(kTags), [&](const char* t) { return tag == t; });
}

// Data records that carry a time: where it is and the range accepted.
struct TimeRule {
  std::size_t token;
  double lo, hi;
};

std::optional<TimeRule> time_rule(std::string_view tag) {
  static const char* const kTimed[] = {"POS", "GYR", "HCP", "GPS", "TID", "DFT", "FIX", "CAB", "SVM", "SNR"};
  if (std::any_of(std::begin(kTimed), std::end(kTimed), [&](const char* t) { return tag == t; })) {
    return TimeRule{2, 10100.0, 172800.0};
  }
  // RMB and RSS records are "TAG device time ...", as every other timed record.
  if (tag == "RMB" || tag == "RSS") return TimeRule{2, 100.0, 172800.0};
  if (tag == "TOP") return TimeRule{1, 100.0, 172800.0};
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(Summary& s) : s_(s) {}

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
        data_record(tag, stripped);
        return;
      }
    }
    tagged_line(stripped);
  }

  void finish(bool read_whole_file) {
    if (read_whole_file && block_ && !block_->empty()) s_.geodesy = *block_;
    if (have_time_) {
      s_.data_start = first_time_;
      s_.data_end = last_time_;
    }
  }

 private:
  void tagged_line(std::string_view raw_stripped) {
    const std::string text = sanitize_utf8(raw_stripped);
    const std::vector<std::string_view> tokens = split_whitespace(text);
    const std::string tag = upper_tag(tokens[0]);

    if (tag == "INI") {
      const std::string rest = join(tokens, 1);
      if (rest == "[Geodesy]") {
        block_.emplace();
      } else if (block_ && rest.find('=') != std::string::npos) {
        auto [key, value] = key_value(rest);
        (*block_)[key] = value;
      }
      return;
    }
    if (block_) {
      // A record the reader knows (EOH included) ends the block and then
      // takes its own rule, as a line beginning with "[" ends it.
      if (is_record_tag(tag)) {
        publish_block();
      } else if (text[0] == '[' && text != "[Geodesy]") {
        publish_block();
        return;
      } else {
        if (text.find('=') != std::string::npos) {
          auto [key, value] = key_value(text);
          (*block_)[key] = value;
        }
        return;
      }
    } else if (text == "[Geodesy]") {
      block_.emplace();
      return;
    }
    if (is_record_tag(tag)) {
      header_record(tag, text, tokens);
    } else if (!s_.in_header) {
      data_record(tag, text);
    }
  }

  void publish_block() {
    s_.geodesy = std::move(*block_);
    block_.reset();
  }

  Device& device(std::int64_t number, const char* type) {
    auto [it, created] = s_.devices.try_emplace(number);
    if (created) {
      it->second.type = type;
      if (std::string_view(type) != "DEV") it->second.name = "Device " + std::to_string(number);
    }
    return it->second;
  }

  void header_record(const std::string& tag, const std::string& text, const std::vector<std::string_view>& t) {
    const std::size_t n = t.size();
    if (tag == "FTP") {
      s_.ftp_version = join(t, 1);
    } else if (tag == "HSX") {
      if (n >= 2) s_.hsx_version = std::string(t[1]);
    } else if (tag == "TND") {
      if (n >= 3) {
        s_.start_time = std::string(t[1]);
        s_.date = std::string(t[2]);
      }
    } else if (tag == "INF") {
      inf_record(t);
    } else if (tag == "DEV") {
      if (n < 3) return;
      const auto number = whole_field(t[1]);
      const auto code = whole_field(t[2]);
      if (!number || !code) return;
      Device& d = device(*number, "DEV");
      d.name = device_name(text, t);
      d.dev_caps = decode_dev_caps(*code);
    } else if (tag == "DV2") {
      if (n < 3) return;
      const auto number = whole_field(t[1]);
      const auto code = hex_field(t[2]);
      const auto towfish = n > 3 ? whole_field(t[3]) : std::optional<std::int64_t>(0);
      const auto enabled = n > 4 ? whole_field(t[4]) : std::optional<std::int64_t>(1);
      if (!number || !code || !towfish || !enabled) return;
      Device& d = device(*number, "DV2");
      d.dv2_caps = decode_dv2_caps(*code);
      d.towfish = *towfish == 1;
      d.enabled = *enabled == 1;
    } else if (tag == "OF2") {
      of2_record(t);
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
  static std::string device_name(const std::string& text, const std::vector<std::string_view>& t) {
    if (t.size() > 3 && t[3][0] == '"') {
      const std::size_t open = static_cast<std::size_t>(t[3].data() - text.data());
      const std::size_t close = text.find('"', open + 1);
      if (close != std::string::npos) return text.substr(open + 1, close - open - 1);
    }
    std::string name = join(t, 3);
    const std::size_t begin = name.find_first_not_of('"');
    if (begin == std::string::npos) return {};
    return name.substr(begin, name.find_last_not_of('"') - begin + 1);
  }

  void inf_record(const std::vector<std::string_view>& t) {
    const std::string raw = join(t, 1);
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] != '"') {
        ++i;
        continue;
      }
      const std::size_t close = raw.find('"', i + 1);
      if (close == std::string::npos) {
        quoted.push_back(raw.substr(i + 1));
        break;
      }
      quoted.push_back(raw.substr(i + 1, close - i - 1));
      i = close + 1;
    }
    std::optional<std::string>* fields[] = {&s_.surveyor, &s_.vessel, &s_.project, &s_.area};
    for (std::size_t k = 0; k < quoted.size() && k < 4; ++k) *fields[k] = quoted[k];
    std::optional<std::string_view> last_unquoted;
    for (std::size_t k = 1; k < t.size(); ++k) {
      if (t[k][0] != '"') last_unquoted = t[k];
    }
    if (last_unquoted) {
      if (const auto v = real_field(*last_unquoted)) s_.sound_vel = *v;
    }
  }

  void of2_record(const std::vector<std::string_view>& t) {
    if (t.size() < 9) return;
    const auto number = whole_field(t[1]);
    const auto offset_no = whole_field(t[2]);
    std::optional<double> v[7];
    for (std::size_t k = 3; k <= 9 && k < t.size(); ++k) {
      v[k - 3] = real_field(t[k]);
      if (!v[k - 3]) return;
    }
    if (!number || !offset_no) return;
    Device& d = device(*number, "OF2");
    const std::string label = offset_label(*offset_no);
    const Offset offset{*v[0], *v[1], *v[2]};
    const Rotation rotation{*v[3], *v[4], *v[5]};
    auto put = [&label](auto& list, const auto& value) {
      for (auto& [l, existing] : list) {
        if (l == label) {
          existing = value;
          return;
        }
      }
      list.emplace_back(label, value);
    };
    put(d.offsets, offset);
    put(d.rotations, rotation);
  }

  void hsp_record(const std::vector<std::string_view>& t) {
    if (t.size() < 10) return;
    std::optional<double> v[7];
    const std::size_t positions[7] = {1, 2, 3, 4, 5, 6, 9};
    for (int k = 0; k < 7; ++k) {
      v[k] = real_field(t[positions[k]]);
      if (!v[k]) return;
    }
    const auto units = t.size() >= 12 ? whole_field(t[11]) : std::optional<std::int64_t>(0);
    if (!units) return;
    s_.hsp = SurveyParameters{*v[0], *v[1], *v[2], *v[3], *v[4], *v[5], *v[6], *units};
  }

  // A data record: its count, its SNR settings, its time. `line` is the
  // stripped line; tag is upper case and valid UTF-8.
  void data_record(std::string_view tag, std::string_view line) {
    count(tag);
    if (tag == "SNR") snr_record(line);
    const auto rule = time_rule(tag);
    if (!rule) return;
    std::size_t pos = 0;
    std::string_view token;
    for (std::size_t k = 0; k <= rule->token; ++k) {
      token = next_token(line, pos);
      if (token.empty()) return;  // too few tokens
    }
    const auto t = real_field(token);
    if (!t || !(*t >= rule->lo && *t <= rule->hi)) return;
    if (!have_time_) {
      first_time_ = last_time_ = *t;
      have_time_ = true;
    } else {
      first_time_ = std::min(first_time_, *t);
      last_time_ = std::max(last_time_, *t);
    }
  }

  void count(std::string_view tag) {
    if (last_count_ < s_.data_counts.size() && s_.data_counts[last_count_].first == tag) {
      ++s_.data_counts[last_count_].second;
      return;
    }
    auto it = count_index_.find(std::string(tag));
    if (it == count_index_.end()) {
      it = count_index_.emplace(std::string(tag), s_.data_counts.size()).first;
      s_.data_counts.emplace_back(std::string(tag), 0);
    }
    last_count_ = it->second;
    ++s_.data_counts[last_count_].second;
  }

  // SNR settings, read from the raw line: only values not seen before are
  // decoded and stored.
  void snr_record(std::string_view line) {
    tokens_.clear();
    std::size_t pos = 0;
    for (std::string_view t = next_token(line, pos); !t.empty(); t = next_token(line, pos)) tokens_.push_back(t);
    const auto& t = tokens_;
    if (t.size() < 7) return;
    const auto number = whole_field(t[1]);
    const auto sonar_id = whole_field(t[4]);
    const auto ns = whole_field(t[5]);
    if (!number || !sonar_id || !ns) return;
    auto [it, created] = s_.snr_summary.try_emplace(*number);
    SnrEntry& entry = it->second;
    if (created) {
      entry.sonar_id = *sonar_id;
      entry.ns = *ns;
    }
    // Sets are made as values arrive: an empty set shows nowhere.
    const std::int64_t available = static_cast<std::int64_t>(t.size()) - 6;
    const std::int64_t given = std::min({*ns, available, entry.ns});
    for (std::int64_t i = 0; i < given; ++i) {
      const auto k = static_cast<std::size_t>(i);
      if (entry.fields.size() <= k) entry.fields.resize(k + 1);
      auto& set = entry.fields[k];
      const std::string_view value = t[6 + k];
      if (is_ascii(value)) {
        if (set.find(value) == set.end()) set.emplace(value);
      } else {
        set.insert(sanitize_utf8(value));
      }
    }
  }

  Summary& s_;
  std::optional<std::map<std::string, std::string>> block_;  // the geodesy block while open
  std::unordered_map<std::string, std::size_t> count_index_;
  std::vector<std::string_view> tokens_;  // reused by every SNR record
  std::size_t last_count_ = SIZE_MAX;
  bool have_time_ = false;
  double first_time_ = 0.0;
  double last_time_ = 0.0;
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

Summary parse_hsx(const std::string& filepath, JobControl* job) {
  Summary s;
  s.filename = base_name(filepath);
  s.filepath = filepath;
  s.filesize = std::filesystem::file_size(fs_path(filepath));

  Reader reader(s);
  LineReader lines(filepath);
  lines.set_job(job);
  if (!lines.ok()) {
    s.errors.push_back("Could not open the file: " + lines.error());
    reader.finish(false);
    return s;
  }
  std::string_view line;
  while (lines.next(line)) reader.line(line);
  const bool whole = lines.error().empty();
  if (!whole) s.errors.push_back("Could not read the file: " + lines.error());
  reader.finish(whole);
  return s;
}

}  // namespace corvalen::hsx
