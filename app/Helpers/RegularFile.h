// Reading a file that something outside the application put in place (a desktop entry, an image
// the user chose): only a regular file is read, and opening it never waits. A FIFO or a device
// under that name would otherwise hold the reading thread until another program writes to it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vfsapp {

struct RegularFile {
  std::optional<QByteArray> data;  // none: not read (see error)
  QString error;                   // why not; empty when the file is simply missing
  bool tooLarge = false;           // a regular file of more than maxBytes

  // Reads the whole file at `path` when it is a regular file of at most `maxBytes` bytes (links
  // are followed). Opening never blocks; anything else than a regular file isn't read.
  static RegularFile read(const QString& path, qint64 maxBytes);
};

}  // namespace vfsapp
