// Remote items cut or copied in a browser, for pasting elsewhere.
#pragma once

#include <QString>
#include <QStringList>

namespace vfsapp {

struct Clipboard {
  QString connection;  // the connection that holds the items
  QStringList paths;
  bool move = false;  // cut (true) or copied

  bool operator==(const Clipboard&) const = default;
};

}  // namespace vfsapp
