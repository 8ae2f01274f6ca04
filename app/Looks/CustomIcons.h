// Images the user imported for sidebar looks: copied into the Sidebar Icons folder
// ($XDG_DATA_HOME/io.vantrel.VantrelFS/Sidebar Icons) under a random UUID name and named by
// look names "image:<file>". The application never deletes them.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace vfsapp::CustomIcons {

// The largest file accepted, in bytes.
constexpr qint64 kMaxBytes = 2097152;
// The largest picture accepted, in pixels on each side (a small compressed file can hold a huge
// picture). SVGs are drawn at the size they are shown and have no such limit.
constexpr int kMaxSide = 1024;

QString folder();
// The imported image of an "image:" look name, decoded once and kept: fitted into a square of
// `side` pixels when `side` is positive, else at its own size. None for any other name, a file
// part with "/", a file that is missing, unreadable or not a regular file, and data that
// wouldn't be accepted by importFile today (kept files are checked again when first read).
std::optional<QImage> image(const QString& lookName, int side = 0);

// Why `data` can't be a look image, or an empty text when it can: more than kMaxBytes, not an
// image, a picture over kMaxSide on a side, or an SVG that refers to anything outside itself
// (another file, a web address, an external entity) or is compressed.
QString refusal(const QByteArray& data);

// The outcome of an import: the new look name, or the error to show.
struct Imported {
  std::optional<QString> lookName;
  QString error;
  bool ok() const { return lookName.has_value(); }
};
// Copies the image file at `path` into the folder (created when missing). Refuses more than
// kMaxBytes ("That image is over 2 MB.") and whatever else refusal() refuses; nothing is written
// before the checks pass. Only a regular file is read, without waiting on a FIFO.
Imported importFile(const QString& path);

}  // namespace vfsapp::CustomIcons
