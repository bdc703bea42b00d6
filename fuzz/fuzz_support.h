// Shared by the fuzz harnesses: an in-memory file for readers that take a
// path, a byte cursor that turns the input's first bytes into options, and
// the check that ends the run when something that must always hold does not.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/text.h"

namespace corvalen::fuzz {

// Stops the run with a message: libFuzzer keeps the input as a crash.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
  if (!detail.empty()) {
    const std::string shown = sanitize_utf8(detail.substr(0, 2000));
    std::fprintf(stderr, "%s\n", shown.c_str());
  }
  std::abort();
}

inline void require(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) fail(what, detail);
}

// Every text a report or message shows must be well-formed UTF-8.
inline void require_utf8(std::string_view text, const char* what) {
  require(is_valid_utf8(text), what, text);
}

// A file that lives in memory (memfd), reachable by a path, rewritten for
// every input: readers open it by name as they open a user's file, and no
// run touches the disk.
class MemoryFile {
 public:
  MemoryFile() {
    fd_ = memfd_create("corvalen-fuzz", 0);
    if (fd_ < 0) fail("memfd_create failed", std::strerror(errno));
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content and returns the path.
  const std::string& write(std::string_view bytes) {
    if (ftruncate(fd_, 0) != 0) fail("ftruncate failed", std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) fail("pwrite failed", std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    return path_;
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Takes option bytes off the front of the input; what is left is the file.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // Eight bytes as a double (any bit pattern: NaNs, infinities, subnormals).
  double real() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | byte();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace corvalen::fuzz
