// The one way every text reader gets at a file's characters: a streaming
// decoder from the file's bytes to valid UTF-8, in bounded memory.
//
//  - A byte-order mark picks the encoding: UTF-8 (skipped), UTF-16 LE or BE
//    (transcoded while streaming; an unpaired surrogate or an odd last byte
//    becomes U+FFFD).
//  - Without a mark the file is UTF-8; every byte that is not part of a
//    well-formed UTF-8 sequence is read as Windows-1252 ("é" written by a
//    Windows program stays "é"), and windows1252() tells that it happened.
//  - NUL characters (power loss leaves runs of them) are dropped and
//    counted; the rest of the file is read.
//
// The output of a file that is plain UTF-8 without NULs is its bytes, and
// such a block is handed on without a copy.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/job.h"

namespace corvalen {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE };

// What decoding found so far, for the readers' warnings.
struct TextNotes {
  static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t nul_bytes = 0;              // bytes of NUL characters dropped (2 per NUL in UTF-16)
  std::uint64_t first_nul_at = kNone;       // output offset where the first dropped NUL stood
  std::uint64_t windows1252_bytes = 0;      // bytes read as Windows-1252
  std::uint64_t first_windows1252_at = kNone;  // output offset of the first such character
};

// The readers' wording of the notes ("20 NUL bytes skipped from line 5",
// "Text decoded as Windows-1252"); line is the 1-based line of first_nul_at.
CORVALEN_API std::string nul_bytes_message(std::uint64_t nul_bytes, std::uint64_t line);
CORVALEN_API extern const char* const kWindows1252Message;

// The encoding a file's byte-order mark gives (Utf8 when it has none or
// cannot be read).
CORVALEN_API TextEncoding detect_text_encoding(const std::string& path);

class CORVALEN_API TextSource {
 public:
  static constexpr std::uint64_t kToEnd = std::numeric_limits<std::uint64_t>::max();

  // Opens the file for bytes [begin, end). A source that starts at 0 reads
  // the byte-order mark; one that starts later reads UTF-8 without a mark
  // (callers split only such files). Check ok() / error().
  explicit TextSource(const std::string& path, std::uint64_t begin = 0, std::uint64_t end = kToEnd);
  ~TextSource();
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;

  bool ok() const { return file_ != nullptr && error_.empty(); }
  // The open or read failure, in the system's words ("No such file or directory").
  const std::string& error() const { return error_; }

  // Decodes up to cap bytes of UTF-8 into out (cap of at least 8); returns
  // how many, 0 at the end or after a failure. Only whole characters are
  // written.
  std::size_t read(char* out, std::size_t cap);

  // Known once the first read() was made.
  TextEncoding encoding() const { return encoding_; }
  const TextNotes& notes() const { return notes_; }
  bool windows1252() const { return notes_.windows1252_bytes > 0; }
  // File bytes read so far (the mark included): the unit of progress.
  std::uint64_t bytes_read() const { return bytes_read_; }
  // Output bytes handed out so far.
  std::uint64_t bytes_out() const { return out_; }

 private:
  void read_mark();
  std::size_t read_raw(char* to, std::size_t cap);
  std::size_t read_utf8(char* out, std::size_t cap);
  std::size_t read_utf16(char* out, std::size_t cap);
  std::size_t fix_utf8(char* out, std::size_t n, std::size_t cap, std::size_t from);

  std::FILE* file_ = nullptr;
  std::string error_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  TextNotes notes_;
  std::uint64_t left_;           // file bytes of the range not yet read
  std::uint64_t bytes_read_ = 0;
  std::uint64_t out_ = 0;
  bool eof_ = false;
  bool detect_mark_ = false;     // the mark is read with the first block
  std::string carry_;            // bytes of a character cut by the block end
  std::string pending_;          // decoded output that did not fit the caller's buffer
  std::size_t pending_pos_ = 0;
  std::vector<char> raw_;        // UTF-16 input block
};

}  // namespace corvalen
