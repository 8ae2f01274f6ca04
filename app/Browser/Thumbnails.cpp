#include "Browser/Thumbnails.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <charconv>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Async/OffThread.h"
#include "Client/Api/Browse.h"

namespace vfsapp {

struct Thumbnails::Request {
  enum class Stage { Queued, Waiting, Fetching, Drawing };
  QString key;
  Entry entry;
  QString connection;
  int pixels = 0;
  QPointer<QObject> context;
  std::function<void(QImage)> done;
  Stage stage = Stage::Queued;
  CallHandle fetch;
  std::shared_ptr<std::atomic_bool> dropped = std::make_shared<std::atomic_bool>(false);
  QMetaObject::Connection contextGone;
};

Thumbnails::Thumbnails(Engine& engine, ThumbnailChain chain, QObject* parent)
    : QObject(parent), m_engine(engine), m_chain(std::move(chain)) {
  // Drawing shares no threads with the rest of the application: a folder of large pictures
  // never holds up a preview or a listing's decoding.
  m_pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
  const auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  m_ratio = gui && QGuiApplication::primaryScreen()
                ? QGuiApplication::primaryScreen()->devicePixelRatio()
                : 2.0;
#ifdef __GLIBC__
  // Decoded pictures are large blocks, made on the pool's threads and freed in another order (the
  // least recently used first). The allocator raises its bound for blocks mapped on their own to
  // the largest such block freed, after which pictures land inside its heaps, and the holes they
  // leave there are kept, not given back: with the bound fixed, each picture is a mapping of its
  // own, given back to the system as the picture goes (the gallery through 600 pictures kept
  // some 70 MiB more without it).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

Thumbnails::~Thumbnails() {
  // Drawings still running see their requests dropped and kill their children: this waits a
  // moment, never for a decode.
  for (const auto& request : std::as_const(m_requests)) request->dropped->store(true);
  m_pool.clear();
  m_pool.waitForDone();
}

QString Thumbnails::modifiedText(const Entry& entry) {
  const double seconds = entry.modTime ? entry.modTime->toSecondsSinceEpoch() : 0.0;
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
  QString text = QString::fromLatin1(buffer, result.ptr - buffer);
  if (!text.contains(QLatin1Char('.'))) text += QLatin1String(".0");
  return text;
}

QString Thumbnails::key(const QString& connection, const Entry& entry, double points) {
  const auto whole = qint64(std::trunc(points));
  return connection + QLatin1Char('|') + entry.path + QLatin1Char('|') +
         QString::number(entry.size) + QLatin1Char('|') + modifiedText(entry) + QLatin1Char('|') +
         QString::number(whole);
}

bool Thumbnails::previewable(const Entry& entry, const QString& connection) {
  if (entry.isDir) return false;
  const ThumbnailKind kind = ThumbnailChain::kindOf(entry.name);
  if (kind == ThumbnailKind::None) return false;
  if (connection == QLatin1String("local")) return true;
  if (entry.size > kRemoteLimit) return false;
  return kind == ThumbnailKind::Image || kind == ThumbnailKind::Pdf || kind == ThumbnailKind::Movie;
}

QImage Thumbnails::cached(const QString& key) {
  auto it = m_images.find(key);
  if (it == m_images.end()) return {};
  m_uses.splice(m_uses.end(), m_uses, it->use);
  return it->image;
}

quint64 Thumbnails::thumbnail(const Entry& entry, const QString& connection, double points,
                              QObject* context, std::function<void(QImage)> done) {
  const quint64 id = ++m_next;
  auto request = std::make_shared<Request>();
  request->key = key(connection, entry, points);
  request->entry = entry;
  request->connection = connection;
  request->pixels = std::max(1, int(std::ceil(std::trunc(points) * m_ratio)));
  request->context = context;
  request->done = std::move(done);
  if (context)
    request->contextGone = connect(context, &QObject::destroyed, this, [this, id] { cancel(id); });
  m_requests.insert(id, request);

  const QImage known = cached(request->key);
  if (!known.isNull() || !previewable(entry, connection) || m_failed.contains(request->key)) {
    // Answers come through the event loop, never inside this call.
    QTimer::singleShot(0, this, [this, id, known] { finish(id, known); });
    return id;
  }
  if (connection == QLatin1String("local"))
    draw(id, entry.path);
  else
    acquire(id);
  return id;
}

void Thumbnails::cancel(quint64 id) {
  const auto request = m_requests.take(id);
  if (!request) return;
  QObject::disconnect(request->contextGone);
  request->dropped->store(true);
  switch (request->stage) {
    case Request::Stage::Waiting:
      m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), id), m_waiting.end());
      break;
    case Request::Stage::Fetching:
      // Its continuation sees the cancellation and gives the slot back.
      request->fetch.cancel();
      break;
    case Request::Stage::Queued:
    case Request::Stage::Drawing:
      break;
  }
}

