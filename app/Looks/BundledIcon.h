// Images shipped with the application (Qt resources under ":/vantrelfs/looks/<name>.svg"), named
// by look names of the form "bundle:<name>". Each loads once and is kept for the whole run.
// Main thread only.
#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace vfsapp::BundledIcon {

// The image of a "bundle:" look name; none for any other name or a resource that doesn't load
// (which is tried again next time).
std::optional<QImage> image(const QString& lookName);
// A copy of that image resized to `height` pixels, its aspect ratio kept; none as above. Where a
// plain picture is needed (menus, pickers): fall back to the symbol of the same name on none.
std::optional<QImage> image(const QString& lookName, int height);

}  // namespace vfsapp::BundledIcon
