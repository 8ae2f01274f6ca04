/*
 * Chooses a connection's symbol by early returns: four sources are settled before the preset table
 * is read, and whatever matches nothing gets a generic drive.
 */
#include "Records/ConnectionItem.h"

namespace vfsapp {

QString ConnectionItem::symbol() const {
  const QString garage = QStringLiteral("bundle:GarageMark");
  if (source == QLatin1String("local")) return QStringLiteral("laptopcomputer");
  if (source == QLatin1String("rclone")) return QStringLiteral("terminal");
  // An absent preset compares unequal to "garage", so it gets the cylinder.
  if (source == QLatin1String("vantrel"))
    return preset == QStringLiteral("garage") ? garage : QStringLiteral("cylinder.split.1x2");
  if (source == QLatin1String("dodezazav")) return garage;

  static const struct {
    const char* preset;
    const char* symbol;
  } byPreset[] = {
      {"garage", "bundle:GarageMark"},
      {"r2", "cloud"},
      {"sftp", "lock.shield"},
      {"ftp", "network"},
      {"webdav", "globe"},
      {"gcs", "cloud.fill"},
      {"b2", "flame"},
      {"azureblob", "square.stack.3d.up"},
      {"smb", "server.rack"},
  };
  // A preset without a row, such as "s3", falls through to the drive below.
  if (preset) {
    for (const auto& row : byPreset)
      if (*preset == QLatin1String(row.preset)) return QString::fromLatin1(row.symbol);
  }
  return QStringLiteral("externaldrive.connected.to.line.below");
}

}  // namespace vfsapp
