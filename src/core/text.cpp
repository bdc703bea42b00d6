#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/paths.h"

namespace corvalen {

bool is_space_code_point(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

namespace {

// What a lead byte needs after it: the count of continuation bytes and the
// range of the first of them (the Unicode table of well-formed sequences);
// need 0 for a byte that leads no sequence.
struct Lead {
  std::size_t need;
  unsigned char lo, hi;
};
Lead lead_of(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
  if (c == 0xE0) return {2, 0xA0, 0xBF};
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return {2, 0x80, 0xBF};
  if (c == 0xED) return {2, 0x80, 0x9F};
  if (c == 0xF0) return {3, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
  if (c == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many bytes after the lead at s[i] continue its sequence.
std::size_t continuing(std::string_view s, std::size_t i, Lead lead) {
  std::size_t n = 0;
  for (std::size_t k = 1; k <= lead.need && i + k < s.size(); ++k) {
    const auto x = static_cast<unsigned char>(s[i + k]);
    if (k == 1 ? (x < lead.lo || x > lead.hi) : (x < 0x80 || x > 0xBF)) break;
    ++n;
  }
  return n;
}

std::size_t valid_sequence_length(std::string_view s, std::size_t i) { return utf8_sequence_length(s, i); }

// Length of the maximal ill-formed prefix at s[i] that is replaced by a
// single U+FFFD: the longest start of a well-formed sequence, at least 1.
std::size_t ill_formed_length(std::string_view s, std::size_t i) {
  const Lead lead = lead_of(static_cast<unsigned char>(s[i]));
  return lead.need == 0 ? 1 : 1 + continuing(s, i, lead);
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i, bool* open) {
  if (open != nullptr) *open = false;
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  const Lead lead = lead_of(c);
  if (lead.need == 0) return 0;
  const std::size_t n = continuing(s, i, lead);
  if (n == lead.need) return n + 1;
  if (open != nullptr) *open = i + 1 + n == s.size();
  return 0;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = valid_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = valid_sequence_length(bytes, i);
    if (n > 0) {
      out.append(bytes.data() + i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += ill_formed_length(bytes, i);
    }
  }
  return out;
}

char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  std::size_t n = valid_sequence_length(s, pos);
  if (n == 0) {
    ++pos;
    return 0xFFFD;
  }
  char32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(pos + k) & 0x3F);
  pos += n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Length in bytes of a white-space code point starting at s[i], or 0.
std::size_t space_length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return is_space_code_point(c) ? 1 : 0;
  if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3) return 0;  // fast reject
  std::size_t p = i;
  const char32_t cp = next_code_point(s, p);
  return is_space_code_point(cp) ? p - i : 0;
}

// Length of the white-space code point that ends just before position end.
std::size_t trailing_space_length(std::string_view s, std::size_t end) {
  const unsigned char c = static_cast<unsigned char>(s[end - 1]);
  if (c < 0x80) return is_space_code_point(c) ? 1 : 0;
  for (std::size_t back = 2; back <= 3 && back <= end; ++back) {
    const std::size_t n = space_length(s, end - back);
    if (n == back) return n;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t n = space_length(s, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    const std::size_t n = trailing_space_length(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n;
    while (i < s.size() && (n = space_length(s, i)) > 0) i += n;
    if (i >= s.size()) break;
    const std::size_t start = i;
    while (i < s.size() && space_length(s, i) == 0) ++i;
    out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::vector<std::string_view> split_on(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t pos = text.find(separator, start);
    if (pos == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::size_t size = lines.size();
  for (const auto& l : lines) size += l.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// ---------------------------------------------------------------------------

LineReader::LineReader(const std::string& path, std::size_t block_size, std::size_t max_line)
    : LineReader(path, Range{}, block_size, max_line) {}

LineReader::LineReader(const std::string& path, Range range, std::size_t block_size, std::size_t max_line)
    : source_(std::make_unique<TextSource>(path, range.begin, range.end)), max_line_(std::max<std::size_t>(max_line, 1)) {
  const std::uint64_t begin = range.begin;
  const std::uint64_t end = range.end;
  // A small file or range gets a small buffer (it grows for longer lines as
  // usual): its characters take at most three times its bytes (a
  // Windows-1252 byte becomes up to three). A size of 0 says nothing (files
  // of /proc have content all the same).
  std::size_t size = std::max<std::size_t>(block_size, 64);
  if (const auto bytes = file_size(path); bytes && *bytes > 0) {
    const std::uint64_t last = std::min(end, *bytes);
    const std::uint64_t chars = last > begin ? 3 * (last - begin) + 8 : 8;
    if (chars < size) size = std::max<std::size_t>(static_cast<std::size_t>(chars), 64);
  }
  block_ = size;
  buf_.resize(size + kRunSlack);
}

LineReader::~LineReader() = default;

std::uint64_t LineReader::bytes_read() const { return source_->bytes_read(); }
TextEncoding LineReader::encoding() const { return source_->encoding(); }
const TextNotes& LineReader::text_notes() const { return source_->notes(); }

std::vector<std::string> LineReader::text_warnings() const {
  std::vector<std::string> out;
  const TextNotes& notes = source_->notes();
  if (notes.nul_bytes > 0) out.push_back(nul_bytes_message(notes.nul_bytes, nul_line_ != 0 ? nul_line_ : lines_ + 1));
  if (notes.windows1252_bytes > 0) out.emplace_back(kWindows1252Message);
  return out;
}

// The line just counted ends at buf_[line_end]: it holds the first NUL when
// that stood at or before its end.
void LineReader::note_nul(std::size_t line_end) {
  if (nul_line_ == 0 && source_->notes().first_nul_at <= base_ + line_end) nul_line_ = lines_;
}

bool LineReader::refill() {
  if (eof_ || !source_->ok()) return false;
  job_step(job_, source_->bytes_read());
  if (begin_ > 0) {
    const std::size_t shift = begin_;
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= shift;
    begin_ = 0;
    base_ += shift;
    // A found position before the kept data was consumed; forget it.
    auto move = [shift](std::size_t& pos, bool& known) {
      if (pos >= shift) {
        pos -= shift;
      } else {
        pos = 0;
        known = false;
      }
    };
    move(next_lf_, lf_known_);
    move(next_cr_, cr_known_);
  }
  // One line longer than the block, or too little room for a character.
  if (buf_.size() - end_ < 16) buf_.resize(std::max<std::size_t>(buf_.size() * 2, 64));
  const std::size_t got = source_->read(buf_.data() + end_, buf_.size() - end_);
  if (got == 0) {
    if (!source_->ok()) error_ = source_->error();
    eof_ = true;
    return false;
  }
  end_ += got;
  return true;
}

// Called when the unread data holds max_line bytes and no line end: drops
// what is buffered and reads on to the line's end, keeping nothing of it.
bool LineReader::skip_overlong(std::string_view& line) {
  while (true) {
    const char* data = buf_.data() + begin_;
    const std::size_t n = end_ - begin_;
    const void* lf = std::memchr(data, '\n', n);
    const void* cr = std::memchr(data, '\r', lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n);
    const char* hit = static_cast<const char*>(cr != nullptr ? cr : lf);
    if (hit != nullptr) {
      const std::size_t stop = begin_ + static_cast<std::size_t>(hit - data);
      if (buf_[stop] == '\r') {
        if (stop + 1 < end_) {
          begin_ = stop + 1 + (buf_[stop + 1] == '\n' ? 1 : 0);
        } else {
          begin_ = stop + 1;
          pending_cr_ = true;
        }
      } else {
        begin_ = stop + 1;
      }
      break;
    }
    begin_ = end_;
    if (!refill()) {
      if (!error_.empty()) return false;
      break;  // the file ends inside the line
    }
  }
  lf_known_ = cr_known_ = false;
  next_lf_ = next_cr_ = begin_;
  line = std::string_view();
  overlong_ = true;
  ++lines_;
  note_nul(begin_);
  return true;
}

bool LineReader::next_run(std::string_view& run) {
  if (!source_->ok() || !error_.empty() || overlong_) return false;
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    base_ += begin_;
    begin_ = 0;
  }
  while (true) {
    if (!eof_) {
      job_step(job_, source_->bytes_read());
      if (buf_.size() < end_ + block_ + kRunSlack) buf_.resize(end_ + block_ + kRunSlack);
      const std::size_t got = source_->read(buf_.data() + end_, block_);
      if (got == 0) {
        if (!source_->ok()) {
          error_ = source_->error();
          return false;
        }
        eof_ = true;
      }
      end_ += got;
    }
    if (end_ == 0) return false;
    if (eof_) {
      // Room for an LF and a byte after the run that is no LF.
      if (buf_.size() < end_ + kRunSlack) buf_.resize(end_ + kRunSlack);
      if (buf_[end_ - 1] != '\n' && buf_[end_ - 1] != '\r') buf_[end_++] = '\n';
      buf_[end_] = '\0';
      return hand_out_run(end_, run);
    }
    // After the last LF, or else after the last CR whose next byte is known.
    std::size_t cut = end_;
    while (cut > 0 && buf_[cut - 1] != '\n') --cut;
    if (cut == 0) {
      cut = end_ - 1;
      while (cut > 0 && buf_[cut - 1] != '\r') --cut;
    }
    if (cut > 0) return hand_out_run(cut, run);
    if (end_ > max_line_ + 1) {
      overlong_ = true;
      return false;
    }
  }
}

bool LineReader::hand_out_run(std::size_t cut, std::string_view& run) {
  run = std::string_view(buf_.data(), cut);
  begin_ = cut;
  return true;
}

bool LineReader::next(std::string_view& line) {
  if (!source_->ok() || !error_.empty()) return false;
  overlong_ = false;
  // Finds the next occurrence of c at or after begin_, scanning each byte
  // once: 'known' means pos holds it, otherwise pos is where scanning resumes.
  auto locate = [this](char c, std::size_t& pos, bool& known) -> std::size_t {
    if (known && pos >= begin_) return pos;
    const std::size_t from = std::max(begin_, known ? begin_ : pos);
    const void* hit = from < end_ ? std::memchr(buf_.data() + from, c, end_ - from) : nullptr;
    if (hit != nullptr) {
      pos = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_.data());
      known = true;
      return pos;
    }
    pos = end_;
    known = false;
    return std::string_view::npos;
  };
  while (true) {
    if (pending_cr_) {
      if (begin_ == end_ && refill()) continue;
      if (!error_.empty()) return false;
      if (begin_ < end_ && buf_[begin_] == '\n') {
        ++begin_;
        if (next_lf_ < begin_) lf_known_ = false;
      }
      pending_cr_ = false;
    }
    const std::size_t lf = locate('\n', next_lf_, lf_known_);
    const std::size_t cr = locate('\r', next_cr_, cr_known_);
    const std::size_t stop = std::min(lf, cr);
    if (stop != std::string_view::npos && stop - begin_ > max_line_) {
      lf_known_ = cr_known_ = false;
      return skip_overlong(line);
    }
    if (stop != std::string_view::npos) {
      line = std::string_view(buf_.data() + begin_, stop - begin_);
      if (buf_[stop] == '\r') {
        if (stop + 1 < end_) {
          begin_ = stop + 1 + (buf_[stop + 1] == '\n' ? 1 : 0);
        } else {
          begin_ = stop + 1;
          pending_cr_ = true;
        }
      } else {
        begin_ = stop + 1;
      }
      ++lines_;
      note_nul(stop);
      return true;
    }
    if (eof_) {
      if (end_ - begin_ > max_line_) return skip_overlong(line);
      if (begin_ < end_) {
        line = std::string_view(buf_.data() + begin_, end_ - begin_);
        begin_ = end_;
        ++lines_;
        note_nul(end_);
        return true;
      }
      return false;
    }
    if (end_ - begin_ > max_line_) return skip_overlong(line);
    // No line end in the buffered data: compaction in refill() keeps the
    // scan positions, so nothing already searched is searched again.
    if (!refill()) {
      if (!error_.empty()) return false;
    }
  }
}

}  // namespace corvalen
