/*
 * Runs BinaryFileTemplate through its form and compares the reports, refusal texts and open
 * descriptor counts with what is expected. The first tests use the template as it stands, with no
 * magic and no parsed records; the later ones use DerivedCopy, a fixture whose tool for 8-byte
 * records comes from a separately loaded module. Form values go through run_form, which returns an
 * Outcome with the report and the errors. read_template uses a new form for each run, while
 * DerivedCopy::read keeps one tool for the whole test, so the text of an earlier run can still be
 * there in a later one. The descriptor counts need Linux's /proc.
 */
#include "binary_file_template.h"

#include <QPushButton>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/number_text.h"
#include "plugin_registry.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::join_lines;
using testing::run_form;
using testing::split_lines;
using testing::ToolFixture;
using Outcome = testing::RunOutcome;

std::string bin_file(const std::string& name) { return data_path("file_analyzers/binary/" + name); }

const std::string kRule = repeat("\u2550", 54);
const std::string kDumpHeading = "  \u2500\u2500 Header hex dump (first 64 bytes) " + repeat("\u2500", 12);
// The run of dashes has a fixed length, so the whole heading grows with the digits of n; unlike
// the rule it has no constant width.
std::string records_heading(std::size_t n) {
  return "  \u2500\u2500 Records (" + std::to_string(n) + " read) " + repeat("\u2500", 26);
}
const std::string kNoRecords = "  (No records parsed \u2014 fill in the parser block above)";

// Open file descriptors of this process (Linux).
std::size_t open_files() {
  // Walking the directory opens a descriptor that is listed as well. Each call counts its own, so
  // the number is only good for comparing two calls, not as an absolute figure.
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A run of the template on a form of its own.
Outcome read_template(const testing::FormValues& values) { return run_form<BinaryFileTemplate>(values); }

// ---------------------------------------------------------------- the template

TEST(BinaryTemplateForm, AttributesRowsAndDefaults) {
  ToolFixture<BinaryFileTemplate> f;
  EXPECT_EQ(f.tool->name(), "Binary File Template");
  EXPECT_EQ(f.tool->attributes().CATEGORY, "File Analyzers");
  EXPECT_EQ(f.tool->attributes().DESCRIPTION, "Template \u2014 copy and rename for your binary format. Not a real tool.");
  EXPECT_EQ(f.tool->get("filepath"), "");
  EXPECT_EQ(f.tool->get("max_records"), "1000");
  EXPECT_TRUE(f.tool->get_bool("show_hex"));
  EXPECT_FALSE(f.tool->get_bool("show_raw"));
  EXPECT_EQ(f.tool->action_buttons().front()->text().toStdString(), "Read File");
  // With no magic the template's reports have an empty line at index 4, right after the second
  // rule. The derived copy's reports have the check mark line there and the empty line at index 5,
  // so line indexes differ by one between the two groups of tests.
  EXPECT_TRUE(BinaryFileTemplate::MAGIC_BYTES.empty());
  EXPECT_EQ(BinaryFileTemplate::MAGIC_OFFSET, 0u);
  EXPECT_EQ(BinaryFileTemplate::RECORD_SIZE, 0u);
}

TEST(BinaryTemplateReport, HexDumpWithShortLastLine) {
  // The 20 bytes make one full line of 16 and one of 4. Each absent byte is padded with three
  // blanks, so 12 absent bytes give the 36 blanks that keep the text column aligned.
  const Outcome o = read_template({{"filepath", bin_file("twenty.bin")}});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(o.report, join_lines({
                          kRule,
                          "  FILE : twenty.bin",
                          "  SIZE : 20 bytes",
                          kRule,
                          "",
                          kDumpHeading,
                          // 0x00-0x1F, 0x7F and above show as "."; the blank stays a blank.
                          "  0000  43 56 53 4C 20 00 01 1F 7F 80 FF 7E 41 5A 61 7A  CVSL ......~AZaz",
                          "  0010  30 39 5F 2D" + std::string(36, ' ') + "  09_-",
                          "",
                          records_heading(0),
                          kNoRecords,
                          "",
                          kRule,
                      }));
}

TEST(BinaryTemplateReport, EmptyFileLargeFileAndNoDump) {
  // An empty file keeps the dump heading with no lines under it, followed by the usual empty line.
  // Switching the dump off, as further below, removes the heading and that empty line too.
  const Outcome empty = read_template({{"filepath", bin_file("empty.bin")}});
  EXPECT_EQ(empty.report, join_lines({kRule, "  FILE : empty.bin", "  SIZE : 0 bytes", kRule, "", kDumpHeading, "",
                                      records_heading(0), kNoRecords, "", kRule}));

  // Only the first 64 bytes are dumped; the size is grouped by thousands.
  const std::string big = data_path("file_analyzers/xyz/flagged_51.xyz");
  const auto lines = split_lines(read_template({{"filepath", big}}).report);
  // Stops the test before the fixed indexes below could run past the end. At 16 bytes a line, 64
  // bytes fill indexes 6 to 9, offsets 0000 to 0030, so index 10 must be the empty line after the
  // dump.
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[2], "  SIZE : " + commas(static_cast<std::int64_t>(std::filesystem::file_size(big))) + " bytes");
  EXPECT_EQ(lines[5], kDumpHeading);
  EXPECT_EQ(lines[6].substr(0, 8), "  0000  ");
  EXPECT_EQ(lines[9].substr(0, 8), "  0030  ");
  EXPECT_EQ(lines[10], "");

  const Outcome no_dump = read_template({{"filepath", bin_file("twenty.bin")}, {"show_hex", "false"}});
  EXPECT_EQ(no_dump.report, join_lines({kRule, "  FILE : twenty.bin", "  SIZE : 20 bytes", kRule, "",
                                        records_heading(0), kNoRecords, "", kRule}));
}

