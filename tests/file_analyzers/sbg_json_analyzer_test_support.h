// Small helpers shared by the SBG analyzer's test programs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace corvalen::sbg::test {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message of the exception of type E that call throws; "(no error)" when none.
template <class E, class F>
std::string message_of(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace corvalen::sbg::test
