// Saving without losing: every file the app writes goes to a temporary file
// beside the target and is renamed into place once whole (QSaveFile), so a
// save that fails half-way leaves the old file as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/export.h"

class QIODevice;

namespace corvalen {

// Writes bytes to path. A target that exists and is no regular file (a
// device such as /dev/full, a FIFO) is written in place: it cannot be
// replaced. On failure returns false and sets error to the reason as the
// system gives it ("No space left on device").
CORVALEN_API bool save_file(const std::string& path, std::string_view bytes, std::string& error);

// The same for writers that draw into a device (PDF, images): write returns
// false (and may set error) when it fails.
CORVALEN_API bool save_file_with(const std::string& path, const std::function<bool(QIODevice&, std::string&)>& write,
                                 std::string& error);

}  // namespace corvalen
