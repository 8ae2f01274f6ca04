// The application's one source of small pictures of listed files. A file on this computer is
// drawn straight from the disk; a remote file is first copied into the engine's preview cache
// ("fetch", at most 4 at once, files up to 25 MiB) and the copy is drawn. Drawing runs on a pool
// of its own (ThumbnailChain), never on the main thread.
//
// Pictures are kept in memory under the key "<connection>|<path>|<size>|<modified>|<points>":
// at most 600 of them and at most 256 MiB of decoded pixels, the least recently used dropped
// first. A key whose fetch or drawing failed is not tried again during the run; a request that
// its caller cancels (the cell scrolled away) is not a failure: it drops its place in the queue,
// its fetch or its queued drawing, and a later request tries again.
//
// Main thread only; answers come through the event loop (app/ASYNC.md), never inside the call.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "Browser/ThumbnailChain.h"
#include "Client/CallHandle.h"
#include "Records/Listing.h"

namespace vfsapp {

class Engine;

class Thumbnails : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kRemoteLimit = 26'214'400;
  static constexpr int kMaxFetches = 4;
  static constexpr qsizetype kMaxPictures = 600;
  static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

  explicit Thumbnails(Engine& engine, ThumbnailChain chain = ThumbnailChain::standard(),
                      QObject* parent = nullptr);
  ~Thumbnails() override;

  // The key of an entry's picture at a size in points.
  static QString key(const QString& connection, const Entry& entry, double points);
  // The modification time as the key writes it: shortest round-trip decimal with at least one
  // digit after the point; "0.0" without one.
  static QString modifiedText(const Entry& entry);
  // Whether an entry gets a picture at all (folders, unknown types and large or non-picture
  // remote files don't).
  static bool previewable(const Entry& entry, const QString& connection);

  // The picture kept under a key (marked as just used), or a null image.
  QImage cached(const QString& key);

  // Asks for the picture of `entry` at `points` (scaled by the screen's pixel ratio). `done` gets
  // the picture, or a null image when there is none; it never runs when the request is cancelled
  // or `context` is gone. Returns the request's id for cancel().
  quint64 thumbnail(const Entry& entry, const QString& connection, double points, QObject* context,
                    std::function<void(QImage)> done);
  // Drops a request: out of the queue, its fetch cancelled or its drawing skipped. Not a failure.
  void cancel(quint64 request);

  // Pixels per point of drawn pictures (the screen's ratio; 2 without a screen).
  void setPixelRatio(qreal ratio) { m_ratio = ratio; }
  qreal pixelRatio() const { return m_ratio; }

  // For tests and the bench.
  qsizetype cachedCount() const { return m_images.size(); }
  qint64 cachedBytes() const { return m_bytes; }
  int running() const { return m_running; }
  qsizetype waiting() const { return qsizetype(m_waiting.size()); }
  bool hasFailed(const QString& key) const { return m_failed.contains(key); }
  qint64 drawn() const { return m_drawn; }

 private:
  struct Request;
  void finish(quint64 id, const QImage& picture);
  void draw(quint64 id, const QString& file);
  void startFetch(quint64 id);
  void acquire(quint64 id);
  void release();
  void store(const QString& key, const QImage& picture);

  Engine& m_engine;
  ThumbnailChain m_chain;
  QThreadPool m_pool;
  qreal m_ratio;

  struct Picture {
    QImage image;
    std::list<QString>::iterator use;
  };
  QHash<QString, Picture> m_images;
  std::list<QString> m_uses;  // least recently used first
  qint64 m_bytes = 0;
  QSet<QString> m_failed;
  int m_running = 0;
  std::deque<quint64> m_waiting;
  QHash<quint64, std::shared_ptr<Request>> m_requests;
  quint64 m_next = 0;
  qint64 m_drawn = 0;
};

}  // namespace vfsapp
