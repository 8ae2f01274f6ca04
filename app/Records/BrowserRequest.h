// Asks the browser of one connection to show a folder or open an administration sheet; the
// browser of that connection takes it and clears it.
#pragma once

#include <QString>
#include <optional>

namespace vfsapp {

struct BrowserRequest {
  enum class Window { Garage, Storage };

  QString connection;
  std::optional<QString> path;   // without leading or trailing slashes; none: where it is
  std::optional<Window> window;  // links never set it

  bool operator==(const BrowserRequest&) const = default;

  static QString windowText(Window w) {
    return w == Window::Garage ? QStringLiteral("garage") : QStringLiteral("storage");
  }
};

}  // namespace vfsapp
