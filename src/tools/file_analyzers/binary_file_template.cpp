/*
 * Turns one binary file into a text report: a banner with name and size, an optional signature
 * check, an optional dump of the leading bytes, then whatever records the parser returns.
 * prepare() reads the form up front and hands back a job that works from the captured settings,
 * the path and the virtual calls format() and read_records(). BinaryFile has a single position
 * shared by the signature check, the dump and the parser, so the first two rewind to 0 when done.
 * A failed open or read is a runtime error, a refused setting or a wrong signature a ValueError.
 */
#include "binary_file_template.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"
#include "core/paths.h"

namespace corvalen {
namespace {

constexpr std::size_t kReportWidth = 54;
constexpr std::size_t kDumpBytes = 64;
constexpr std::size_t kBytesPerLine = 16;
constexpr const char* kDouble = "\u2550";  // ═
constexpr const char* kLight = "\u2500";   // ─

[[noreturn]] void fail_with_errno() {
  // EIO stands in when the failed call left errno at 0, so the message cannot read as a success.
  // Callers clear errno before their system call, which keeps the code of an older failure out of
  // the message.
  throw std::runtime_error(std::strerror(errno != 0 ? errno : EIO));
}

std::uint64_t size_of(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw a filesystem_error for a failed lookup, so the message
  // is the system's text alone.
  const auto size = std::filesystem::file_size(fs_path(path), ec);
  if (ec) throw std::runtime_error(ec.message());
  return size;
}

}  // namespace

BinaryFile::BinaryFile(const std::string& path) {
  errno = 0;
  file_ = open_file(path, "rb");
  // Throwing from the constructor means the destructor does not run, so fclose() is not handed a
  // null pointer.
  if (file_ == nullptr) fail_with_errno();
}

BinaryFile::~BinaryFile() { std::fclose(file_); }

std::string BinaryFile::read(std::size_t n) {
  std::string bytes(n, '\0');
  errno = 0;
  const std::size_t got = std::fread(bytes.data(), 1, n, file_);
  // A short count alone just means the file ended; ferror() tells a real failure apart. The resize
  // below then drops the unused zeros: asking for 64 bytes of a 10-byte file returns 10.
  if (got < n && std::ferror(file_)) fail_with_errno();
  bytes.resize(got);
  return bytes;
}

void BinaryFile::seek(std::uint64_t offset) {
  errno = 0;
  // The seek calls take a signed offset. A value above the signed maximum would turn negative in
  // the cast, so it is held at that maximum.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    offset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
#if defined(_WIN32)
  const int failed = _fseeki64(file_, static_cast<__int64>(offset), SEEK_SET);
#else
  const int failed = fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
#endif
  if (failed != 0) fail_with_errno();
}

std::uint64_t BinaryFile::tell() const {
  errno = 0;
#if defined(_WIN32)
  const std::int64_t at = _ftelli64(file_);
#else
  const std::int64_t at = ftello(file_);
#endif
  if (at < 0) fail_with_errno();
  return static_cast<std::uint64_t>(at);
}

std::string hex_digits(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // The loop variable is unsigned so that a byte such as 0x89 formats as "89" and not as a
  // negative number.
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

std::vector<std::string> hex_dump_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kBytesPerLine) {
    const std::string_view chunk = bytes.substr(offset, kBytesPerLine);
    std::string hex;
    std::string chars;
    for (unsigned char b : chunk) {
      if (!hex.empty()) hex += ' ';
      hex += fmt::format("{:02X}", b);
      chars += (b >= 32 && b <= 126) ? static_cast<char>(b) : '.';
    }
    // Sixteen two-digit values with 15 spaces between them make 47 characters; the padding keeps
    // the text column in line when the last chunk is shorter.
    lines.push_back(fmt::format("  {:04X}  {:<47}  {}", offset, hex, chars));
  }
  return lines;
}

