// "Open in Text Editor" finds a text editor that is not this program: the
// desktop's handlers of text/plain (ours skipped), then $VISUAL / $EDITOR.
#include "core/text_editor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

namespace corvalen {
namespace {

// The file name holds a space, so a case passes only if the file goes in as one argument after the
// line is split into words. %f and %F become the plain path and %U a file URL with its space
// unescaped; %i, %c and %k vanish. A line without a field code gets the file as its last word,
// while an open quote or a blank line gives nullopt.
TEST(TextEditor, ExecLinesTakeTheFileForTheirFieldCode) {
  const std::string file = "/tmp/a b.txt";
  const std::pair<std::string, std::optional<std::vector<std::string>>> cases[] = {
      {"kate -b %F", std::vector<std::string>{"kate", "-b", file}},
      {"gedit %U", std::vector<std::string>{"gedit", "file:///tmp/a b.txt"}},
      {"\"/opt/My Editor/ed\" --new %f", std::vector<std::string>{"/opt/My Editor/ed", "--new", file}},
      {"mousepad", std::vector<std::string>{"mousepad", file}},
      {"emacs %i %c %k --file=%f", std::vector<std::string>{"emacs", "--file=" + file}},
      {"ed \"say \\\"hi\\\"\" 100%% %f", std::vector<std::string>{"ed", "say \"hi\"", "100%", file}},
      {"xed \"unterminated", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& [exec, expected] : cases) EXPECT_EQ(exec_command(exec, file), expected) << exec;
}

class EditorEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "VISUAL",
                             "EDITOR", "XDG_CURRENT_DESKTOP"}) {
      // An empty optional means the variable was not set, which differs from set but empty;
      // TearDown needs that to put back the exact state.
      saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    // A clean session: nothing but this folder's data.
    qputenv("HOME", path("home"));
    qputenv("XDG_DATA_HOME", path("home/.local/share"));
    qputenv("XDG_DATA_DIRS", path("share"));
    qputenv("XDG_CONFIG_HOME", path("home/.config"));
    qputenv("XDG_CONFIG_DIRS", path("etc"));
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
    // QFile does not create missing parent folders, so write() would fail its assertion without
    // this one.
    QDir().mkpath(QString::fromUtf8(path("share/applications")));
  }
  void TearDown() override {
    // The environment belongs to the whole process, so later tests would otherwise inherit these
    // paths. GoogleTest calls this even after a fatal failure in SetUp; if that came before the
    // saving, the map is empty and nothing changes.
    for (const auto& [name, value] : saved_) {
      if (value) {
        qputenv(name.c_str(), *value);
      } else {
        qunsetenv(name.c_str());
      }
    }
  }
  QByteArray path(const char* relative) const { return dir_.filePath(QString::fromUtf8(relative)).toUtf8(); }
  void write(const char* relative, const std::string& text) const {
    QFile f(QString::fromUtf8(path(relative)));
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  void entry(const char* id, const std::string& exec) const {
    write(("share/applications/" + std::string(id)).c_str(),
          "[Desktop Entry]\nType=Application\nName=" + std::string(id) + "\nExec=" + exec + "\nMimeType=text/plain;\n");
  }

  QTemporaryDir dir_;
  std::map<std::string, std::optional<QByteArray>> saved_;
};

TEST_F(EditorEnvironment, SkipsThisProgramThenTakesTheNextHandlerOfText) {
  entry(kOwnDesktopEntry, "corvalen-tools %F");
  entry("corvalen-copy.desktop", "/usr/bin/corvalen-tools %F");  // this program under another entry
  entry("editor.desktop", "editor --new %f");
  // The cache lists the handlers in order, with two entries that run this program ahead of the
  // editor. The second has another id, so an id check alone would return it. VISUAL is set as
  // well, to show that a desktop handler comes first.
  write("share/applications/mimeinfo.cache",
        "[MIME Cache]\ntext/plain=" + std::string(kOwnDesktopEntry) + ";corvalen-copy.desktop;editor.desktop;\n");
  qputenv("VISUAL", "vi");
  EXPECT_EQ(find_text_editor("/data/a.hsx"), (std::vector<std::string>{"editor", "--new", "/data/a.hsx"}));
}

TEST_F(EditorEnvironment, ThenTheEditorVariablesThenNone) {
  entry(kOwnDesktopEntry, "corvalen-tools %F");
  write("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=" + std::string(kOwnDesktopEntry) + ";\n");
  // PATH is left as the machine has it, so the expected command starts with the terminal's two
  // words only where that program is installed.
  const bool terminal = !QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")).isEmpty();
  auto in_terminal = [terminal](std::vector<std::string> words) {
    if (terminal) words.insert(words.begin(), {"x-terminal-emulator", "-e"});
    return words;
  };
  // The double space must not yield an empty argument between the two words.
  qputenv("VISUAL", "myedit  -w");
  qputenv("EDITOR", "vi");
  EXPECT_EQ(find_text_editor("/data/a.hsx"), in_terminal({"myedit", "-w", "/data/a.hsx"}));
  qunsetenv("VISUAL");
  EXPECT_EQ(find_text_editor("/data/a.hsx"), in_terminal({"vi", "/data/a.hsx"}));
  qunsetenv("EDITOR");
  EXPECT_EQ(find_text_editor("/data/a.hsx"), std::nullopt);
}

}  // namespace
}  // namespace corvalen
