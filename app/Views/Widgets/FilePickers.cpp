/*
 * Runs a modal QFileDialog per call and hands back the chosen URLs, with cancelling reported as an
 * empty result rather than an error.
 */
#include "Views/Widgets/FilePickers.h"

#include <QDir>
#include <QFileDialog>

namespace vfsapp::FilePickers {

QList<QUrl> pickFiles(const QString& title, QWidget* parent) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedUrls();
}

std::optional<QUrl> pickFolder(const QString& title, QWidget* parent) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // An accepted dialog can still hold no URL, and first() on an empty list is undefined, so both
  // cases end as none.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
  return dialog.selectedUrls().first();
}

std::optional<QUrl> pickFile(const QString& title, const std::optional<QString>& directory,
                             QWidget* parent) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // setFilter() replaces the whole filter, so Hidden is added to the flags already set.
  dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (directory) dialog.setDirectory(expandHome(*directory));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
  return dialog.selectedUrls().first();
}

QString expandHome(const QString& path) {
  if (path == QLatin1String("~")) return QDir::homePath();
  // mid(1) drops only the tilde: "~/keys" becomes the home path plus "/keys", while "~ann/keys"
  // comes back unchanged.
  if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
  return path;
}

}  // namespace vfsapp::FilePickers
