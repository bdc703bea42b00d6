/*
 * Builds log records and sends them to the one sink of the process, or to standard error while
 * none is set. Logger::log compares the level with the shared threshold before it builds any text,
 * and the exception helpers turn a failure into text that can go along as the trace.
 */
#include "core/log.h"

#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace corvalen {
namespace {

// Built on first use, so that a logger called during static initialisation finds it ready.
LogSink& sink() {
  static LogSink s;
  return s;
}

LogLevel& threshold() {
  static LogLevel level = LogLevel::Info;
  return level;
}

std::string demangle(const char* name) {
  int status = 0;
  // The demangler allocates with malloc, so the buffer goes to std::free; a failed call leaves the
  // raw name.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

std::string format_log_record(LogLevel level, std::string_view channel, std::string_view message,
                              std::string_view trace) {
  std::string out(level_name(level));
  out += "  ";
  out += channel;
  out += ": ";
  out += message;
  if (!trace.empty()) {
    out += '\n';
    out += trace;
  }
  return out;
}

std::string describe_exception(const std::exception& e) {
  return demangle(typeid(e).name()) + ": " + e.what();
}

// For use inside a catch block only: with no exception being handled, the rethrow ends the program
// through std::terminate.
std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    return describe_exception(e);
  } catch (...) {
    return "unknown exception";
  }
}

std::string current_exception_message() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void set_log_sink(LogSink s) { sink() = std::move(s); }
void set_log_threshold(LogLevel level) { threshold() = level; }
LogLevel log_threshold() { return threshold(); }

void Logger::log(LogLevel level, std::string_view message, std::string_view trace) const {
  if (static_cast<int>(level) < static_cast<int>(threshold())) return;
  const std::string record = format_log_record(level, channel_, message, trace);
  if (sink()) {
    sink()(level, record);
  } else {
    std::fprintf(stderr, "%s\n", record.c_str());
    std::fflush(stderr);
  }
}

}  // namespace corvalen
