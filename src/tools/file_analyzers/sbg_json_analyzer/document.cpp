// Reading an INS configuration file into a decoded document.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/text.h"
#include "core/text_source.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"
#include "core/paths.h"

namespace corvalen::sbg {

namespace {

// The whole file as UTF-8 text, through the text source that every reader
// shares (byte-order marks, UTF-16, Windows-1252, NUL bytes). Failing to
// read is not the user's input fault.
std::string read_text(const std::string& path, std::uintmax_t size, std::vector<std::string>* notes) {
  TextSource source(path);
  if (!source.ok()) throw std::runtime_error("Could not open " + path + ": " + source.error());
  std::string text;
  // Room for the usual file, UTF-8 as it is; others grow once or twice.
  text.resize(static_cast<std::size_t>(size) + 16);
  std::size_t held = 0;
  char spill[4096];
  while (true) {
    std::size_t got = source.read(text.data() + held, text.size() - held);
    if (got == 0 && text.size() - held < sizeof spill) {
      // Full: grow only when there is more to come, as a UTF-8 file ends here.
      got = source.read(spill, sizeof spill);
      if (got > 0) {
        text.resize(text.size() + text.size() / 2 + sizeof spill);
        std::memcpy(text.data() + held, spill, got);
      }
    }
    if (got == 0) break;
    held += got;
  }
  if (!source.error().empty()) throw std::runtime_error("Could not read " + path + ": " + source.error());
  // Shrunk only when decoding left much unused: shrinking copies.
  text.resize(held);
  if (text.capacity() - held > held / 4 + 4096) text.shrink_to_fit();
  if (notes != nullptr) {
    notes->clear();
    const TextNotes& n = source.notes();
    if (n.nul_bytes > 0) {
      const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n.first_nul_at), '\n');
      notes->push_back(nul_bytes_message(n.nul_bytes, static_cast<std::uint64_t>(line)));
    }
    if (n.windows1252_bytes > 0) notes->emplace_back(kWindows1252Message);
  }
  return text;
}

constexpr std::uintmax_t MIB = 1 << 20;

// Sizes in whole MB of 2^20 bytes, rounded up: a refused file never reads
// as the limit itself.
std::string size_refusal(const std::string& file_name, std::uintmax_t size) {
  return file_name + " is " + std::to_string((size + MIB - 1) / MIB) +
         " MB: INS configuration documents are at most " + std::to_string(MAX_DOCUMENT_SIZE / MIB) + " MB.";
}

}  // namespace

JsonValue read_document(const std::string& path, std::vector<std::string>* notes) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fs_path(path), ec);
  if (ec) throw std::runtime_error("Could not read " + path + ": " + ec.message());
  if (size > MAX_DOCUMENT_SIZE) throw ValueError(size_refusal(base_name(path), size));

  std::string text = read_text(path, size, notes);
  try {
    // Decoded in place: a file's text is held once, beside what it decodes to.
    return parse_json_in_place(text, [&] { return read_text(path, size, nullptr); });
  } catch (const JsonSyntaxError& e) {
    throw ValueError(std::string("Invalid JSON file:\n") + e.what());
  }
}

}  // namespace corvalen::sbg