TEST(BinaryTemplateMessages, ChecksInOrder) {
  const std::string missing = bin_file("missing.bin");
  // Several cases hold two faults at once, and the expected text shows which check comes first: a
  // bad limit is reported even when the path is empty or missing. A path of one blank counts as no
  // selection, and an existing directory gets a message different from that of a missing file.
  const std::vector<testing::RefusalCase> cases{
      // The record limit is read before the file is looked at.
      {{{"filepath", ""}, {"max_records", "abc"}}, "'abc' is not a valid integer for Max records to read"},
      {{{"filepath", missing}, {"max_records", "1e3"}}, "'1e3' is not a valid integer for Max records to read"},
      // A whole number beyond 64 bits is a whole number, just too large.
      {{{"filepath", missing}, {"max_records", "99999999999999999999"}}, "Max records to read is too large."},
      {{{"filepath", missing}, {"max_records", "-99999999999999999999"}}, "Max records to read is too large."},
      {{{"filepath", " "}}, "Please select a file first."},
      {{{"filepath", missing}}, "File not found:\n" + missing},
      {{{"filepath", data_path("file_analyzers/binary")}}, "Not a regular file:\n" + data_path("file_analyzers/binary")},
  };
  testing::expect_refusals_on_new_forms<BinaryFileTemplate>(cases);
}

TEST(BinaryTemplateMessages, ReadFailureIsAnUnexpectedErrorAndClosesTheFile) {
  // A regular file whose first read fails (Linux: unmapped address 0).
  if (!std::filesystem::is_regular_file("/proc/self/mem")) GTEST_SKIP() << "needs /proc/self/mem";
  ToolFixture<BinaryFileTemplate> f;
  // Counted after the form is built, so whatever the form itself holds open is in both counts.
  // That is why the run uses this fixture's tool and not read_template, which would set up another
  // form in between.
  const std::size_t files = open_files();
  const Outcome o = run_form(*f.tool, f.recorder, {{"filepath", "/proc/self/mem"}});
  EXPECT_EQ(o.errors, std::vector<std::string>{"Unexpected error:\nInput/output error"});
  EXPECT_EQ(open_files(), files);
}

TEST(BinaryTemplateRunner, FoundByTheRegistryAndRunHeadless) {
  const testing::FormValues values{{"filepath", bin_file("twenty.bin")}, {"show_hex", "false"}};
  // The expected output is the report of a form run with the same values, so the test compares the
  // two ways of running and leaves the exact layout to the tests above.
  testing::expect_runner_prints("Binary File Template", values, read_template(values).report);
}

// ---------------------------------------------------------------- a derived copy

// The copy in binary_file_template_test/, loaded as the registry loads any module.
class DerivedCopy : public ::testing::Test {
 protected:
  // The static pointer is set on the first call, so the module is loaded once and every test of
  // the fixture shares the registry. Each test still gets its own tool from SetUp.
  static PluginRegistry& registry() {
    static PluginRegistry* r = [] {
      auto* reg = new PluginRegistry;  // kept loaded for the whole program
      reg->_load_file(DERIVED_MODULE);
      return reg;
    }();
    return *r;
  }

  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so the tests can use tool
    // without checking it for null.
    const ToolClass* cls = registry().find("Sounding Log Reader");
    ASSERT_NE(cls, nullptr) << DERIVED_MODULE;
    panel = std::make_unique<QWidget>();
    tool = cls->create(panel.get(), testing::theme());
  }

  Outcome read(const testing::FormValues& values) { return run_form(*tool, recorder, values); }

  testing::DialogRecorder recorder;
  // Declared before tool because members are destroyed in reverse order: the tool, created with
  // this panel, goes while the panel still exists.
  std::unique_ptr<QWidget> panel;
  std::unique_ptr<BaseTool> tool;
};

TEST_F(DerivedCopy, OwnAttributesAndTheTemplateForm) {
  EXPECT_EQ(tool->attributes().CATEGORY, "File Analyzers");
  EXPECT_EQ(tool->attributes().DESCRIPTION, "Pings and depths of .cvsl sounding logs.");
  EXPECT_TRUE(tool->vars().count("max_records") && tool->vars().count("show_raw"));
  // The registry hands out a BaseTool, and the cast succeeds only if the module's class derives
  // from the same BinaryFileTemplate type this program knows. format() then gives the copy's own
  // values, where the template's constants are empty or zero.
  const auto* copy = dynamic_cast<BinaryFileTemplate*>(tool.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->format().magic_bytes, "CVSL");
  EXPECT_EQ(copy->format().magic_offset, 4u);
  EXPECT_EQ(copy->format().record_size, 8u);
  EXPECT_EQ(copy->format().file_patterns, "*.cvsl");
}

