// Corvalen Tools: the entry point. `corvalen-tools [FILE]` opens FILE in the
// tool that reads it, as a file dropped on the window does.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: corvalen-tools [options] [FILE]\n"
    "A desktop toolbox for hydrographic surveyors: MBES planning calculators,\n"
    "survey-file analyzers, geodesy and GPS-time calculators.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Prints this help.\n"
    "  -v, --version  Prints the version.\n"
    "\n"
    "Arguments:\n"
    "  FILE           A file to open in the tool that reads it.\n";

}  // namespace

int main(int argc, char** argv) {
  // Help and version need no display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s  \u2014  %s\n", corvalen::AppShell::APP_TITLE, corvalen::AppShell::VERSION);
      return 0;
    }
  }
  QApplication app(argc, argv);
  // Ties the window to its menu entry (and icon) on the desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.corvalen.CorvalenTools"));

  // What is left once Qt has taken its own options (-platform, -style, ...).
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A file to open in the tool that reads it."),
                               QStringLiteral("[FILE]"));
  parser.process(app);

  corvalen::configure_logging();
  corvalen::install_font_substitutions();
  const std::string base = corvalen::base_directory();
  corvalen::PluginRegistry registry;
  registry.discover(base + "/tools");
  corvalen::AppShell window(registry, base);
  window.restore_state();
  window.show();
  // Several files: the first one opens.
  std::vector<std::string> files;
  for (const QString& f : parser.positionalArguments()) files.push_back(f.toStdString());
  const std::string file = corvalen::command_line_file(files);
  if (!file.empty()) window.open_file(file);
  return QApplication::exec();
}
