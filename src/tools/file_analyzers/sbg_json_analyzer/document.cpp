// Reading an INS configuration file into a decoded document.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"
#include "core/paths.h"

namespace corvalen::sbg {

namespace {

// The whole file as UTF-8 text, undecodable bytes replaced. Failing to read
// is not the user's input fault.
std::string read_text(const std::string& path, std::uintmax_t size) {
  std::ifstream in(fs_path(path), std::ios::binary);
  if (!in) throw std::runtime_error("Could not open " + path + ": " + std::strerror(errno));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw std::runtime_error("Could not read " + path + ": " + std::strerror(errno));
  // The file may have shrunk since its size was taken.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Valid text, the usual case, is not copied.
  if (!is_valid_utf8(bytes)) bytes = sanitize_utf8(bytes);
  return bytes;
}

constexpr std::uintmax_t MIB = 1 << 20;

// Sizes in whole MB of 2^20 bytes, rounded up: a refused file never reads
// as the limit itself.
std::string size_refusal(const std::string& file_name, std::uintmax_t size) {
  return file_name + " is " + std::to_string((size + MIB - 1) / MIB) +
         " MB: INS configuration documents are at most " + std::to_string(MAX_DOCUMENT_SIZE / MIB) + " MB.";
}

}  // namespace

JsonValue read_document(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fs_path(path), ec);
  if (ec) throw std::runtime_error("Could not read " + path + ": " + ec.message());
  if (size > MAX_DOCUMENT_SIZE) throw ValueError(size_refusal(base_name(path), size));

  std::string text = read_text(path, size);
  try {
    // Decoded in place: a file's text is held once, beside what it decodes to.
    return parse_json_in_place(text, [&] { return read_text(path, size); });
  } catch (const JsonSyntaxError& e) {
    throw ValueError(std::string("Invalid JSON file:\n") + e.what());
  }
}

}  // namespace corvalen::sbg
