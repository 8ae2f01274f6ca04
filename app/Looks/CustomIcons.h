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

QString folder();
// The imported image of an "image:" look name; none for any other name, a file part with "/",
// or a file that is missing or unreadable. Read from disk on every call.
std::optional<QImage> image(const QString& lookName);

// The outcome of an import: the new look name, or the error to show.
struct Imported {
  std::optional<QString> lookName;
  QString error;
  bool ok() const { return lookName.has_value(); }
};
// Copies the image file at `path` into the folder (created when missing). Refuses more than
// kMaxBytes ("That image is over 2 MB.") and data that isn't an image ("That file isn't an image
// VantrelFS can show."); nothing is written before both checks pass.
Imported importFile(const QString& path);

}  // namespace vfsapp::CustomIcons
