// Summary tables of several files: the file field's path list, and the
// CSV, TSV, JSON and aligned forms of the table; what a comparison across
// the files gathers of their outcomes.
#include "core/file_outcome.h"

#include <gtest/gtest.h>

#include "file_analyzer_tool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace corvalen {
namespace {

TEST(PathList, OnePathAsTypedSeveralQuoted) {
  EXPECT_TRUE(split_paths("  ").empty());
  EXPECT_EQ(split_paths(" /data/line 1.hsx "), (std::vector<std::string>{"/data/line 1.hsx"}));
  EXPECT_EQ(split_paths("\"/a b.hsx\" \"/c.hsx\""), (std::vector<std::string>{"/a b.hsx", "/c.hsx"}));
  // Not a well-formed list: the text is one path.
  EXPECT_EQ(split_paths("\"/a.hsx\" x"), (std::vector<std::string>{"\"/a.hsx\" x"}));
  EXPECT_EQ(split_paths("\"/a.hsx"), (std::vector<std::string>{"\"/a.hsx"}));
  for (const std::vector<std::string>& paths : {std::vector<std::string>{"/one two.xyz"},
                                                std::vector<std::string>{"/a.hsx", "/b c/d.hsx", "/\u00f8.hsx"}}) {
    EXPECT_EQ(split_paths(join_paths(paths)), paths);
  }
}

std::vector<FileOutcome> sample() {
  FileOutcome a;
  a.path = "/data/a.xyz";
  a.summary = {{"file", std::string("/data/a.xyz")}, {"rows", std::int64_t{12}}, {"mean", 1.5},
               {"note", std::string("has, a comma and \"quotes\"")}};
  FileOutcome b;
  b.path = "/data/b\tc.xyz";
  b.summary = {{"file", std::string("/data/b\tc.xyz")}, {"rows", std::int64_t{7}}, {"mean", std::nan("")}};
  FileOutcome c;
  c.path = "/data/missing.xyz";
  c.summary = {{"file", std::string("/data/missing.xyz")}};
  c.error = "File not found:\n/data/missing.xyz";
  return {a, b, c};
}

TEST(SummaryTable, ColumnsAreTheFixedOnesThenTheRestThenError) {
  EXPECT_EQ(summary_columns(sample(), {"file", "rows", "flagged"}),
            (std::vector<std::string>{"file", "rows", "flagged", "mean", "note", "error"}));
}

TEST(SummaryTable, CsvQuotesOnlyWhereNeeded) {
  const auto outcomes = sample();
  EXPECT_EQ(summary_text(outcomes, {"file", "rows", "mean", "note", "error"}, SummaryFormat::Csv),
            "file,rows,mean,note,error\r\n"
            "/data/a.xyz,12,1.5,\"has, a comma and \"\"quotes\"\"\",\r\n"
            "/data/b\tc.xyz,7,nan,,\r\n"
            "/data/missing.xyz,,,,\"File not found:\n/data/missing.xyz\"\r\n");
}

// A lone CR ends a line for many readers of CSV: a value holding one is
// quoted, as a line feed or CR LF is; a NUL byte stays as it is.
TEST(SummaryTable, CsvQuotesAValueHoldingALoneCr) {
  FileOutcome o;
  o.path = "/data/cr.hsx";
  o.summary = {{"file", std::string("/data/cr.hsx")}, {"note", std::string("line one\rline two")},
               {"raw", std::string("a\0b", 3)}, {"both", std::string("x\r\ny")}};
  EXPECT_EQ(summary_text({o}, {"file", "note", "raw", "both", "error"}, SummaryFormat::Csv),
            "file,note,raw,both,error\r\n/data/cr.hsx,\"line one\rline two\"," + std::string("a\0b", 3) +
                ",\"x\r\ny\",\r\n");
}

TEST(SummaryTable, TsvHoldsNoTabOrLineBreakInsideAValue) {
  const std::string tsv = summary_text(sample(), {"file", "rows", "error"}, SummaryFormat::Tsv);
  EXPECT_EQ(tsv,
            "file\trows\terror\n"
            "/data/a.xyz\t12\t\n"
            "/data/b c.xyz\t7\t\n"
            "/data/missing.xyz\t\tFile not found: /data/missing.xyz\n");
}

TEST(SummaryTable, JsonParsesBackWithNumbersAsNumbers) {
  const std::string json = summary_text(sample(), {"file", "rows", "mean", "note", "error"}, SummaryFormat::Json);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
  const QJsonArray rows = doc.array();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toObject()["rows"].toInteger(), 12);
  EXPECT_TRUE(rows[0].toObject()["rows"].isDouble());
  EXPECT_EQ(rows[0].toObject()["mean"].toDouble(), 1.5);
  EXPECT_EQ(rows[0].toObject()["note"].toString().toStdString(), "has, a comma and \"quotes\"");
  EXPECT_TRUE(rows[1].toObject()["mean"].isNull());  // not a number is no JSON number
  EXPECT_EQ(rows[1].toObject()["file"].toString().toStdString(), "/data/b\tc.xyz");
  EXPECT_TRUE(rows[2].toObject()["rows"].isNull());
  EXPECT_EQ(rows[2].toObject()["error"].toString().toStdString(), "File not found:\n/data/missing.xyz");
  EXPECT_TRUE(rows[0].toObject()["error"].isNull());
}

