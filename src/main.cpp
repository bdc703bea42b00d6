// Corvalen Tools: the entry point. `corvalen-tools [FILE]` opens FILE in the
// tool that reads it, as a file dropped on the window does.
#include <QApplication>
#include <QCommandLineParser>

#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Corvalen Tools"));
  QApplication::setOrganizationName(QStringLiteral("Corvalen"));
  QApplication::setApplicationVersion(QStringLiteral("0.23"));
  // Ties the window to its menu entry (and icon) on the desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("com.corvalen.CorvalenTools"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("A desktop toolbox for hydrographic surveyors: MBES planning calculators, survey-file "
                     "analyzers, geodesy and GPS-time calculators."));
  parser.addHelpOption();
  parser.addVersionOption();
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
