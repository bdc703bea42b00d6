// The exception that carries a message meant for the user: shown verbatim
// in the tool's error dialog.
#pragma once

#include <stdexcept>
#include <string>

#include "core/export.h"

namespace corvalen {

class CORVALEN_API ValueError : public std::runtime_error {
 public:
  explicit ValueError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvalen
