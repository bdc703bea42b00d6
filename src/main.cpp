// Corvalen Tools: the entry point. Takes no arguments of its own.
#include <QApplication>

#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  corvalen::configure_logging();
  corvalen::install_font_substitutions();
  const std::string base = corvalen::base_directory();
  corvalen::PluginRegistry registry;
  registry.discover(base + "/tools");
  corvalen::AppShell window(registry, base);
  window.show();
  return QApplication::exec();
}
