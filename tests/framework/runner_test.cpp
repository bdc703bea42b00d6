// The headless runner over fixture modules, run as a separate process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::run_runner;

// run() drives the runner with the form demo tools, echo() the one with the Echo Analyzer tools;
// both return exit code, standard output and standard error.
testing::RunResult run(const std::vector<std::string>& args) { return run_runner(args, FIXTURE_RUNNER); }
testing::RunResult echo(const std::vector<std::string>& args) { return run_runner(args, FIXTURE_ECHO_RUNNER); }

// The length is passed explicitly, so NUL bytes are written too. A failed ASSERT leaves only this
// helper: the test is marked failed, but the caller goes on.
void write_bytes(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

TEST(Runner, ListsToolsInOrder) {
  const auto r = run({"--list"});
  EXPECT_EQ(r.exit_code, 0);
  // Category and name are separated by a tab. "Broken Build" is listed like the others, because
  // its form fails only when the tool is opened.
  EXPECT_EQ(r.out, "Demo Tools\tBroken Build\nDemo Tools\tForm Demo\nDemo Tools\tNo Build\nDemo Tools\tNo Run\n");
  // The registry's INFO line only when asked for (below).
  EXPECT_EQ(r.err, "");
}

// Scripts that capture standard error see only what needs their attention.
TEST(Runner, StandardErrorCarriesInfoLinesOnlyWhenAsked) {
  const std::string info = "INFO  plugin_registry: Registry: 4 tool(s) loaded";
  for (const auto& args : std::vector<std::vector<std::string>>{{"Form Demo"}, {"--list"}, {"--help"}}) {
    const auto quiet = run(args);
    EXPECT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "") << args.front();
  }
  for (const char* flag : {"-v", "--verbose"}) {
    const auto verbose = run({flag, "Form Demo"});
    EXPECT_EQ(verbose.exit_code, 0);
    EXPECT_NE(verbose.err.find(info), std::string::npos) << verbose.err;
  }
  // The variable is set in this process for the child to inherit, and removed straight after the
  // run so that later runs are quiet again.
  qputenv("CORVALEN_LOG", "info");
  const auto by_environment = run({"--list"});
  qunsetenv("CORVALEN_LOG");
  EXPECT_NE(by_environment.err.find(info), std::string::npos) << by_environment.err;
  // An error dialog still reaches standard error, alone.
  EXPECT_EQ(run({"Form Demo", "depth=-1"}).err, "Depth must not be negative.\n");
}

TEST(Runner, HelpOfAToolListsItsKeysWithLabelsDefaultsUnitsAndChoices) {
  // The key column is as wide as the longest key plus two spaces: "filepath" has 8 letters, so
  // each description starts 10 characters after the key does. For "fast (Fast)" the value to type
  // comes first and its label follows in brackets.
  const std::string expected =
      "Form Demo (Demo Tools)\n"
      "Every kind of form row, for trying the framework.\n"
      "\n"
      "usage: corvalen-run \"Form Demo\" [key=value ...]\n"
      "\n"
      "Keys (drop-down choices match ignoring letter case and dash kind):\n"
      "  depth     Water Depth; unit: m  (0 \u2013 11000); default: 12.5\n"
      "  count     Ping Count; default: 7\n"
      "  unit      Depth unit; default: Metres; choices: Metres | US Survey Feet\n"
      "  flag      Flag outliers; default: true; true or false\n"
      "  filepath  Data File; a file\n"
      "  mode      default: fast; choices: fast (Fast) | slow (Thorough)\n";
  // Help wins wherever it stands among the arguments. In the last call depth=3 is given as well,
  // yet the text still shows the default 12.5.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help", "form demo"}, {"Form Demo", "--help"}, {"-h", "FORM DEMO", "depth=3"}}) {
    const auto r = run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  // A tool of a file analyzer says that files may follow; an en dash in a name.
  const auto echo = testing::run_runner({"--help", "Echo Analyzer"}, FIXTURE_ECHO_RUNNER);
  // The trailing [FILE ...] is what sets this usage line apart from that of Form Demo, which takes
  // a single file.
  EXPECT_NE(echo.out.find("usage: corvalen-run \"Echo Analyzer\" [key=value ...] [FILE ...]\n"), std::string::npos)
      << echo.out;
  EXPECT_NE(echo.out.find("  filepath  Text file; a file; several: repeat the key or give the files as arguments\n"),
            std::string::npos)
      << echo.out;
  const auto dashed = testing::run_runner({"Echo Analyzer \u2013 Plain", "--help"}, FIXTURE_ECHO_RUNNER);
  EXPECT_NE(dashed.out.find("  words  Words; unit: words; default: hello\n  loud   Say it loud & clear; default: "
                            "false; true or false\n"),
            std::string::npos)
      << dashed.out;
  // The general help, and --list, stay as they were: no tool, one tool a line.
  EXPECT_EQ(run({"--help"}).out.rfind("Usage: corvalen-run [OPTION ...] TOOL [KEY=VALUE ...] [FILE ...]\n", 0), 0u);
}

