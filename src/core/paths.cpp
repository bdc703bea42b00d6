/*
 * Paths arrive as UTF-8 text and pass through fs_path before they reach the file system. The
 * queries use the error_code overloads, so a failed lookup becomes a return value instead of a
 * filesystem_error.
 */
#include "core/paths.h"

#include <system_error>

namespace corvalen {

std::filesystem::path fs_path(const std::string& utf8) {
  // The char8_t string marks the bytes as UTF-8; from plain char, Windows would read them in its
  // narrow code page and garble "ø".
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::FILE* open_file(const std::string& utf8_path, const char* mode) {
#if defined(_WIN32)
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(fs_path(utf8_path).c_str(), wide_mode.c_str());
#else
  return std::fopen(fs_path(utf8_path).c_str(), mode);
#endif
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(fs_path(path), ec);
}

std::optional<std::string> file_problem(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(fs_path(path), ec);
  if (path.empty() || ec || !std::filesystem::exists(status)) return "File not found:\n" + path;
  if (!std::filesystem::is_regular_file(status)) return "Not a regular file:\n" + path;
  return std::nullopt;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fs_path(path), ec);
  if (ec) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

std::string base_name(const std::string& path) {
  // A path that ends in a separator has no filename, so "dir/" gives an empty string.
  const std::u8string name = fs_path(path).filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace corvalen
