/*
 * Pins the text of a log record, how a caught exception is put into words, and which records the
 * threshold lets through to the sink.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace corvalen {
namespace {

TEST(Log, RecordsHaveLevelChannelMessageAndTrace) {
  EXPECT_EQ(format_log_record(LogLevel::Warning, "plugin_registry", "Tools directory not found: /x"),
            "WARNING  plugin_registry: Tools directory not found: /x");
  EXPECT_EQ(format_log_record(LogLevel::Error, "shell.app_shell", "Failed to open X: boom", "std::runtime_error: boom"),
            "ERROR  shell.app_shell: Failed to open X: boom\nstd::runtime_error: boom");
  // Both functions look at the exception being handled, so they are called inside the handler; the
  // first puts the type before the message.
  try {
    throw std::invalid_argument("bad");
  } catch (...) {
    EXPECT_EQ(describe_current_exception(), "std::invalid_argument: bad");
    EXPECT_EQ(current_exception_message(), "bad");
  }
}

TEST(Log, InfoAndAboveByDefault) {
  std::vector<std::string> seen;
  set_log_sink([&](LogLevel, const std::string& r) { seen.push_back(r); });
  const LogLevel before = log_threshold();
  set_log_threshold(LogLevel::Info);
  Logger log("chan");
  log.debug("hidden");
  log.info("shown");
  log.error("bad", "trace line");
  // Threshold and sink outlive the Logger. The sink refers to the local vector, so it must be
  // dropped before the test ends.
  set_log_threshold(before);
  set_log_sink({});
  EXPECT_EQ(seen, (std::vector<std::string>{"INFO  chan: shown", "ERROR  chan: bad\ntrace line"}));
}

}  // namespace
}  // namespace corvalen
