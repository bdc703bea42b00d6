/*
 * Checks the path helpers on real entries in temporary directories, which QTemporaryDir removes
 * when each test ends: the reason a path is not a usable file, file sizes, and writing and reading
 * back a file with an awkward name.
 */
#include "core/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "core/text.h"

namespace corvalen {
namespace {

TEST(Paths, SayWhyAPathIsNotAFile) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  const std::string file = base + "/f.txt";
  std::ofstream(fs_path(file)) << "x";
  const std::string fifo = base + "/pipe";
  // Opening a pipe for reading waits for a writer, and none comes here, so a check that opened the
  // path would hang.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_EQ(file_problem(file), std::nullopt);
  EXPECT_EQ(file_problem(base + "/missing"), "File not found:\n" + base + "/missing");
  EXPECT_EQ(file_problem(""), "File not found:\n");
  for (const std::string& odd : {base, fifo, std::string("/dev/null")}) {
    EXPECT_EQ(file_problem(odd), "Not a regular file:\n" + odd);
    EXPECT_FALSE(is_regular_file(odd));
  }
  EXPECT_EQ(file_size(file), 1u);
  EXPECT_EQ(file_size(base + "/missing"), std::nullopt);
}

TEST(Paths, OpenNamesWithSpacesAndNonAsciiLetters) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/survey d\u00f8gn \u6d4b.txt";
  {
    std::FILE* out = open_file(path, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("1 2 3\n", out);
    std::fclose(out);
  }
  EXPECT_TRUE(is_regular_file(path));
  // Six bytes with the newline, which the reader below leaves off the line. The size is right only
  // because fclose has flushed the buffer.
  EXPECT_EQ(file_size(path), 6u);
  EXPECT_EQ(base_name(path), "survey d\u00f8gn \u6d4b.txt");
  LineReader reader(path);
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "1 2 3");
}

}  // namespace
}  // namespace corvalen