void BinaryFileTemplate::build_ui() {
  const BinaryFormat f = format();
  add_separator("Input file");
  add_file_picker("filepath", "Binary file",
                  {{std::string(f.file_type), std::string(f.file_patterns)}, {"All files", "*.*"}});
  add_separator("Options");
  add_input("max_records", "Max records to read", "1000");
  add_checkbox("show_hex", "Show hex dump of header", true);
  add_checkbox("show_raw", "Show raw record values", false);
  add_run_button("Read File");
  add_output_area(22);
}

std::vector<std::string> BinaryFileTemplate::read_records(BinaryFile& /*file*/, long long /*max_records*/) {
  return {};
}

FileAnalyzerTool::Analysis BinaryFileTemplate::prepare(const std::vector<std::string>& paths) {
  const long long max_records = get_int("max_records");
  const bool show_hex = get_bool("show_hex");
  const bool show_raw = get_bool("show_raw");
  // Either end of the integer range is refused with the same message. Other values, 0 and negative
  // ones included, go on to read_records() as they are.
  if (max_records == std::numeric_limits<long long>::max() || max_records == std::numeric_limits<long long>::min()) {
    throw ValueError("Max records to read is too large.");
  }
  check_paths(paths, "Please select a file first.");

  // The format's constants and parser are the tool's own: read on the worker.
  return [this, max_records, show_hex, show_raw](const std::string& path, JobControl& job) {
    job.check();
    const std::uint64_t size = size_of(path);
    const std::string rule = repeat(kDouble, kReportWidth);
    std::vector<std::string> lines{
        rule,
        "  FILE : " + base_name(path),
        "  SIZE : " + commas(static_cast<std::int64_t>(size)) + " bytes",
        rule,
    };
    const BinaryFormat f = format();
    {
      BinaryFile file(path);
      if (!f.magic_bytes.empty()) {
        file.seek(f.magic_offset);
        const std::string found = file.read(f.magic_bytes.size());
        // A file that ends inside the signature gives a shorter string, which compares unequal and
        // is refused here too.
        if (found != f.magic_bytes) {
          throw ValueError("File does not appear to be a valid format.\nExpected magic: " + hex_digits(f.magic_bytes) +
                           "\nFound:          " + hex_digits(found));
        }
        lines.emplace_back("  \u2713  Magic bytes verified");
        file.seek(0);
      }
      if (show_hex) {
        lines.emplace_back();
        lines.push_back("  \u2500\u2500 Header hex dump (first 64 bytes) " + repeat(kLight, 12));
        for (auto& line : hex_dump_lines(file.read(kDumpBytes))) lines.push_back(std::move(line));
        file.seek(0);
      }
      // The limit is only passed on: the report counts and lists all the parser returns, so
      // keeping to max_records is the parser's duty.
      const std::vector<std::string> records = read_records(file, max_records);
      lines.emplace_back();
      lines.push_back(fmt::format("  \u2500\u2500 Records ({} read) ", records.size()) + repeat(kLight, 26));
      if (records.empty()) {
        lines.emplace_back("  (No records parsed \u2014 fill in the parser block above)");
      } else if (show_raw) {
        for (std::size_t i = 0; i < records.size(); ++i) lines.push_back(fmt::format("  [{:>5}]  {}", i, records[i]));
      } else {
        lines.push_back("  " + commas(static_cast<std::int64_t>(records.size())) + " records read.");
        lines.emplace_back("  (Enable 'Show raw record values' to see them)");
      }
    }
    lines.emplace_back();
    lines.push_back(rule);
    job.set_done(job.total());
    FileOutcome o;
    o.report = join_lines(lines);
    o.summary = {{"size_bytes", static_cast<std::int64_t>(size)}};
    return o;
  };
}

void BinaryFileTemplate::show(const FileOutcome& outcome, bool /*alone*/) { set_result(outcome.report); }


}  // namespace corvalen

using corvalen::BinaryFileTemplate;
CORVALEN_TOOL_MODULE(BinaryFileTemplate)
