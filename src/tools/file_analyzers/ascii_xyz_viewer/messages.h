// The messages of a point file that cannot be a point file.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace corvalen::xyz {

inline std::string line_too_long(std::uint64_t line) {
  return fmt::format("Line {} is longer than 16 MiB: this does not look like a text point file.", line);
}

inline std::string line_too_wide(std::uint64_t line) {
  return fmt::format("Line {} has more than 1,024 columns: this does not look like a text point file.", line);
}

}  // namespace corvalen::xyz
