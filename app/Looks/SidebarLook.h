// What the texts of a sidebar look mean: the colour palette that `color` names, the symbols the
// icon pickers offer, and the three forms of an icon's look name.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vfsapp::SidebarLook {

// The palette in the pickers' order: ("orange", …), ("red", …), … ("gray", …). Fixed sRGB values.
const QList<std::pair<QString, QColor>>& colors();
// The colour of the first palette entry named exactly `name` (case-sensitive); none for an absent
// text or a name outside the palette.
std::optional<QColor> color(const std::optional<QString>& name);
// The 24 symbols the icon pickers offer, in order.
const QStringList& icons();

// How a look name is read, by its prefix: "bundle:<resource>", "image:<file>", else a symbol.
enum class NameKind { Bundle, Image, Symbol };
NameKind kindOf(const QString& lookName);

}  // namespace vfsapp::SidebarLook
