// The Buckets tab of the Buckets & Keys sheet: the buckets at the connection's root sorted by
// name, the selection, creating and deleting buckets and the pane's last failure.
//
// The first load is tied to the model (the pane going away cancels it). Creates and deletes run
// to their end even when the pane is gone; their reload and selection happen only while the
// model still exists. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Records/ConnectionItem.h"
#include "Records/Listing.h"
#include "Records/StorageAdmin.h"

namespace vfsapp {

class Engine;

class BucketsModel : public QObject {
  Q_OBJECT

 public:
  BucketsModel(Engine& engine, ConnectionItem connection, StorageAdmin admin,
               QObject* parent = nullptr);

  // Lists the root again. Loads may overlap: the reply that arrives last decides the rows.
  void load();

  const ConnectionItem& connection() const { return m_connection; }
  const StorageAdmin& admin() const { return m_admin; }
  const QList<Entry>& buckets() const { return m_buckets; }
  bool loading() const { return m_loads > 0; }
  const std::optional<QString>& error() const { return m_error; }
  // "<count> buckets".
  QString countText() const;
  // The "No buckets" message shows: not loading, no rows and no failure.
  bool showsEmpty() const { return !loading() && m_buckets.isEmpty() && !m_error; }

  const std::optional<QString>& selection() const { return m_selection; }
  void setSelection(const std::optional<QString>& path);
  // The listed row the selection names; none when it names no row.
  std::optional<Entry> selected() const;

  // ---- New Bucket ----
  // Empties the name and presets the region with the connection's.
  void beginCreate();
  const QString& newName() const { return m_newName; }
  const QString& newRegion() const { return m_newRegion; }
  void setNewName(const QString& name);
  void setNewRegion(const QString& region);
  // The Region field shows (AWS only).
  bool showsRegion() const;
  // The naming hint under the fields.
  QString namingHint() const;
  // The name isn't blank once spaces and tabs are trimmed.
  bool canCreate() const;
  // Sends "bucket.create" with the trimmed name and region; on success reloads and selects the
  // new bucket.
  void create();

  // Sends "bucket.delete"; on success reloads.
  void remove(const QString& bucket, bool force);

 Q_SIGNALS:
  void changed();

 private:
  void finishLoad(const std::function<void()>& then);
  void fail(const QString& text);

  Engine& m_engine;
  ConnectionItem m_connection;
  StorageAdmin m_admin;
  QList<Entry> m_buckets;
  int m_loads = 0;
  std::optional<QString> m_error;
  std::optional<QString> m_selection;
  QString m_newName;
  QString m_newRegion;
};

// The buckets of a root listing (its folders), sorted by name as the file manager sorts names,
// stably.
QList<Entry> bucketRows(const QList<Entry>& entries);

}  // namespace vfsapp
