#include "Looks/CustomIcons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QUuid>

#include "Looks/SidebarLook.h"
#include "Platform/AppIdentity.h"

namespace vfsapp::CustomIcons {

QString folder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(data).filePath(AppIdentity::appId() + QStringLiteral("/Sidebar Icons"));
}

std::optional<QImage> image(const QString& lookName) {
  if (SidebarLook::kindOf(lookName) != SidebarLook::NameKind::Image) return std::nullopt;
  const QString file = lookName.mid(6);
  if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String("..") ||
      file == QLatin1String("."))
    return std::nullopt;
  QImage loaded(QDir(folder()).filePath(file));
  if (loaded.isNull()) return std::nullopt;
  return loaded;
}

Imported importFile(const QString& path) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {std::nullopt, in.errorString()};
  // Never read more than one byte past the limit: that is enough to refuse the file.
  const QByteArray data = in.read(kMaxBytes + 1);
  if (in.error() != QFileDevice::NoError) return {std::nullopt, in.errorString()};
  if (data.size() > kMaxBytes) return {std::nullopt, QStringLiteral("That image is over 2 MB.")};
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (reader.read().isNull())
    return {std::nullopt, QStringLiteral("That file isn't an image VantrelFS can show.")};

  const QString target = folder();
  if (!QDir().mkpath(target))
    return {std::nullopt, QStringLiteral("The folder “%1” couldn't be created.").arg(target)};
  QString extension = QFileInfo(path).suffix().toLower();
  if (extension.isEmpty()) extension = QStringLiteral("png");
  const QString name =
      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('.') + extension;
  QFile out(QDir(target).filePath(name));
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    return {std::nullopt, out.errorString()};
  if (out.write(data) != data.size() || !out.flush()) {
    const QString error = out.errorString();
    out.close();
    out.remove();  // never leave half an image behind
    return {std::nullopt, error};
  }
  return {QStringLiteral("image:") + name, {}};
}

}  // namespace vfsapp::CustomIcons
