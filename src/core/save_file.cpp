/*
 * Writes a file through a callback that fills an open device, and turns a failure into a reason
 * text. Existing devices and FIFOs are opened directly; other targets go through QSaveFile, where
 * only commit replaces the old content. save_file is the callback version for a block of bytes
 * already in memory.
 */
#include "core/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace corvalen {
namespace {

std::string reason_of(const QFileDevice& file) {
  std::string reason = file.errorString().toStdString();
  return reason.empty() ? std::string("unknown error") : reason;
}

}  // namespace

bool save_file_with(const std::string& path, const std::function<bool(QIODevice&, std::string&)>& write,
                    std::string& error) {
  const QString name = QString::fromStdString(path);
  const QFileInfo info(name);
  // Directories are left to QSaveFile, whose open refuses them with a reason.
  if (info.exists() && !info.isFile() && !info.isDir()) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
      error = reason_of(file);
      return false;
    }
    std::string write_error;
    const bool written = write(file, write_error);
    // QFile buffers, so a full device may show its error only here; the flush must precede the
    // error check.
    const bool flushed = file.flush();
    if (!written || !flushed || file.error() != QFileDevice::NoError) {
      error = file.error() != QFileDevice::NoError ? reason_of(file)
                                                   : (write_error.empty() ? std::string("write failed") : write_error);
      return false;
    }
    return true;
  }
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) {
    error = reason_of(file);
    return false;
  }
  std::string write_error;
  if (!write(file, write_error) || file.error() != QFileDevice::NoError) {
    // The device's own error wins over the writer's message, and "write failed" stands in when
    // neither gives one.
    error = file.error() != QFileDevice::NoError ? reason_of(file)
                                                 : (write_error.empty() ? std::string("write failed") : write_error);
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    error = reason_of(file);
    return false;
  }
  return true;
}

bool save_file(const std::string& path, std::string_view bytes, std::string& error) {
  return save_file_with(
      path,
      [bytes](QIODevice& device, std::string& write_error) {
        // A short write is retried: the next call meets the error and names it.
        std::size_t done = 0;
        while (done < bytes.size()) {
          // Cleared so that a stale value from an earlier call is not reported as this write's
          // reason.
          errno = 0;
          const qint64 n = device.write(bytes.data() + done, static_cast<qint64>(bytes.size() - done));
          // Zero counts as failure too, or the loop would never end.
          if (n <= 0) {
            if (errno != 0) write_error = std::strerror(errno);
            return false;
          }
          done += static_cast<std::size_t>(n);
        }
        return true;
      },
      error);
}

}  // namespace corvalen
