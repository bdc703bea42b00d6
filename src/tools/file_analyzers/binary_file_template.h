// Binary File Template: the starting point for analyzers of new binary
// formats. Unchanged it reports a file's name and size, a hex dump of the
// first 64 bytes and an empty record list.
//
// A reader for a real format is a module of its own whose class derives
// from BinaryFormatTool<YourTool> (a BinaryFileTemplate that reads your
// class's constants), shadows the constants that differ and supplies the
// parser. docs/DEVELOPING.md ("A binary-format analyzer") has the whole
// recipe, with the <name>.cmake that links this template's code into the
// module (without it the module builds but does not load); a test builds it.
//
// C++ static members cannot be reassigned in a derived class, so the
// template reads them through the virtual format(), which BinaryFormatTool
// answers with the derived class's own (shadowing or inherited) constants.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "file_analyzer_tool.h"

namespace corvalen {

// A file open for reading bytes; closed when the object goes. Failures throw
// std::runtime_error with the system's message (not a value error: an
// unreadable file is reported as an unexpected error).
class BinaryFile {
 public:
  explicit BinaryFile(const std::string& path);
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // Up to n bytes from the current position; fewer when the file ends first.
  std::string read(std::size_t n);
  // Moves to a byte offset from the start (beyond the end is allowed: reads
  // then return nothing).
  void seek(std::uint64_t offset);
  std::uint64_t tell() const;

 private:
  std::FILE* file_ = nullptr;
};

// The format constants of a tool class, as the template uses them.
struct BinaryFormat {
  std::string_view magic_bytes;  // the bytes the file holds at magic_offset; empty: no check
  std::uint64_t magic_offset = 0;
  std::size_t record_size = 0;  // for the copy's parser; the template does not read it
  std::string_view file_type;   // the file dialog's first filter
  std::string_view file_patterns;

  template <class T>
  static constexpr BinaryFormat of() {
    return {T::MAGIC_BYTES, T::MAGIC_OFFSET, T::RECORD_SIZE, T::FILE_TYPE, T::FILE_PATTERNS};
  }
};

class BinaryFileTemplate : public FileAnalyzerTool {
 public:
  static constexpr const char* NAME = "Binary File Template";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Template \u2014 copy and rename for your binary format. Not a real tool.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  // Any file no other tool opens.
  static constexpr const char* OPENS = "*";

  static constexpr std::string_view MAGIC_BYTES{};
  static constexpr std::uint64_t MAGIC_OFFSET = 0;
  static constexpr std::size_t RECORD_SIZE = 0;
  static constexpr const char* FILE_TYPE = "Your format";
  static constexpr const char* FILE_PATTERNS = "*.bin *.dat";

  using FileAnalyzerTool::FileAnalyzerTool;
  void build_ui() override;
  Analysis prepare(const std::vector<std::string>& paths) override;
  void show(const FileOutcome& outcome, bool alone) override;
  std::vector<std::string> summary_fixed_columns() const override { return {"file", "size_bytes"}; }

  // The constants of the tool's own class.
  virtual BinaryFormat format() const { return BinaryFormat::of<BinaryFileTemplate>(); }

 protected:
  // The parser of a copy: reads up to max_records records from the file (at
  // its start) and returns each record's text form. The template reads none.
  // It runs on worker threads, two at once when several files are read: it
  // reads its file only, never the form, a widget or state of the tool.
  virtual std::vector<std::string> read_records(BinaryFile& file, long long max_records);
};

// BinaryFileTemplate reading the constants of Derived.
template <class Derived>
class BinaryFormatTool : public BinaryFileTemplate {
 public:
  using BinaryFileTemplate::BinaryFileTemplate;
  BinaryFormat format() const override { return BinaryFormat::of<Derived>(); }
};

// Two lower-case hexadecimal digits per byte, no separators: "89504e47".
std::string hex_digits(std::string_view bytes);

// The hex dump lines of bytes starting at offset 0: offset, 16 upper-case
// byte values padded to 47 characters, and the printable characters.
std::vector<std::string> hex_dump_lines(std::string_view bytes);

}  // namespace corvalen
