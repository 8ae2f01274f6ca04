/*
 * Holds the fixed palette and the symbol list behind a sidebar look, finds a colour by its name
 * and sorts icon names into three forms by prefix.
 */
#include "Looks/SidebarLook.h"

namespace vfsapp::SidebarLook {

const QList<std::pair<QString, QColor>>& colors() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const QList<std::pair<QString, QColor>> palette = {
      {QStringLiteral("orange"), QColor(0xFF, 0x95, 0x00)},
      {QStringLiteral("red"), QColor(0xFF, 0x3B, 0x30)},
      {QStringLiteral("pink"), QColor(0xFF, 0x2D, 0x55)},
      {QStringLiteral("purple"), QColor(0xAF, 0x52, 0xDE)},
      {QStringLiteral("blue"), QColor(0x00, 0x7A, 0xFF)},
      {QStringLiteral("teal"), QColor(0x30, 0xB0, 0xC7)},
      {QStringLiteral("green"), QColor(0x34, 0xC7, 0x59)},
      {QStringLiteral("yellow"), QColor(0xFF, 0xCC, 0x00)},
      {QStringLiteral("gray"), QColor(0x8E, 0x8E, 0x93)},
  };
  return palette;
}

std::optional<QColor> color(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  // "orange" gives its colour; "Orange" and an empty text match no entry and leave the loop
  // without one.
  for (const auto& [n, c] : colors())
    if (n == *name) return c;
  return std::nullopt;
}

const QStringList& icons() {
  // LooksTest pins the count of 24 as well as the first and last entries, so a change here needs
  // one there.
  static const QStringList list = {
      QStringLiteral("externaldrive.connected.to.line.below"),
      QStringLiteral("cloud"),
      QStringLiteral("cloud.fill"),
      QStringLiteral("server.rack"),
      QStringLiteral("xserve"),
      QStringLiteral("macmini"),
      QStringLiteral("lock.shield"),
      QStringLiteral("network"),
      QStringLiteral("globe"),
      QStringLiteral("terminal"),
      QStringLiteral("shippingbox"),
      QStringLiteral("shippingbox.and.arrow.backward"),
      QStringLiteral("archivebox"),
      QStringLiteral("tray.full"),
      QStringLiteral("externaldrive"),
      QStringLiteral("internaldrive"),
      QStringLiteral("cylinder.split.1x2"),
      QStringLiteral("photo.on.rectangle"),
      QStringLiteral("film"),
      QStringLiteral("doc.on.doc"),
      QStringLiteral("building.2"),
      QStringLiteral("house"),
      QStringLiteral("briefcase"),
      QStringLiteral("hammer"),
  };
  return list;
}

NameKind kindOf(const QString& lookName) {
  // The prefix alone decides, case-sensitively: "image:NOPE.png" is Image even when no such file
  // exists, and "Image:x.png" is Symbol.
  if (lookName.startsWith(QLatin1String("bundle:"))) return NameKind::Bundle;
  if (lookName.startsWith(QLatin1String("image:"))) return NameKind::Image;
  return NameKind::Symbol;
}

}  // namespace vfsapp::SidebarLook
