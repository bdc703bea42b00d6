// Corvalen Tools: the entry point. `corvalen-tools [FILE...]` opens the files
// in the tool that reads them, as files dropped on the window do.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: corvalen-tools [options] [FILE...]\n"
    "A desktop toolbox for hydrographic surveyors: MBES planning calculators,\n"
    "survey-file analyzers, geodesy and GPS-time calculators.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Prints this help.\n"
    "  -v, --version  Prints the version.\n"
    "\n"
    "Arguments:\n"
    "  FILE...        Files to open in the tool that reads them: several files of\n"
    "                 one kind open together in one run; the tool of the first\n"
    "                 file opens, and files of other kinds are left out.\n";

// Without a display Qt would abort with a message about platform plugins;
// a platform chosen on purpose (QT_QPA_PLATFORM, -platform) is left to Qt.
bool display_missing(int argc, char** argv) {
#if defined(__unix__) && !defined(__APPLE__)
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return false;
  }
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  (void)argc;
  (void)argv;
  return false;
#endif
}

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
  if (display_missing(argc, argv)) {
    std::fputs("Corvalen Tools needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
    return 1;
  }
  QApplication app(argc, argv);
  // Ties the window to its menu entry (and icon) on the desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.corvalen.CorvalenTools"));

  // What is left once Qt has taken its own options (-platform, -style, ...).
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Files to open in the tool that reads them."),
                               QStringLiteral("[FILE...]"));
  parser.process(app);

  corvalen::configure_logging();
  corvalen::install_font_substitutions();
  const std::string base = corvalen::base_directory();
  corvalen::PluginRegistry registry;
  registry.discover(base + "/tools");
  corvalen::AppShell window(registry, base);
  window.restore_state();
  window.show();
  std::vector<std::string> arguments;
  for (const QString& f : parser.positionalArguments()) arguments.push_back(f.toStdString());
  const std::vector<std::string> files = corvalen::command_line_files(arguments);
  if (!files.empty()) window.open_files(files);
  return QApplication::exec();
}
