// The info panel of the browser: what it shows of the one selected item (its details, hashes
// and metadata; on an S3-type connection the object's headers and user metadata, editable), or
// of the connection when no single item is selected (its type and usage). Loads with "stat",
// then "object.meta" (S3 files), or "about"; a new selection cancels the running load, so an
// answer for an item no longer selected never shows, nor does its error. The metadata editor's
// working copy and its save live here too. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "Async/Latest.h"
#include "Client/CallHandle.h"
#include "Records/BucketSettings.h"
#include "Records/ConnectionItem.h"
#include "Records/Listing.h"
#include "Records/Location.h"

namespace vfsapp {

class Engine;

class InfoModel : public QObject {
  Q_OBJECT

 public:
  struct Row {
    QString label;
    QString value;
    bool selectable = false;
    bool monospaced = false;
    int maxLines = 0;  // 0: no limit
    bool operator==(const Row&) const = default;
  };
  struct Section {
    QString title;  // empty: no title
    QList<Row> rows;
    QString note;  // a secondary text in place of rows
    bool operator==(const Section&) const = default;
  };
  // The five headers the editor changes, in the order shown.
  enum class Header {
    ContentType,
    CacheControl,
    ContentDisposition,
    ContentEncoding,
    ContentLanguage
  };
  static QList<Header> headers();
  static QString headerLabel(Header header);

  InfoModel(Engine& engine, ConnectionItem connection, QObject* parent = nullptr);

  // The browser's inputs: the selected entry when exactly one is selected, and the capabilities
  // of its listing. A change of the entry's path (or of its presence) starts a new load.
  void setSelection(const std::optional<Entry>& entry, const std::optional<Features>& features);
  // The panel is put on screen again: its own state starts afresh (a save under way still ends
  // as usual) and the next setSelection loads.
  void restart();
  // Runs the load again for the current selection.
  void load();

  const ConnectionItem& connection() const { return m_connection; }
  const std::optional<Entry>& entry() const { return m_entry; }
  const std::optional<Info>& info() const { return m_info; }
  const std::optional<ObjectMeta>& meta() const { return m_meta; }
  const std::optional<ObjectMeta>& edited() const { return m_edited; }
  const std::optional<Usage>& usage() const { return m_usage; }
  const std::optional<QString>& error() const { return m_error; }
  bool saving() const { return m_saving; }
  bool loading() const { return m_load.isWaiting(); }

  // What the panel shows above the editor, in order: for an entry the "Details", "Hashes" and
  // (unless the editor shows) "Metadata" sections; without one the connection's section.
  QList<Section> sections() const;
  // The header and metadata editor shows (an S3-type connection, a file, metadata loaded).
  bool editorShown() const;
  // The editor's "Object" section (only when the loaded metadata has an ETag).
  std::optional<Section> objectSection() const;

  // ---- the editor ----
  // The working copy when there is one, else the loaded metadata.
  ObjectMeta current() const;
  QString header(Header header) const;
  void setHeader(Header header, const QString& value);
  // The metadata keys of the current value, in plain text order.
  QStringList metadataKeys() const;
  void setMetadataValue(const QString& key, const QString& value);
  void removeMetadataKey(const QString& key);
  const QString& newKey() const { return m_newKey; }
  const QString& newValue() const { return m_newValue; }
  void setNewKey(const QString& key);
  void setNewValue(const QString& value);
  // The add button: a key that isn't blank once spaces and tabs are trimmed.
  bool canAdd() const;
  // Stores the new value under the new key lower-cased (not trimmed) and empties both fields.
  void add();
  bool canRevert() const { return m_edited && !m_saving; }
  bool canSave() const { return m_edited && !(m_meta && *m_edited == *m_meta) && !m_saving; }
  void revert();
  // Writes the working copy with "object.setMeta". The answer replaces what is shown only while
  // the same item is still shown by the same load; a save that finishes after the panel moved
  // on is dropped (its error too), and never lands on another item.
  void save();

 Q_SIGNALS:
  void changed();

 private:
  void setEdited(ObjectMeta value);
  bool wantsObjectMeta() const;

  Engine& m_engine;
  ConnectionItem m_connection;
  std::optional<Entry> m_entry;
  std::optional<Features> m_features;
  bool m_selected = false;  // a selection was given at least once
  std::optional<Info> m_info;
  std::optional<ObjectMeta> m_meta;
  std::optional<ObjectMeta> m_edited;
  QString m_newKey;
  QString m_newValue;
  std::optional<QString> m_error;
  bool m_saving = false;
  std::optional<Usage> m_usage;
  CallHandle m_load;
  Latest m_loads;  // a save's answer belongs to the load it was made in
};

}  // namespace vfsapp
