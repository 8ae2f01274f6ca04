/*
 * Opens the path without waiting, checks type and size on the open descriptor, then reads in
 * chunks until the end or until the limit is passed. The data is set only after a complete read,
 * so a result never holds part of a file.
 */
#include "Helpers/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vfsapp {

RegularFile RegularFile::read(const QString& path, qint64 maxBytes) {
  RegularFile result;
  const QByteArray local = QFile::encodeName(path);
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
  const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) result.error = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  struct stat st {};
  // Asks about the descriptor, not the path, so the file checked is the one read even if the name
  // is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.error = QStringLiteral("%1 isn't a regular file.").arg(path);
    return result;
  }
  if (st.st_size > maxBytes) {
    ::close(fd);
    result.tooLarge = true;
    return result;
  }
  QByteArray data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    data.append(buffer, n);
    if (data.size() > maxBytes) {  // the file grew while it was read
      ::close(fd);
      result.tooLarge = true;
      return result;
    }
  }
  ::close(fd);
  // An empty file gives present but empty data, unlike a missing one, which gives none.
  result.data = std::move(data);
  return result;
}

}  // namespace vfsapp
