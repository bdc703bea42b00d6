// Hostile files given to the four file analyzers through the headless
// runner, each run a process of its own: whatever the file, the run ends
// with exit code 0 or 1 and a clear message, within 10 s and under 128 MB,
// and writes nothing anywhere. The files are made here, in a temporary
// folder that is removed afterwards; the big ones only when a case needs them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "support/test_support.h"

// POSIX leaves the declaration of this variable to the program. child_environment copies from it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// Describes the build of this test program. The larger memory limit and the sanitizer options fit
// only a runner built the same way.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Handed to the measuring program as a bare count, so the unit must stay whole seconds.
constexpr auto kTimeLimit = 10s;
// Under AddressSanitizer the runner starts some 45 MB larger (shadow memory,
// redzones, the sanitizer's own tables), and every block costs an eighth more.
constexpr long kMemoryLimitKiB = (kAddressSanitizer ? 192 : 128) * 1024;

// ---- Making the files ----

// A folder of its own for this test program, removed when the program ends.
const fs::path& work_dir() {
  // The static local runs the lambda once, on the first call, and later calls get the same folder.
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "corvalen-hostile-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and `pattern` holds the real name only after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return fs::path(pattern);
  }();
  return dir;
}

struct RemoveWorkDir : ::testing::Environment {
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(work_dir(), ec);
  }
};
// Runs during static initialization, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object; it must not be deleted here.
[[maybe_unused]] auto* const remove_work_dir = ::testing::AddGlobalTestEnvironment(new RemoveWorkDir);

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// head, then `fill` repeated up to `size` bytes in all, then tail.
void write_filled(const fs::path& path, std::string_view head, char fill, std::size_t size, std::string_view tail) {
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  // Writing in 1 MiB blocks lets a 200 MB file be made without holding it in memory.
  const std::string block(1 << 20, fill);
  // The subtraction is unsigned, so `size` must be at least head plus tail or it wraps to a huge
  // count. For the long JSON string, 50,000,000 - 11 - 3 leaves 49,999,986 fill bytes: 47 full
  // blocks and one shorter one.
  for (std::size_t left = size - head.size() - tail.size(); left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file made once per program run; its path.
using Maker = std::function<void(const fs::path&)>;
std::string made(const std::string& name, const Maker& make) {
  // An absolute `name` replaces the work folder under the rules of path joining; non_ascii_path
  // relies on that.
  const fs::path path = work_dir() / name;
  // Existence is the only record that a file was made, so each name must stand for one content.
  // The four tools then share one copy of the big files.
  if (!fs::exists(path)) make(path);
  return path.string();
}

std::string empty_file() {
  return made("empty.dat", [](const fs::path& p) { write_file(p, ""); });
}
std::string directory() {
  return made("a folder", [](const fs::path& p) { fs::create_directory(p); });
}
std::string fifo() {
  return made("a pipe", [](const fs::path& p) {
    // Nobody opens the other end, so a plain blocking open for reading would hang until the time
    // limit. The runner has to look at the file type first.
    if (mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  });
}
// Reading it never reaches an end, so a reader that trusts end of file would run into the time or
// memory limit.
std::string device() { return "/dev/zero"; }
std::string long_digit_line() {
  // 200 * 2^20 bytes without a single newline: a reader that collects whole lines would have to
  // hold all of it.
  return made("digits.dat", [](const fs::path& p) { write_filled(p, "", '7', std::size_t{200} << 20, ""); });
}
std::string nul_bytes() {
  // Sparse: 50 MB of NUL bytes cost nothing to make.
  return made("nul.dat", [](const fs::path& p) {
    // resize_file needs an existing file. The size reappears in the message expected from the XYZ
    // viewer, so change both together.
    write_file(p, "");
    fs::resize_file(p, 50'000'000);
  });
}
std::string invalid_utf8() {
  return made("invalid.dat", [](const fs::path& p) {
    std::string bytes;
    // Each line has 60 bytes and a newline. The other bytes lie between 0x80 and 0xFF, and the
    // very first, 0x80, is a continuation byte with no lead byte before it, which is already
    // invalid.
    for (int i = 0; i < 1 << 16; ++i) bytes += (i % 61 == 60) ? '\n' : static_cast<char>(0x80 + (i * 7) % 0x80);
    write_file(p, bytes);
  });
}
std::string deep_json() {
  return made("deep.json", [](const fs::path& p) {
    // The brackets balance, so this is well-formed JSON and only its depth can be refused. A
    // parser that recurses without a limit could exhaust its stack at 100,000 levels.
    write_file(p, std::string(100'000, '[') + std::string(100'000, ']'));
  });
}
std::string long_json_string() {
  return made("long_string.json", [](const fs::path& p) {
    // Valid JSON that stays below the 64 MB document limit, while its only line is far above the
    // 16 MiB line limit of the XYZ viewer.
    write_filled(p, "{\"notes\": \"", 'x', 50'000'000, "\"}\n");
  });
}
std::string hsx_huge_devices() {
  return made("devices.hsx", [](const fs::path& p) {
    // The numbers lie on both sides of the signed 32-bit range, 2147483647 and 2147483648, and go
    // up to 2^63 - 1, the largest signed 64-bit value.
    write_file(p,
               "FTP NEW 2\r\nHSX 8\r\n"
               "DEV 2147483648 948 \"Device beyond 2^31\"\r\n"
               "DEV 2147483647 948 \"Last 32-bit device\"\r\n"
               "DV2 -2147483648 205 0 1\r\n"
               "OF2 2147483648 2147483648 1.0 2.0 3.0 0.0 0.0 0.0 0.0\r\n"
               "OF2 9223372036854775807 3 1.0 2.0 3.0 0.0 0.0 0.0 0.0\r\n"
               "EOH\r\n");
  });
}
std::string hsx_huge_settings() {
  return made("settings.hsx", [](const fs::path& p) {
    // The numbers 2^31 and 2^63 - 1 are followed by only three values and one value on their
    // lines. Reserving room for that many entries would break the memory limit.
    write_file(p,
               "HSX 8\r\nDEV 0 948 \"Sonar\"\r\nEOH\r\n"
               "SNR 0 100.0 1 7 2147483648 200 1.5 on\r\n"
               "SNR 0 100.1 2 7 2147483648 400 1.5 off\r\n"
               "SNR 1 100.2 3 7 9223372036854775807 1\r\n");
  });
}

// The analyzers as the runner names them, with a small file each reads well.
struct Tool {
  // Passed to the runner unchanged, so it must match the name the runner knows.
  const char* name;
  // Becomes the suffix of the test name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* id;
  // Converted to a string_view up to the first NUL, so a zero byte inside would cut the content
  // short.
  const char* good_content;
};
// cases() tells the tools apart by address and keeps pointers to them, so they must remain single
// objects that live as long as the program.
const Tool kHsx{"HSX File Analyzer", "HSX",
                "HSX 8\r\nINF \"surveyor\" \"vessel\" \"project\" \"area\" 0.00 0.00 1500.00\r\n"
                "DEV 0 948 \"Sonar\"\r\nOF2 0 3 0.1 1.2 2.3 0 0 0 0\r\nEOH\r\nPOS 1 100.0 1 2\r\n"};
const Tool kSbg{"SBG INS JSON Analyzer", "SBG", "{\"device\": {\"productCode\": \"ELLIPSE-D\"}}\n"};
const Tool kXyz{"ASCII XYZ Viewer", "XYZ", "1.0 2.0 3.0\n4.0 5.0 6.0\n"};
const Tool kBinary{"Binary File Template", "Binary", "\x01\x02\x03\x04"};

std::string non_ascii_path(const Tool& tool) {
  const fs::path folder = work_dir() / "survey data \u00f8 \u6d4b";
  // Called for each of the four tools; unlike create_directory through made(), this also has to
  // tolerate a folder that is already there. made() creates the file but not its parents.
  fs::create_directories(folder);
  return made((folder / (std::string("\u00f8 \u6d4b file of ") + tool.id + ".dat")).string(),
              [&tool](const fs::path& p) { write_file(p, tool.good_content); });
}

// ---- Running the runner ----

struct ChildRun {
  // Stays false when the run could not be started, so the test's first assertion fails and shows
  // `err`.
  bool finished = false;
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  std::chrono::milliseconds took{};
  long peak_kib = 0;
};

std::string read_all(const fs::path& path) { return corvalen::testing::read_file(path.string()); }

// Everything the runner could write to by default points into `sandbox`.
std::vector<std::string> child_environment(const fs::path& sandbox) {
  const char* const redirected[] = {"HOME", "TMPDIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                    "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Without an '=' find returns npos and the whole entry is the key.
    const std::string key = entry.substr(0, entry.find('='));
    if (key == "ASAN_OPTIONS" && kAddressSanitizer) continue;
    // Inherited values of the redirected variables are dropped, so that each name appears once,
    // with its sandbox folder as value.
    if (std::find(std::begin(redirected), std::end(redirected), key) == std::end(redirected)) env.push_back(entry);
  }
  for (const char* key : redirected) {
    const fs::path dir = sandbox / key;
    fs::create_directories(dir);
    // XDG_RUNTIME_DIR is expected to be accessible to its owner alone, and Qt complains on
    // standard error when it is not.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
    env.push_back(std::string(key) + "=" + dir.string());
  }
  // Lets Qt start without a display.
  env.emplace_back("QT_QPA_PLATFORM=offscreen");
  if (kAddressSanitizer) {
    // Freed blocks are held back only briefly, so that the peak speaks of
    // what the runner keeps, not of what the sanitizer keeps for it.
    const char* given = std::getenv("ASAN_OPTIONS");
    // When an option is repeated the later one wins, so the added value goes last:
    // "detect_leaks=0" becomes "detect_leaks=0:quarantine_size_mb=8".
    env.push_back(std::string("ASAN_OPTIONS=") + (given != nullptr ? std::string(given) + ":" : "") +
                  "quarantine_size_mb=8");
  }
  return env;
}

ChildRun run_tool(const Tool& tool, const std::string& path, const fs::path& sandbox) {
  const std::string runner = std::string(CORVALEN_BUILD_DIR) + "/corvalen-run";
  const fs::path out_file = work_dir() / "stdout.txt";
  const fs::path err_file = work_dir() / "stderr.txt";
  const fs::path result_file = work_dir() / "result.txt";
  // The measuring program is started, not the runner: it receives the time limit, the file for its
  // figures and then the runner's command line.
  std::vector<std::string> args{RUN_MEASURED, std::to_string(kTimeLimit.count()), result_file.string(), runner,
                                tool.name, "filepath=" + path};
  std::vector<std::string> env = child_environment(sandbox);
  // These arrays point into the strings of `args` and `env`, so neither may be changed between
  // here and the spawn. Both need a closing null pointer.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is empty, so nothing can wait for a terminal. Output goes to files rather than
  // pipes, because a full pipe would block the child while this process sits in waitpid.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, RUN_MEASURED, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  int status = 0;
  // This status belongs to the measuring program, which must exit with 0 itself. How the runner
  // ended is read from the result file.
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.err = "cannot run " + runner + " through " + RUN_MEASURED;
    return run;
  }
  std::ifstream result(result_file);
  int finished = 0;
  long long took = 0;
  // Five numbers separated by white space, in the order the measuring program writes them:
  // finished, exit code, signal, peak in KiB, milliseconds.
  result >> finished >> run.exit_code >> run.signal >> run.peak_kib >> took;
  run.finished = finished == 1;
  run.took = std::chrono::milliseconds(took);
  run.out = read_all(out_file);
  run.err = read_all(err_file);
  return run;
}

// Every file and folder under dir, with its size, leaving out the runs'
// sandboxes and captured output: what a run must leave alone.
std::vector<std::pair<std::string, std::uintmax_t>> listing(const fs::path& dir) {
  std::vector<std::pair<std::string, std::uintmax_t>> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const auto name = it->path().filename().string();
    if (name.starts_with("sandbox-")) {
      // Must come before the loop increments the iterator, which would otherwise step into the
      // sandbox.
      it.disable_recursion_pending();
      continue;
    }
    if (name == "stdout.txt" || name == "stderr.txt" || name == "result.txt") continue;
    // Folders and the pipe count as 0, since file_size is not meant for them and would throw.
    out.emplace_back(it->path().string(), it->is_regular_file() ? it->file_size() : 0);
  }
  // Directory iteration has no defined order, and the two listings are compared element by
  // element.
  std::sort(out.begin(), out.end());
  return out;
}

// ---- The cases ----

// What a case must end with: an exit code (0 or 1, or either) and a text the
// output shows (standard output for 0, the error message for 1).
struct Expected {
  // Shares the value -1 with the exit code of a signalled run, so it must be tested for and not
  // compared with a result.
  static constexpr int kEither = -1;
  int exit_code = kEither;
  std::string text;  // empty: any clear message
};

struct Case {
  std::string name;
  const Tool* tool;
  // A function and not a string, so that a file is made when its case runs and not while the tests
  // are being listed.
  std::function<std::string()> path;
  // Takes the path because some messages quote it.
  std::function<Expected(const std::string& path)> expected;
};

Expected exits(int code, std::string text = {}) { return {code, std::move(text)}; }

std::vector<Case> cases() {
  const Tool* const all[] = {&kHsx, &kSbg, &kXyz, &kBinary};
  std::vector<Case> out;
  auto add = [&out](std::string name, const Tool* tool, std::function<std::string()> path,
                    std::function<Expected(const std::string&)> expected) {
    // Gives names such as "Fifo_HSX", which must be unique: they also name the sandbox folders.
    out.push_back({std::move(name) + "_" + tool->id, tool, std::move(path), std::move(expected)});
  };
  const auto not_regular = [](const std::string& path) { return exits(1, "Not a regular file:\n" + path + "\n"); };
  const std::string too_long = "Line 1 is longer than 16 MiB: this does not look like a text point file.\n";
  // A file without one HSX record is refused, not reported as an empty survey.
  const std::string not_hsx = "No HSX records found: this does not look like an HSX file.\n";
  for (const Tool* tool : all) {
    // The lambdas outlive this function, so they capture the message texts by value; the tool
    // pointer refers to a file-scope constant.
    add("EmptyFile", tool, empty_file, [tool, not_hsx](const std::string&) {
      if (tool == &kHsx) return exits(1, not_hsx);
      if (tool == &kSbg) return exits(1, "Invalid JSON file:\n");
      if (tool == &kXyz) return exits(0, "File is empty or no data rows found after skipping headers.\n");
      return exits(0);
    });
    add("Directory", tool, directory, not_regular);
    add("Fifo", tool, fifo, not_regular);
    add("CharacterDevice", tool, device, not_regular);
    add("LongDigitLine", tool, long_digit_line, [tool, too_long, not_hsx](const std::string&) {
      if (tool == &kHsx) return exits(1, not_hsx);
      if (tool == &kXyz) return exits(1, too_long);
      // The file has 200 * 2^20 bytes, so "200 MB" in this message counts in units of 2^20.
      if (tool == &kSbg) return exits(1, " is 200 MB: INS configuration documents are at most 64 MB.\n");
      if (tool == &kBinary) return exits(0, "  0000  37 37 37 37 37 37 37 37 37 37 37 37 37 37 37 37  7777777777777777\n");
      return exits(0);
    });
    add("NulBytes", tool, nul_bytes, [tool, not_hsx](const std::string&) {
      if (tool == &kHsx) return exits(1, not_hsx);
      // The point file reader drops NULs: nothing is left, and it says so.
      if (tool == &kXyz) {
        return exits(0, "File is empty or no data rows found after skipping headers.\n"
                        "  50000000 NUL bytes skipped from line 1\n");
      }
      if (tool == &kSbg) return exits(1, "Invalid JSON file:\n");
      if (tool == &kBinary) return exits(0, "  0000  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  ................\n");
      return exits(0);
    });
    add("InvalidUtf8", tool, invalid_utf8, [tool, not_hsx](const std::string&) {
      if (tool == &kHsx) return exits(1, not_hsx);
      return tool == &kSbg ? exits(1, "Invalid JSON file:\n") : exits(0);
    });
    add("DeepJson", tool, deep_json, [tool, not_hsx](const std::string&) {
      if (tool == &kHsx) return exits(1, not_hsx);
      return tool == &kSbg ? exits(1, "levels of nested arrays and objects") : exits(0);
    });
    add("LongJsonString", tool, long_json_string, [tool, too_long](const std::string&) {
      if (tool == &kXyz) return exits(1, too_long);
      // For the other three tools either outcome is accepted; only the general limits on time,
      // memory and output apply.
      return exits(Expected::kEither);
    });
    add("HsxHugeDeviceNumbers", tool, hsx_huge_devices, [tool](const std::string&) {
      return tool == &kSbg ? exits(1, "Invalid JSON file:\n") : exits(0);
    });
    add("HsxHugeSettingsCount", tool, hsx_huge_settings, [tool](const std::string&) {
      return tool == &kSbg ? exits(1, "Invalid JSON file:\n") : exits(0);
    });
    add("NonAsciiPath", tool, [tool] { return non_ascii_path(*tool); }, [](const std::string& path) {
      // The report must show the file name byte for byte, with its two-byte and three-byte UTF-8
      // characters intact.
      return exits(0, fs::path(path).filename().string());
    });
  }
  return out;
}

// GoogleTest finds this through the namespace of Case; without it a failing parameter is printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInput : public ::testing::TestWithParam<Case> {};

TEST_P(HostileInput, EndsCleanlyInTimeAndMemoryWritingNothing) {
  const Case& c = GetParam();
  // Makes the file, so it must come before the first listing; otherwise the new file would count
  // as a change by the run.
  const std::string path = c.path();
  const fs::path sandbox = work_dir() / ("sandbox-" + c.name);
  const auto before = listing(work_dir());

  const ChildRun run = run_tool(*c.tool, path, sandbox);
  // Cutting at 600 bytes can split a character, so the excerpt is sanitized for display. The
  // validity checks below use the full output.
  const std::string shown = "\n--- stdout (start) ---\n" + corvalen::sanitize_utf8(run.out.substr(0, 600)) +
                            "\n--- stderr (start) ---\n" + corvalen::sanitize_utf8(run.err.substr(0, 600));
  std::printf("%s: exit %d, %lld ms, peak %ld KiB\n", c.name.c_str(), run.exit_code,
              static_cast<long long>(run.took.count()), run.peak_kib);

  // The order matters: an unfinished run has no meaningful figures, and a signalled one has no
  // exit code, so both stop the test here.
  ASSERT_TRUE(run.finished) << "did not finish within 10 s" << shown;
  ASSERT_EQ(run.signal, 0) << "ended by signal " << run.signal << shown;
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "exit code " << run.exit_code << shown;
  EXPECT_LT(run.peak_kib, kMemoryLimitKiB) << "peak memory " << run.peak_kib << " KiB" << shown;
  EXPECT_TRUE(corvalen::is_valid_utf8(run.out)) << "standard output is not valid UTF-8" << shown;
  EXPECT_TRUE(corvalen::is_valid_utf8(run.err)) << "standard error is not valid UTF-8" << shown;
  if (run.exit_code == 1) {
    EXPECT_FALSE(run.err.empty()) << "refused without a message" << shown;
  }
  // rfind from position 0 can match only at the start, so this rejects output that begins with the
  // catch-all message. Exit code 1 alone would let such a run through.
  EXPECT_EQ(run.err.rfind("Unexpected error:", 0), std::string::npos) << shown;

  const Expected expected = c.expected(path);
  if (expected.exit_code != Expected::kEither) EXPECT_EQ(run.exit_code, expected.exit_code) << shown;
  if (!expected.text.empty()) {
    // The stream follows the actual exit code, so with kEither an expected text would be looked
    // for in the right place.
    const std::string& output = run.exit_code == 0 ? run.out : run.err;
    EXPECT_NE(output.find(expected.text), std::string::npos) << "expected: " << expected.text << shown;
  }

  // Nothing written: the case files are as they were, and every place the
  // runner could write to by default stayed empty.
  EXPECT_EQ(listing(work_dir()), before) << "the run changed the test's files";
  for (const auto& entry : fs::recursive_directory_iterator(sandbox)) {
    // The folders directly below the sandbox come from child_environment. Anything deeper was
    // written by the run: "HOME" passes, "HOME/.cache" is reported.
    if (entry.path().parent_path() != sandbox) ADD_FAILURE() << "the runner wrote " << entry.path().string();
  }
}

// Building the list makes no files, as the cases hold only functions.
INSTANTIATE_TEST_SUITE_P(FileAnalyzers, HostileInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
