#include "core/text_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/paths.h"
#include "core/text.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace corvalen {

const char* const kWindows1252Message = "Text decoded as Windows-1252";

std::string nul_bytes_message(std::uint64_t nul_bytes, std::uint64_t line) {
  return std::to_string(nul_bytes) + (nul_bytes == 1 ? " NUL byte" : " NUL bytes") + " skipped from line " +
         std::to_string(line);
}

namespace {

// Windows-1252 bytes 0x80-0x9F; the five it leaves undefined keep their C1
// code point, as browsers read them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t cp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

// The first byte in [from, n) that is a NUL or has its top bit set; n when
// none. The usual block is plain ASCII and passes at memory speed.
std::size_t first_special_bytewise(const char* p, std::size_t i, std::size_t n) {
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == 0 || c >= 0x80) return i;
  }
  return n;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) std::size_t first_special_avx2(const char* p, std::size_t i, std::size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  for (; i + 128 <= n; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96));
    const __m256i high = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    const __m256i low = _mm256_min_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(c, d));
    if ((_mm256_movemask_epi8(high) | _mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) != 0) break;
  }
  return first_special_bytewise(p, i, n);
}
#endif

std::size_t first_special_sse2(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    const __m128i high = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    const __m128i low = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    if ((_mm_movemask_epi8(high) | _mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) != 0) break;
  }
#endif
  return first_special_bytewise(p, i, n);
}

using FirstSpecial = std::size_t (*)(const char*, std::size_t, std::size_t);

// The widest check the processor has, chosen once.
FirstSpecial pick_first_special() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx2")) return first_special_avx2;
#endif
  return first_special_sse2;
}

std::size_t first_special(const char* p, std::size_t from, std::size_t n) {
  static const FirstSpecial check = pick_first_special();
  return check(p, from, n);
}

}  // namespace

TextEncoding detect_text_encoding(const std::string& path) {
  std::FILE* f = open_file(path, "rb");
  if (f == nullptr) return TextEncoding::Utf8;
  unsigned char b[3] = {0, 0, 0};
  const std::size_t n = std::fread(b, 1, 3, f);
  std::fclose(f);
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return TextEncoding::Utf8Bom;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return TextEncoding::Utf16LE;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return TextEncoding::Utf16BE;
  return TextEncoding::Utf8;
}

TextSource::TextSource(const std::string& path, std::uint64_t begin, std::uint64_t end)
    : left_(end >= begin ? end - begin : 0) {
  errno = 0;
  file_ = open_file(path, "rb");
  if (file_ == nullptr) {
    error_ = std::strerror(errno != 0 ? errno : ENOENT);
    return;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // reads are large: no second buffer
  if (begin > 0) {
    errno = 0;
#ifdef _WIN32
    const bool sought = _fseeki64(file_, static_cast<__int64>(begin), SEEK_SET) == 0;
#else
    const bool sought = fseeko(file_, static_cast<off_t>(begin), SEEK_SET) == 0;
#endif
    if (!sought) error_ = std::strerror(errno != 0 ? errno : EIO);
    return;
  }
  detect_mark_ = true;
}

// The byte-order mark, when there is one, is read and not handed out.
void TextSource::read_mark() {
  unsigned char b[3] = {0, 0, 0};
  const std::size_t n = read_raw(reinterpret_cast<char*>(b), 3);
  std::size_t mark = 0;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    encoding_ = TextEncoding::Utf8Bom;
    mark = 3;
  } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    encoding_ = TextEncoding::Utf16LE;
    mark = 2;
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    encoding_ = TextEncoding::Utf16BE;
    mark = 2;
  }
  carry_.assign(reinterpret_cast<const char*>(b) + mark, n - mark);
}

TextSource::~TextSource() {
  if (file_ != nullptr) std::fclose(file_);
}

std::size_t TextSource::read_raw(char* to, std::size_t cap) {
  if (eof_ || file_ == nullptr || !error_.empty()) return 0;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(cap, left_));
  if (want == 0) {
    eof_ = true;
    return 0;
  }
  errno = 0;
  const std::size_t got = std::fread(to, 1, want, file_);
  if (got < want) {
    if (std::ferror(file_)) error_ = std::strerror(errno != 0 ? errno : EIO);
    eof_ = true;
  }
  left_ -= got;
  bytes_read_ += got;
  return got;
}