TEST_F(DerivedCopy, RecordsListedWithShowRaw) {
  // The 42 bytes are a 16-byte header, three records of 8 and 2 bytes left over. The leftover is
  // too short for a record and adds no line to the list.
  const Outcome o = read({{"filepath", bin_file("sounding.cvsl")}, {"show_raw", "true"}, {"show_hex", "false"}});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(o.report, join_lines({
                          kRule,
                          "  FILE : sounding.cvsl",
                          "  SIZE : 42 bytes",
                          kRule,
                          "  \u2713  Magic bytes verified",
                          "",
                          records_heading(3),
                          "  [    0]  ping 1  depth 12.500 m",
                          "  [    1]  ping 2  depth -3.250 m",
                          "  [    2]  ping 3  depth 100.000 m",
                          "",
                          kRule,
                      }));
}

TEST_F(DerivedCopy, RecordsCountedWithoutShowRawAndDumpStartsAtZero) {
  const auto lines = split_lines(read({{"filepath", bin_file("sounding.cvsl")}}).report);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[4], "  \u2713  Magic bytes verified");
  EXPECT_EQ(lines[6], kDumpHeading);
  EXPECT_EQ(lines[7], "  0000  01 00 00 00 43 56 53 4C 00 00 00 00 00 00 00 00  ....CVSL........");
  // The third record starts at offset 0x20: ping 3, then A0 86 01 00, which is 100000 in
  // little-endian order and is listed as 100.000 m. The last two bytes are the leftover; six
  // absent bytes give 18 blanks of padding.
  EXPECT_EQ(lines[9], "  0020  03 00 00 00 A0 86 01 00 04 00" + std::string(18, ' ') + "  ..........");
  EXPECT_EQ(lines[11], records_heading(3));
  EXPECT_EQ(lines[12], "  3 records read.");
  EXPECT_EQ(lines[13], "  (Enable 'Show raw record values' to see them)");
}

TEST_F(DerivedCopy, RecordLimitReachesTheParser) {
  // The process id keeps test programs running at the same time from writing to each other's file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("sounding_" + std::to_string(::getpid()) + ".cvsl")).string();
  {
    // The inner block closes the stream, so all bytes are on disk before the tool reads them.
    std::ofstream out(path, std::ios::binary);
    // The literal is split because a hex escape takes in every hex digit after it, and the C of
    // CVSL is one. The length 8 is given because the text would otherwise end at its first NUL.
    // Eight more zero bytes complete the 16-byte header before 1500 records.
    out << std::string("\x01\x00\x00\x00" "CVSL", 8) << std::string(8, '\0') << std::string(1500 * 8, '\x01');
  }
  // A limit of 5000 is above the 1500 records present, so all are read; the limit of 1000 below
  // cuts the same file short.
  const auto all = split_lines(read({{"filepath", path}, {"max_records", "5000"}, {"show_hex", "false"}}).report);
  EXPECT_EQ(all[6], records_heading(1500));
  EXPECT_EQ(all[7], "  1,500 records read.");
  const auto limited = split_lines(read({{"filepath", path}, {"max_records", "1000"}, {"show_hex", "false"}}).report);
  EXPECT_EQ(limited[6], records_heading(1000));
  EXPECT_EQ(limited[7], "  1,000 records read.");
  std::filesystem::remove(path);
}

TEST_F(DerivedCopy, MagicMismatchIsThreeLinesAndClosesTheFile) {
  const std::string expected = "File does not appear to be a valid format.\nExpected magic: 4356534c\nFound:          ";
  struct Case {
    const char* file;
    std::string found;
  };
  const std::size_t files = open_files();
  read({{"filepath", bin_file("sounding.cvsl")}});
  // A good run comes first so that there is a report to keep: a refused file must leave this text
  // in place, not clear it.
  const std::string before = tool->result_text();
  // The found bytes are those at offset 4, in hex. twenty.bin does begin with CVSL, but at offset
  // 0, so it is refused with its bytes 4 to 7, 20 00 01 1F.
  for (const auto& c : std::vector<Case>{{"wrong_magic.cvsl", "43565358"},
                                          {"twenty.bin", "2000011f"},
                                          // Shorter than the offset: nothing found, the line ends after the blanks.
                                          {"short.bin", ""},
                                          {"empty.bin", ""}}) {
    const Outcome o = read({{"filepath", bin_file(c.file)}});
    EXPECT_EQ(o.errors, std::vector<std::string>{expected + c.found}) << c.file;
    EXPECT_EQ(o.report, before) << c.file;
  }
  // The first count was taken before the good run, so this covers that run and the four refused
  // ones together.
  EXPECT_EQ(open_files(), files);
}

}  // namespace
}  // namespace corvalen
