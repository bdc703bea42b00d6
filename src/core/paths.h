// Paths as the form holds them (UTF-8 text), and opening them through the
// platform's own path type so that names with spaces, "ø" or "测" open on
// every system the toolkit runs on. Widget-free: the readers use these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/export.h"

namespace corvalen {

// The platform path of UTF-8 text.
CORVALEN_API std::filesystem::path fs_path(const std::string& utf8);

// Opens a file like std::fopen; nullptr (with errno set) on failure.
CORVALEN_API std::FILE* open_file(const std::string& utf8_path, const char* mode);

// True when path names an existing regular file (links followed).
CORVALEN_API bool is_regular_file(const std::string& path);

// Why a path cannot be read as a file: "File not found:" or "Not a regular
// file:" (a directory, FIFO or device), a line feed and the path; nullopt
// for a regular file.
CORVALEN_API std::optional<std::string> file_problem(const std::string& path);

// The size in bytes of a regular file; nullopt when it cannot be known.
CORVALEN_API std::optional<std::uint64_t> file_size(const std::string& path);

// The last component of a path: the file name shown in reports and titles.
CORVALEN_API std::string base_name(const std::string& path);

}  // namespace corvalen
