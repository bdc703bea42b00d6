// Logging: one line per message, "LEVEL  channel: message", a failure's
// trace on the following lines. Info and above go to standard error.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/export.h"

namespace corvalen {

enum class LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40 };

CORVALEN_API std::string_view level_name(LogLevel level);

// The line(s) written for one message: "ERROR  shell.app_shell: text" and, when a
// trace is given, the trace on the next line(s).
CORVALEN_API std::string format_log_record(LogLevel level, std::string_view channel,
                                           std::string_view message, std::string_view trace = {});

// The trace text of a failure: its type and its message.
CORVALEN_API std::string describe_exception(const std::exception& e);
CORVALEN_API std::string describe_current_exception();
// The message of the failure being handled (what() or a fixed text).
CORVALEN_API std::string current_exception_message();

// Where records go. The default writes them to standard error.
using LogSink = std::function<void(LogLevel, const std::string& record)>;
CORVALEN_API void set_log_sink(LogSink sink);  // empty sink restores the default
CORVALEN_API void set_log_threshold(LogLevel level);
CORVALEN_API LogLevel log_threshold();

class CORVALEN_API Logger {
 public:
  explicit Logger(std::string channel) : channel_(std::move(channel)) {}
  void log(LogLevel level, std::string_view message, std::string_view trace = {}) const;
  void debug(std::string_view message) const { log(LogLevel::Debug, message); }
  void info(std::string_view message) const { log(LogLevel::Info, message); }
  void warning(std::string_view message) const { log(LogLevel::Warning, message); }
  void error(std::string_view message, std::string_view trace = {}) const {
    log(LogLevel::Error, message, trace);
  }
  const std::string& channel() const { return channel_; }

 private:
  std::string channel_;
};

}  // namespace corvalen
