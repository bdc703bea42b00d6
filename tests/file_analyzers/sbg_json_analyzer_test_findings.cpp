// Inputs the fuzz harness found faults with: whatever the escapes in a
// document, the report and the nested value text are valid UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "core/value_error.h"
#include "sbg_json_analyzer.h"
#include "support/test_support.h"

namespace corvalen::sbg {
namespace {

using corvalen::testing::data_path;
using corvalen::testing::read_file;

class SbgFinding : public ::testing::TestWithParam<const char*> {};

TEST_P(SbgFinding, ReportAndValueTextAreValidUtf8) {
  const std::string text = sanitize_utf8(read_file(data_path(std::string("file_analyzers/sbg/") + GetParam())));
  ASSERT_FALSE(text.empty());
  const JsonValue doc = parse_json(text);
  EXPECT_TRUE(is_valid_utf8(value_text(doc))) << value_text(doc);
  std::string report;
  try {
    report = format_report(doc, GetParam());
  } catch (const ValueError& e) {
    report = e.what();
  }
  EXPECT_TRUE(is_valid_utf8(report)) << report;
}

// A lone low-surrogate escape (\udc02) decodes to the bytes of a surrogate,
// which are no UTF-8.
INSTANTIATE_TEST_SUITE_P(FuzzFindings, SbgFinding, ::testing::Values("lone_low_surrogate.json"));

}  // namespace
}  // namespace corvalen::sbg
