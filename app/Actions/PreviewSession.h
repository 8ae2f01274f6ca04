// The preview of browser items (the space key, the item menu's "Quick Look"): which file the
// preview panel shows and which files it pages through. Items on this computer are shown where
// they are; remote files are first copied into the engine's preview cache with "fetch", one after
// the other, and the panel opens as soon as the first copy is ready. A file over 2 GiB is refused
// by the engine before anything is copied. Main thread only; one session per browser.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "Async/Latest.h"
#include "Client/CallHandle.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

class PreviewSession : public QObject {
  Q_OBJECT

 public:
  // The largest file a preview copies (2 GiB).
  static constexpr qint64 kMaxBytes = 2147483648LL;

  PreviewSession(Engine& engine, QString connection, QObject* parent = nullptr);

  // The file the panel shows; none while the panel is closed.
  const std::optional<QUrl>& current() const { return m_current; }
  // The files the panel pages through.
  const QList<QUrl>& items() const { return m_items; }
  // Remote copies are being fetched.
  bool fetching() const { return m_fetching; }

  // The space key: previews the selection, or closes a preview that is shown or being fetched.
  void toggle(const QList<Entry>& selected);
  // Previews these entries (the item menu's "Quick Look"); an empty list closes the panel.
  void show(const QList<Entry>& entries);
  // The browser's selection changed: an open panel follows it.
  void selectionChanged(const QList<Entry>& selected);
  // The user closed the panel (Escape, its close button): a fetch still running carries on and
  // opens the panel again when it ends.
  void panelClosed();
  // The panel paged to another of its items.
  void setCurrent(const QUrl& url);

 Q_SIGNALS:
  void currentChanged();
  void itemsChanged();
  void fetchingChanged();
  // A remote selection of folders only: the inspector shows them instead.
  void inspectorRequested();
  // "Quick Look: <name>: <error>", for the browser's error banner.
  void failed(const QString& message);

 private:
  void cancelFetch();
  void fetchNext(Latest::Ticket generation, QList<Entry> files, int index, QList<QUrl> urls);
  void setCurrentValue(std::optional<QUrl> url);
  void setItems(QList<QUrl> items);
  void setFetching(bool on);

  Engine& m_engine;
  QString m_connection;
  std::optional<QUrl> m_current;
  QList<QUrl> m_items;
  bool m_fetching = false;
  CallHandle m_call;
  Latest m_generation;  // moves with every new preview: a reply of an older one is dropped
};

}  // namespace vfsapp