void Thumbnails::finish(quint64 id, const QImage& picture) {
  const auto request = m_requests.take(id);
  if (!request) return;
  QObject::disconnect(request->contextGone);
  if (request->context && request->done) request->done(picture);
}

void Thumbnails::acquire(quint64 id) {
  const auto request = m_requests.value(id);
  if (m_running < kMaxFetches) {
    ++m_running;
    startFetch(id);
    return;
  }
  request->stage = Request::Stage::Waiting;
  m_waiting.push_back(id);
}

void Thumbnails::release() {
  while (!m_waiting.empty()) {
    const quint64 next = m_waiting.front();
    m_waiting.pop_front();
    if (m_requests.contains(next)) {
      startFetch(next);  // the slot passes straight on
      return;
    }
  }
  --m_running;
}

void Thumbnails::startFetch(quint64 id) {
  const auto request = m_requests.value(id);
  request->stage = Request::Stage::Fetching;
  const QString key = request->key;
  request->fetch =
      api::browse::fetchCopy(m_engine, Location{request->connection, request->entry.path}, this,
                             [this, id, key](Reply<std::optional<api::browse::Fetched>> reply) {
                               release();
                               // Cancelled by its caller (scrolled away): no mark, a later request
                               // tries again.
                               if (reply.cancelled() && !m_requests.contains(id)) return;
                               if (!reply.ok() || !reply.value()) {
                                 m_failed.insert(key);
                                 finish(id, {});
                                 return;
                               }
                               draw(id, reply.value()->path);
                             });
}

void Thumbnails::draw(quint64 id, const QString& file) {
  const auto request = m_requests.value(id);
  if (!request) return;
  request->stage = Request::Stage::Drawing;
  const auto dropped = request->dropped;
  const auto chain = m_chain;
  const QString name = request->entry.name;
  const QString key = request->key;
  const int pixels = request->pixels;
  offThread::run(
      this,
      [dropped, chain, file, name, pixels]() -> std::optional<QImage> {
        if (dropped->load()) return std::nullopt;  // cancelled while queued: never drawn
        // A cancelled request, or the service going, ends its drawing at once.
        ThumbnailChain::stopWhen(dropped.get());
        QImage picture = chain.draw(file, name, pixels);
        ThumbnailChain::stopWhen(nullptr);
        if (dropped->load()) return std::nullopt;
        return picture;
      },
      [this, key, id](std::optional<QImage> picture) {
        if (!picture) return;
        if (picture->isNull())
          m_failed.insert(key);
        else
          store(key, *picture);
        finish(id, *picture);
      },
      &m_pool);
}

void Thumbnails::store(const QString& key, const QImage& picture) {
  ++m_drawn;
  auto it = m_images.find(key);
  if (it != m_images.end()) {
    m_bytes -= it->image.sizeInBytes();
    m_uses.erase(it->use);
    m_images.erase(it);
  }
  m_uses.push_back(key);
  m_images.insert(key, Picture{picture, std::prev(m_uses.end())});
  m_bytes += picture.sizeInBytes();
  // The least recently used go first; the picture just made always stays.
  while ((m_images.size() > kMaxPictures || m_bytes > kMaxBytes) && m_uses.size() > 1) {
    const QString oldest = m_uses.front();
    m_uses.pop_front();
    m_bytes -= m_images.value(oldest).image.sizeInBytes();
    m_images.remove(oldest);
  }
}

}  // namespace vfsapp