TEST(SummaryTable, AlignedTextRightAlignsNumbers) {
  const auto lines = summary_table(sample(), {"file", "rows", "error"});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "file               rows  error");
  std::string rule;
  for (int i = 0; i < 17 + 2 + 4 + 2 + 33; ++i) rule += "\u2500";
  EXPECT_EQ(lines[1], rule);
  EXPECT_EQ(lines[2], "/data/a.xyz          12");
  EXPECT_EQ(lines[3], "/data/b c.xyz         7");
  EXPECT_EQ(lines[4], "/data/missing.xyz        File not found: /data/missing.xyz");
}

// What a comparison across files is handed: per outcome in order, the
// facts its analysis kept, or a stand-in named after the file.
struct Facts {
  std::string name;
  bool read = true;
  int value = 0;
};
struct Kept {
  std::shared_ptr<const Facts> facts;
};

FileOutcome outcome_with(const std::string& path, std::shared_ptr<const void> data) {
  FileOutcome o;
  o.path = path;
  o.data = std::move(data);
  return o;
}

TEST(FactsOfFiles, EachOutcomeGivesItsKeptFactsOrAStandInNamedAfterItsFile) {
  auto first = std::make_shared<const Facts>(Facts{"first.hsx", true, 1});
  auto third = std::make_shared<const Facts>(Facts{"third.hsx", true, 3});
  std::vector<FileOutcome> outcomes{
      outcome_with("/day/first.hsx", std::make_shared<const Kept>(Kept{first})),
      outcome_with("/day/missing one.hsx", nullptr),                   // not read
      outcome_with("/day/third.hsx", std::make_shared<const Kept>(Kept{third})),
      outcome_with("/day/sub/refused.hsx", std::make_shared<const Kept>()),  // read, nothing kept
  };
  const auto found = facts_of_files(outcomes, &Kept::facts);
  ASSERT_EQ(found.files.size(), outcomes.size());
  // The kept facts themselves, not copies, in the order given.
  EXPECT_EQ(found.files[0], first.get());
  EXPECT_EQ(found.files[2], third.get());
  struct Expected {
    std::string name;
    bool read;
    int value;
  };
  const Expected expected[] = {
      {"first.hsx", true, 1}, {"missing one.hsx", false, 0}, {"third.hsx", true, 3}, {"refused.hsx", false, 0}};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    ASSERT_NE(found.files[i], nullptr) << i;
    EXPECT_EQ(found.files[i]->name, expected[i].name) << i;
    EXPECT_EQ(found.files[i]->read, expected[i].read) << i;
    EXPECT_EQ(found.files[i]->value, expected[i].value) << i;
  }
  // What it hands over outlives the outcomes' data, which comparisons replace.
  outcomes.clear();
  first.reset();
  third.reset();
  EXPECT_EQ(found.files[0]->value, 1);
  EXPECT_EQ(found.files[1]->name, "missing one.hsx");
  EXPECT_TRUE(facts_of_files(outcomes, &Kept::facts).files.empty());
}

}  // namespace
}  // namespace corvalen
