// UTF-8 text helpers and the streaming line reader used by the file tools.
//
// Text files are read as UTF-8 with undecodable bytes replaced by U+FFFD;
// LF, CR LF and a lone CR all end a line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "core/job.h"
#include "core/text_source.h"

namespace corvalen {

// True for the code points counted as white space by trimming and splitting:
// ASCII blanks and controls \t \n \v \f \r \x1c-\x1f, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
CORVALEN_API bool is_space_code_point(char32_t cp);

// Removes leading and trailing white space (Unicode white space included).
CORVALEN_API std::string_view trim(std::string_view utf8);

// Splits on runs of white space; no empty fields.
CORVALEN_API std::vector<std::string_view> split_whitespace(std::string_view utf8);

// Splits at every occurrence of the separator; empty fields are kept.
CORVALEN_API std::vector<std::string_view> split_on(std::string_view text, char separator);

// The lines joined by line feeds, none after the last: a report's text.
CORVALEN_API std::string join_lines(const std::vector<std::string>& lines);

// The length of the well-formed UTF-8 sequence at s[i], or 0 when none
// starts there; *open, when given, tells that s ends inside a sequence that
// bytes after it could still complete.
CORVALEN_API std::size_t utf8_sequence_length(std::string_view s, std::size_t i, bool* open = nullptr);

// True when the bytes are well-formed UTF-8.
CORVALEN_API bool is_valid_utf8(std::string_view bytes);

// The bytes decoded as UTF-8, every maximal ill-formed subsequence replaced by
// one U+FFFD. Well-formed input comes back unchanged.
CORVALEN_API std::string sanitize_utf8(std::string_view bytes);

// Decodes one code point at pos (which must start a well-formed sequence) and
// advances pos past it.
CORVALEN_API char32_t next_code_point(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of a code point.
CORVALEN_API void append_utf8(std::string& out, char32_t cp);

// The reader's block size. The fuzz build lowers it: under AddressSanitizer
// every block of a megabyte is a fresh mapping, which would make each run
// of a harness cost milliseconds.
#ifndef CORVALEN_LINE_BLOCK_SIZE
#define CORVALEN_LINE_BLOCK_SIZE (1 << 20)
#endif

// Reads a file line by line in large blocks, memory flat whatever the file
// size. The characters come through a TextSource (text_source.h): lines are
// valid UTF-8 whatever the file's encoding, without their line end, and
// without NULs. A line longer than max_line bytes is
// not held: its bytes are skipped to its line end and it comes back empty,
// with overlong() true, so that no input can make the reader take more than
// about twice max_line of memory.
class CORVALEN_API LineReader {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{16} << 20;  // 16 MiB

  // Bytes after a run (next_run) that may be read: word-wide reads of a
  // number near the run's end stay inside the buffer.
  static constexpr std::size_t kRunSlack = 16;

  // Opens the file; check ok() / error() before reading.
  explicit LineReader(const std::string& path, std::size_t block_size = CORVALEN_LINE_BLOCK_SIZE,
                      std::size_t max_line = kMaxLine);
  // Reads only the file's bytes from begin to end (parts of a file read at
  // once by several workers, each cut at a line start).
  struct Range {
    std::uint64_t begin = 0;
    std::uint64_t end = TextSource::kToEnd;
  };
  LineReader(const std::string& path, Range range, std::size_t block_size = CORVALEN_LINE_BLOCK_SIZE,
             std::size_t max_line = kMaxLine);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool ok() const { return source_->ok() && error_.empty(); }
  // The open or read failure, in the system's words ("No such file or directory").
  const std::string& error() const { return error_.empty() ? source_->error() : error_; }

  // Between blocks the reader calls job_step(job, bytes read so far): a stop
  // request ends the reading with Cancelled, and the job's progress follows.
  void set_job(JobControl* job) { job_ = job; }

  // The next line (valid until the next call); false at the end of the file
  // or after a read failure.
  bool next(std::string_view& line);

  // The lines in runs instead, for readers that split lines themselves: a
  // run of whole lines (each ending in LF, CR LF or CR; a last line without
  // one gets an LF), followed by at least kRunSlack readable bytes, valid
  // until the next call. False at the end, on a read failure (error()) or
  // when a line longer than max_line fills the buffer without its end
  // (overlong()), where the reading stops: the buffer never holds more than
  // max_line and a block. A longer line may still come whole within a run
  // (one block holds it): the caller measures the lines it splits. A reader
  // gives lines or runs, not both.
  bool next_run(std::string_view& run);
  // Characters handed out in runs so far.
  std::uint64_t run_offset() const { return base_ + begin_; }

  // True when the line last returned was longer than max_line (it came back
  // empty); after next_run, when a line too long stopped the reading.
  bool overlong() const { return overlong_; }

  // Lines returned so far.
  std::uint64_t line_count() const { return lines_; }
  // Bytes read from the file so far (ahead of the lines returned by up to a block).
  std::uint64_t bytes_read() const;

  // What decoding found so far (see text_source.h).
  TextEncoding encoding() const;
  const TextNotes& text_notes() const;
  // The 1-based line where the first dropped NUL stood; 0 when none was seen.
  // Known once that line was returned (or at the end of the file).
  std::uint64_t first_nul_line() const { return nul_line_; }
  // The notes in the readers' words, in this order: "20 NUL bytes skipped
  // from line 5", "Text decoded as Windows-1252". Empty for plain UTF-8.
  std::vector<std::string> text_warnings() const;

 private:
  bool refill();
  bool skip_overlong(std::string_view& line);

  void note_nul(std::size_t line_end);

  bool hand_out_run(std::size_t cut, std::string_view& run);

  std::unique_ptr<TextSource> source_;
  std::string error_;
  std::vector<char> buf_;
  std::size_t block_;  // read at a time by next_run
  std::size_t max_line_;
  std::uint64_t base_ = 0;     // output offset of buf_[0]
  std::uint64_t nul_line_ = 0;
  JobControl* job_ = nullptr;
  std::size_t begin_ = 0;  // start of unread data in buf_
  std::size_t end_ = 0;    // end of valid data in buf_
  std::size_t next_lf_ = 0;  // cached position of the next LF at or after begin_
  std::size_t next_cr_ = 0;  // likewise CR
  bool lf_known_ = false;
  bool cr_known_ = false;
  bool eof_ = false;
  bool pending_cr_ = false;  // the previous line ended in CR at the block end
  bool overlong_ = false;
  std::uint64_t lines_ = 0;
};

}  // namespace corvalen
