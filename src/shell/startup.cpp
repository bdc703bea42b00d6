#include "shell/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#if !defined(_WIN32)
#include <unistd.h>
#endif
#include <QFileInfo>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>

#include "core/log.h"

namespace corvalen {

void configure_logging() {
  set_log_threshold(LogLevel::Info);
  set_log_sink({});
}

void install_font_substitutions() {
  // Close equivalents from Debian's font packages; the colour emoji font
  // supplies the house symbol of the sidebar title.
  QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                             {QStringLiteral("Open Sans"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                              QStringLiteral("Noto Color Emoji")});
  // One monospace font that has the box-drawing characters, "°", "²" and the
  // dashes: a glyph taken from a fallback font would break report columns.
  QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("DejaVu Sans Mono")});
}

void prepare_headless_environment() {
  // An offscreen platform with options of its own (a screen of a given
  // size) stays as it is.
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen"))) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The offscreen platform says so when asked to raise or activate a window;
  // that is not news without a display.
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support"))) return;
        previous(type, context, message);
      });
  // Runs without a display never read or write the user's settings.
  static QTemporaryDir settings_dir(QDir::tempPath() + QStringLiteral("/corvalen-settings-XXXXXX"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
#if !defined(_WIN32)
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const QString dir = QDir::tempPath() + QStringLiteral("/corvalen-runtime-") + QString::number(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
  }
#endif
}

std::string base_directory() {
  return QDir(QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath()).absolutePath().toStdString();
}

std::vector<std::string> command_line_files(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const auto& a : arguments) {
    if (!a.empty()) files.push_back(QDir::current().absoluteFilePath(QString::fromStdString(a)).toStdString());
  }
  return files;
}

}  // namespace corvalen