TEST(Runner, NamesAndChoicesMatchIgnoringCaseAndDashKind) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("a.txt").toStdString();
  write_bytes(file, "text");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err_has;
  };
  // A full match, ignoring case, dash kind and repeated spaces, is taken first; otherwise the text
  // must be the start of exactly one name. So "echo analyzer -" finds the Plain tool, "echo" fits
  // two tools and is refused with 64, and "Plain" fits none because it is not at the start of a
  // name. Choices follow the same rule: "as" gives As Read, "upper" is ambiguous, and "UPPER CASE"
  // is a full match although a longer choice begins with it.
  const Case cases[] = {
      {{"echo analyzer - plain", "words=hi"}, 0, "hi\n", ""},
      {{"ECHO ANALYZER \u2014 PLAIN", "loud=true"}, 0, "LOUD hello\n", ""},
      {{"Echo   Analyzer \u2212 Plain"}, 0, "hello\n", ""},
      // The exact name wins over names that start with it.
      {{"echo analyzer", file}, 0, "ECHO As Read\ntext\n", ""},
      {{"echo", file}, 64, "", "'echo' fits several tools:\n  Echo Analyzer\n  Echo Analyzer \u2013 Plain\n"},
      {{"echo analyzer -"}, 0, "hello\n", ""},
      {{"Echo Analyzer", file, "mode=upper case - words"}, 0, "ECHO Upper Case \u2013 Words\ntext\n", ""},
      {{"Echo Analyzer", file, "mode=UPPER CASE"}, 0, "ECHO Upper Case\ntext\n", ""},
      {{"Echo Analyzer", file, "mode=as"}, 0, "ECHO As Read\ntext\n", ""},
      {{"Echo Analyzer", file, "mode=upper"}, 64, "",
       "'upper' fits several choices of 'mode': Upper Case, Upper Case \u2013 Words\n"},
      {{"Plain"}, 64, "", "no tool named 'Plain'"},
  };
  for (const auto& c : cases) {
    const auto r = echo(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args.front() << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.front();
    // An empty err_has is found at position 0, so the successful cases put no condition on
    // standard error.
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
  // Drop-down and radio choices of an ordinary form.
  const auto r = run({"form demo", "unit=us survey feet", "mode=SLOW"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The report shows the choice in its own spelling, not as it was typed.
  EXPECT_NE(r.out.find("  Depth :     12.500  US Survey Feet\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Mode  : slow\n"), std::string::npos) << r.out;
}

TEST(Runner, DrivesAToolAndPrintsItsReport) {
  // Each value shows one formatting rule: 3.25 gets three decimals, 12345 a thousands separator,
  // and false becomes "no". The depth is printed with the chosen unit and not converted, and the
  // File line stays empty because no filepath is given.
  const auto r = run({"form demo", "depth=3.25", "count=12345", "flag=false", "mode=slow", "unit=US Survey Feet"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "========================================\n  FORM DEMO\n========================================\n"
            "  Depth :      3.250  US Survey Feet\n  Count :     12,345\n  Flag  : no\n  Mode  : slow\n  File  : \n");
}

TEST(Runner, DialogsBecomeExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err_has;
  };
  // Exit code 1 stands for input the tool refuses, 2 for an unexpected failure while loading or
  // running, and 64 for a command line that does not fit. "Nothing to count." reaches standard
  // error as well but leaves the code at 0, so text on standard error alone does not mean failure.
  // A bad number counts as refused input (1), a bad checkbox value as wrong usage (64).
  const Case cases[] = {
      {{"Form Demo", "depth=-1"}, 1, "Depth must not be negative.\n"},
      {{"Form Demo", "depth=abc"}, 1, "'abc' is not a valid number for Water Depth\n"},
      {{"Form Demo", "filepath=boom"}, 2, "Unexpected error:\nboom\n"},
      {{"Form Demo", "count=0"}, 0, "Nothing to count.\n"},
      {{"No Run"}, 2, "Unexpected error:\nNo Run: run() not implemented\n"},
      {{"Broken Build"}, 2, "Error loading tool:\nform exploded\n"},
      {{"Form Demo", "nokey=1"}, 64, "unknown key 'nokey'"},
      {{"Form Demo", "flag=maybe"}, 64, "checkbox"},
      {{"No Such Tool"}, 64, "no tool named"},
      {{"Form Demo", "novalue"}, 64, "expected key=value"},
      {{}, 64, "usage:"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    // The message prints only standard error: the last case has no arguments, and front() on an
    // empty vector is undefined.
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
}

// A file named in the tool's place opens in the tool a drop on the window
// chooses: the same run as with that tool named and the file in its field.
TEST(Runner, AFileInTheToolsPlaceRunsTheToolThatOpensIt) {
  QTemporaryDir dir;
  const std::string txt = dir.filePath("day one.txt").toStdString();
  const std::string csv = dir.filePath("DAY.CSV").toStdString();
  const std::string other = dir.filePath("b.txt").toStdString();
  // The single byte is enough, since the tool is chosen by the file's name and not by what it
  // holds.
  for (const auto& f : {txt, csv, other}) write_bytes(f, "x");
  struct Case {
    std::vector<std::string> by_file;
    std::vector<std::string> by_name;
  };
  // The second command line of each pair is the reference: exit code and both output streams must
  // be the same. That covers refusals too, such as depth=-1 or a second file, so no expected text
  // has to be written out here.
  const Case cases[] = {
      {{txt}, {"Form Demo", "filepath=" + txt}},
      // Patterns ignore letter case; values follow the file as they follow a name.
      {{csv, "depth=3", "unit=us survey feet"}, {"Form Demo", "filepath=" + csv, "depth=3", "unit=US Survey Feet"}},
      {{txt, "depth=-1"}, {"Form Demo", "filepath=" + txt, "depth=-1"}},
      // A tool of one file takes no second one.
      {{txt, other}, {"Form Demo", "filepath=" + txt, other}},
      {{txt, "filepath=" + other}, {"Form Demo", "filepath=" + txt, "filepath=" + other}},
      {{"--help", txt}, {"--help", "Form Demo"}},
  };
  for (const auto& c : cases) {
    const auto by_file = run(c.by_file);
    const auto by_name = run(c.by_name);
    EXPECT_EQ(by_file.exit_code, by_name.exit_code) << c.by_file.back() << "\n" << by_file.err;
    EXPECT_EQ(by_file.out, by_name.out) << c.by_file.back();
    EXPECT_EQ(by_file.err, by_name.err) << c.by_file.back();
  }
  // Two runs that fail in the same way would also agree above, so this one checks a real success
  // and that the path lands in the file field.
  const auto r = run({csv, "depth=3"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("  Depth :      3.000  Metres\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  File  : " + csv + "\n"), std::string::npos) << r.out;
  // The file may also take the tool's place after an option that has its own path argument.
  EXPECT_EQ(run({"--screenshot", dir.filePath("shot.png").toStdString(), txt}).exit_code, 0);

  // Neither a tool's name nor a regular file that a tool opens: an unknown tool, as before.
  const std::string bin = dir.filePath("d.bin").toStdString();
  write_bytes(bin, "x");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  const std::string missing = dir.filePath("missing.txt").toStdString();
  // Three ways to miss: a file whose extension no tool opens, a fitting name with no file behind
  // it, and a folder with a fitting name.
  for (const std::string& word : {bin, missing, dir.filePath("folder.txt").toStdString()}) {
    const auto refused = run({word});
    EXPECT_EQ(refused.exit_code, 64) << word;
    EXPECT_EQ(refused.out, "");
    // Only the start is compared, so more text may follow the first line.
    EXPECT_EQ(refused.err.rfind("corvalen-run: no tool named '" + word + "' (see --list)\n", 0), 0u) << refused.err;
  }
}

TEST(Runner, ScreenshotsTheWindow) {
  QTemporaryDir dir;
  const std::string tool_png = dir.path().toStdString() + "/tool.png";
  // Taking a screenshot does not replace the run: the tool still gets its value and prints its
  // report, here with 2 shown as 2.000.
  const auto r = run({"--screenshot", tool_png, "Form Demo", "depth=2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("2.000"), std::string::npos);
  const QImage shot(QString::fromStdString(tool_png));
  // With no --size the picture has the window's usual start size, whatever the real screen.
  EXPECT_EQ(shot.size(), QSize(1100, 700));
  // The sidebar's dark background at its left edge, the content's light one at the right.
  EXPECT_EQ(shot.pixelColor(2, 650), QColor("#1e2533"));

  const std::string about_png = dir.path().toStdString() + "/about.png";
  // The About page takes the tool's place here, and --size is given as width x height, so the
  // picture comes out taller than wide.
  const auto a = run({"--screenshot", about_png, "--size", "900x1200", "--about"});
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(QImage(QString::fromStdString(about_png)).size(), QSize(900, 1200));
}

// Reports and summaries reach standard output whole, whatever bytes they
// hold: a NUL byte used to end the output there, with exit status 0.
TEST(Runner, WritesEveryByteOfReportsAndSummaries) {
  QTemporaryDir dir;
  const char raw[] = "head\0middle\rlone CR\r\n\0\0tail \xff end";
  // The length comes from the array, less its closing NUL, because a constructor taking only the
  // pointer would stop at the first NUL after "head". In the literal, the space after \xff also
  // ends the hex escape.
  const std::string bytes(raw, sizeof raw - 1);
  const std::string a = dir.filePath("a.txt").toStdString();
  const std::string b = dir.filePath("b.txt").toStdString();
  write_bytes(a, bytes);
  write_bytes(b, "second");

  const auto one = echo({"Echo Analyzer", a});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  // The report is a heading line, the file's bytes unchanged, and one newline at the end.
  EXPECT_EQ(one.out, "ECHO As Read\n" + bytes + "\n");

  const auto several = echo({"Echo Analyzer", a, b});
  EXPECT_EQ(several.exit_code, 0) << several.err;
  // With several files each report gets a "==> path <==" line, and a blank line stands between
  // reports; a single file, as above, gets neither.
  EXPECT_EQ(several.out, "==> " + a + " <==\nECHO As Read\n" + bytes + "\n\n==> " + b + " <==\nECHO As Read\nsecond\n");

  // CSV quotes a value holding a CR, even a lone one, and keeps the NUL bytes.
  const auto csv = echo({"--summary", "csv", "Echo Analyzer", a, b});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  // Only the value that needs it is quoted: "second" stays bare. Rows end in CR LF, and the error
  // column is empty for files that went well.
  EXPECT_EQ(csv.out, "file,text,error\r\n" + a + ",\"" + bytes + "\",\r\n" + b + ",second,\r\n");
  const auto tsv = echo({"--summary", "tsv", "Echo Analyzer", b, a});
  std::string flat = bytes;
  // TSV has no quoting here, so each CR or LF becomes one space, and the pair CR LF becomes two.
  // NUL and 0xFF bytes stay as they are.
  for (char& c : flat) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  EXPECT_EQ(tsv.out, "file\ttext\terror\n" + b + "\tsecond\t\n" + a + "\t" + flat + "\t\n");
  const auto json = echo({"--summary", "json", "Echo Analyzer", a});
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
  // Fatal on purpose, because the next check reads rows[0].
  ASSERT_EQ(rows.size(), 1) << json.out;
  // The byte 0xFF is no UTF-8: the JSON text carries U+FFFD in its place.
  EXPECT_EQ(rows[0].toObject()["text"].toString(), QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())));

  // The document holds the text after the NUL bytes too.
  const std::string pdf = dir.filePath("a.pdf").toStdString();
  const auto document = echo({"--pdf", pdf, "Echo Analyzer", a});
  EXPECT_EQ(document.exit_code, 0) << document.err;
  std::string text;
  for (const auto& l : testing::pdf_lines(pdf)) text += l + "\n";
  // Looks for the words between the control bytes instead of the exact layout. "tail" stands after
  // the last NUL, so it would be absent if the text were cut at one.
  for (const char* part : {"head", "middle", "lone CR", "tail"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " not in\n" << text;
  }
}

TEST(Runner, SeveralFilesExitWithTheWorstCodeWhateverTheOrder) {
  QTemporaryDir dir;
  const std::string fine = dir.filePath("fine.txt").toStdString();
  const std::string refused = dir.filePath("refused.txt").toStdString();
  const std::string boom = dir.filePath("boom.txt").toStdString();
  write_bytes(fine, "fine");
  write_bytes(refused, "refuse me");
  write_bytes(boom, "boom");
  struct Case {
    std::vector<std::string> files;
    int code;
  };
  // The result is the highest code of the files: 0 for fine, 1 for refused, 2 for an unexpected
  // failure. Mixed pairs come in both orders, so neither the first nor the last file's code could
  // pass for the rule.
  const Case cases[] = {
      {{fine, fine}, 0},
      {{fine, refused}, 1},
      {{refused, fine}, 1},
      {{boom, refused}, 2},  // an unexpected failure before a refused file
      {{refused, boom}, 2},
      {{fine, boom, fine}, 2},
  };
  for (const auto& c : cases) {
    // The rule has to hold for plain reports, a summary table and a PDF alike, so each list of
    // files runs three times. Options go before the tool's name, files after it.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--summary", "csv"}, {"--pdf", dir.filePath("day.pdf").toStdString()}}) {
      std::vector<std::string> args = options;
      args.emplace_back("Echo Analyzer");
      args.insert(args.end(), c.files.begin(), c.files.end());
      const auto r = echo(args);
      EXPECT_EQ(r.exit_code, c.code) << (options.empty() ? "" : options.front()) << " " << r.err;
    }
  }
  const auto r = echo({"Echo Analyzer", boom, refused});
  // Messages on standard error carry the same "==> path <==" line as the reports, so each failure
  // can be matched to its file.
  EXPECT_NE(r.err.find("==> " + boom + " <==\nUnexpected error:\nboom\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("==> " + refused + " <==\nRefused.\n"), std::string::npos) << r.err;
}

// A full disk or a closed pipe must not pass for a printed report.
TEST(Runner, AFailedWriteToStandardOutputIsExitStatus2WithAMessage) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("a.txt").toStdString();
  write_bytes(file, "text");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"Echo Analyzer", file},
           {"Echo Analyzer", file, file},
           {"--summary", "csv", "Echo Analyzer", file, file},
           {"--list"},
           {"--help"},
           {"--help", "Echo Analyzer"}}) {
    QProcess process;
    // Writing to /dev/full fails with "No space left on device". The process is started directly
    // here because its standard output has to be redirected to that device.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    process.start(QStringLiteral(FIXTURE_ECHO_RUNNER), list);
    // Waits up to 60 seconds. It is fatal because the exit code means nothing until the process
    // has ended.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2) << args.front();
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "corvalen-run: could not write to standard output: No space left on device\n")
        << args.front();
  }
}

// A document that cannot be written is the file's fault (exit 1), and says why.
TEST(Runner, APdfOnAFullDeviceSaysWhy) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("a.txt").toStdString();
  write_bytes(file, "text");
  // The code is 1 here, against 2 for a failed standard output. With a single file the message
  // comes without a "==> path <==" line.
  const auto r = echo({"--pdf", "/dev/full", "Echo Analyzer", file});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Could not save the PDF: No space left on device\n");
}

TEST(Window, WithoutADisplaySaysSoAndExits1) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM has to go as well: a value such as offscreen would let the program start
  // without a display, and the message would not appear.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(CORVALEN_BUILD_DIR "/corvalen-tools"), {});
  ASSERT_TRUE(process.waitForFinished(60000));
  // Qt aborts the process when it finds no usable platform plugin, so a normal exit shows that the
  // program noticed the lack of a display itself.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_EQ(process.readAllStandardError().toStdString(),
            "Corvalen Tools needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n");
  EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
}

}  // namespace
}  // namespace corvalen
