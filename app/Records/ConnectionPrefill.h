// A new-connection form filled in from a link. A fresh id for every prefill, so that a second
// equal one is still seen as new.
#pragma once

#include <QMap>
#include <QString>
#include <QUuid>

namespace vfsapp {

struct ConnectionPrefill {
  QUuid id;
  QString preset;  // "s3", "r2" or "garage"
  QString name;
  QMap<QString, QString> values;  // at most "endpoint", "region" and "provider"
  QString root;                   // the link's bucket and path joined; may be empty

  bool operator==(const ConnectionPrefill& o) const { return id == o.id; }
};

}  // namespace vfsapp