std::size_t TextSource::read(char* out, std::size_t cap) {
  if (file_ == nullptr || cap < 8) return 0;
  if (detect_mark_) {
    detect_mark_ = false;
    read_mark();
  }
  std::size_t n;
  if (pending_pos_ < pending_.size()) {
    n = std::min(cap, pending_.size() - pending_pos_);
    // Never a part of a character: back off to a lead byte.
    if (pending_pos_ + n < pending_.size()) {
      while (n > 0 && (static_cast<unsigned char>(pending_[pending_pos_ + n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, pending_.data() + pending_pos_, n);
    pending_pos_ += n;
    if (pending_pos_ == pending_.size()) {
      pending_.clear();
      pending_pos_ = 0;
    }
  } else if (encoding_ == TextEncoding::Utf16LE || encoding_ == TextEncoding::Utf16BE) {
    n = read_utf16(out, cap);
  } else {
    n = read_utf8(out, cap);
  }
  out_ += n;
  return n;
}

// Reads into out, checks the block, and hands it on as it is when it is
// well-formed UTF-8 without NULs (the usual case).
std::size_t TextSource::read_utf8(char* out, std::size_t cap) {
  // Read in pieces that are checked while the copy has them in cache.
  constexpr std::size_t kPiece = std::size_t{256} << 10;
  while (true) {
    std::size_t n = std::min(carry_.size(), cap);
    std::memcpy(out, carry_.data(), n);
    carry_.erase(0, n);
    std::size_t special = first_special(out, 0, n);
    while (n < cap) {
      const std::size_t got = read_raw(out + n, std::min(kPiece, cap - n));
      if (got == 0) break;
      if (special == n) special = first_special(out, n, n + got);
      n += got;
    }
    if (n == 0) return 0;
    if (special == n) return n;
    const std::size_t got = fix_utf8(out, n, cap, special);
    if (got > 0 || eof_ || !error_.empty()) return got;
    // The block held only NULs or the start of a cut character: read on.
  }
}

// The slow path of a block from the first byte that needs a look: keeps
// well-formed sequences, drops NULs, reads other bytes as Windows-1252, and
// keeps a character cut by the block's end for the next block.
std::size_t TextSource::fix_utf8(char* out, std::size_t n, std::size_t cap, std::size_t from) {
  auto* s = reinterpret_cast<unsigned char*>(out);
  std::string grown;  // output once Windows-1252 made it longer than the input
  std::size_t w = from;
  std::size_t i = from;
  auto put = [&](const char* p, std::size_t len) {
    if (grown.empty() && w + len <= i) {
      std::memmove(out + w, p, len);
      w += len;
    } else {
      if (grown.empty()) grown.assign(out, w);
      grown.append(p, len);
    }
  };
  while (i < n) {
    const std::size_t plain = first_special(out, i, n);
    if (plain > i) {
      put(out + i, plain - i);
      i = plain;
      if (i >= n) break;
    }
    const unsigned char c = s[i];
    if (c == 0) {
      const std::uint64_t at = out_ + (grown.empty() ? w : grown.size());
      if (notes_.first_nul_at == TextNotes::kNone) notes_.first_nul_at = at;
      ++notes_.nul_bytes;
      ++i;
      continue;
    }
    bool open = false;
    const std::size_t len = utf8_sequence_length(std::string_view(out, n), i, &open);
    if (len > 0) {
      put(out + i, len);
      i += len;
      continue;
    }
    if (open && !eof_ && error_.empty()) {
      carry_.assign(out + i, n - i);
      break;
    }
    std::string ch;
    append_utf8(ch, cp1252(c));
    if (notes_.first_windows1252_at == TextNotes::kNone) {
      notes_.first_windows1252_at = out_ + (grown.empty() ? w : grown.size());
    }
    ++notes_.windows1252_bytes;
    ++i;
    put(ch.data(), ch.size());
  }
  if (grown.empty()) return w;
  // What does not fit waits for the next call.
  std::size_t fit = std::min(cap, grown.size());
  if (fit < grown.size()) {
    while (fit > 0 && (static_cast<unsigned char>(grown[fit]) & 0xC0) == 0x80) --fit;
  }
  std::memcpy(out, grown.data(), fit);
  pending_.assign(grown, fit);
  pending_pos_ = 0;
  return fit;
}

std::size_t TextSource::read_utf16(char* out, std::size_t cap) {
  const bool le = encoding_ == TextEncoding::Utf16LE;
  while (true) {
    // Each code unit gives at most 3 bytes (a pair of units, 4).
    const std::size_t units = std::max<std::size_t>(cap / 3, 2);
    raw_.resize(units * 2);
    std::size_t n = std::min(carry_.size(), raw_.size());
    std::memcpy(raw_.data(), carry_.data(), n);
    carry_.erase(0, n);
    n += read_raw(raw_.data() + n, raw_.size() - n);
    if (n == 0) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(raw_.data());
    auto unit = [&](std::size_t k) -> char16_t {
      return static_cast<char16_t>(le ? b[k] | (b[k + 1] << 8) : (b[k] << 8) | b[k + 1]);
    };
    const bool last = eof_ || !error_.empty();
    std::size_t w = 0;
    std::size_t i = 0;
    std::string ch;
    while (i + 1 < n) {
      const char16_t u = unit(i);
      char32_t cp = u;
      std::size_t used = 2;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 3 < n) {
          const char16_t v = unit(i + 2);
          if (v >= 0xDC00 && v <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00);
            used = 4;
          } else {
            cp = 0xFFFD;
          }
        } else if (!last) {
          break;  // its pair may come with the next block
        } else {
          cp = 0xFFFD;
        }
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        cp = 0xFFFD;
      }
      if (cp == 0) {
        if (notes_.first_nul_at == TextNotes::kNone) notes_.first_nul_at = out_ + w;
        notes_.nul_bytes += 2;
        i += used;
        continue;
      }
      if (w + 4 > cap) break;
      if (cp < 0x80) {
        out[w++] = static_cast<char>(cp);
      } else {
        ch.clear();
        append_utf8(ch, cp);
        std::memcpy(out + w, ch.data(), ch.size());
        w += ch.size();
      }
      i += used;
    }
    if (i < n) {
      if (last && n - i == 1 && w + 3 <= cap) {
        // An odd last byte: half a character.
        std::memcpy(out + w, "\xEF\xBF\xBD", 3);
        w += 3;
      } else {
        carry_.assign(raw_.data() + i, n - i);
      }
    }
    if (w > 0 || (last && carry_.empty())) return w;
  }
}

}  // namespace corvalen
