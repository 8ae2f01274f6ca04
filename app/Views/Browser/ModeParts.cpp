#include "Views/Browser/ModeParts.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "Actions/ItemTransfer.h"
#include "App/AppState.h"
#include "Browser/BrowserState.h"
#include "Browser/Thumbnails.h"
#include "Views/Widgets/Icons.h"

namespace vfsapp {

namespace {

// The thumbnail fitted into `frame` with rounded corners (the smaller of points ÷ 12 and 6) and a
// faint shadow.
void drawThumbnail(QPainter& painter, const QRectF& frame, const QImage& picture, double points,
                   qreal scale) {
  QSizeF size = picture.size();
  size.scale(frame.size(), Qt::KeepAspectRatio);
  const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
  const qreal radius = std::min(points / 12.0, 6.0) * scale;
  QPainterPath clip;
  clip.addRoundedRect(target, radius, radius);
  painter.fillPath(clip.translated(0, 1), QColor(0, 0, 0, 38));  // the shadow
  painter.setClipPath(clip);
  painter.drawImage(target, picture);
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(Thumbnails& thumbnails, QString connection, QObject* parent)
    : QObject(parent),
      m_thumbnails(thumbnails),
      m_connection(std::move(connection)),
      m_arrivals(new QTimer(this)) {
  m_cards.setMaxCost(8 * 1024);
  m_arrivals->setSingleShot(true);
  m_arrivals->setInterval(30);
  connect(m_arrivals, &QTimer::timeout, this, &ThumbnailLoader::arrived);
}

QPixmap ThumbnailLoader::card(const Entry& entry, double points, const QSizeF& frame, qreal ratio) {
  const QImage made = picture(entry, points);
  if (made.isNull()) return {};
  const QString key = Thumbnails::key(m_connection, entry, points) + QLatin1Char('|') +
                      QString::number(frame.width()) + QLatin1Char('x') +
                      QString::number(frame.height()) + QLatin1Char('@') + QString::number(ratio);
  if (const QPixmap* known = m_cards.object(key)) return *known;
  QPixmap card((frame * ratio).toSize());
  card.setDevicePixelRatio(ratio);
  card.fill(Qt::transparent);
  {
    QPainter painter(&card);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    drawThumbnail(painter, QRectF(QPointF(0, 0), frame), made, points, 1.0);
  }
  m_cards.insert(key, new QPixmap(card),
                 std::max<qsizetype>(1, card.width() * card.height() / 256));
  return card;
}

QImage ThumbnailLoader::picture(const Entry& entry, double points) {
  const QString key = Thumbnails::key(m_connection, entry, points);
  QImage known = m_thumbnails.cached(key);
  if (!known.isNull() || m_pending.contains(key) || m_none.contains(key)) return known;
  if (!Thumbnails::previewable(entry, m_connection) || m_thumbnails.hasFailed(key)) return {};
  const quint64 id =
      m_thumbnails.thumbnail(entry, m_connection, points, this, [this, key](const QImage& picture) {
        m_pending.remove(key);
        if (picture.isNull()) m_none.insert(key);
        if (!m_arrivals->isActive()) m_arrivals->start();
      });
  m_pending.insert(key, Pending{id, entry.path});
  return {};
}

void ThumbnailLoader::keepOnly(const QSet<QString>& shown) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (shown.contains(it->path)) {
      ++it;
      continue;
    }
    m_thumbnails.cancel(it->id);
    it = m_pending.erase(it);
  }
}

void ThumbnailLoader::clear() {
  for (const Pending& p : std::as_const(m_pending)) m_thumbnails.cancel(p.id);
  m_pending.clear();
}

namespace ModeParts {

void drawPicture(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& picture,
                 double points, qreal scale) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (entry.name.startsWith(QLatin1Char('.'))) painter.setOpacity(painter.opacity() * 0.45);
  if (!picture.isNull()) {
    drawThumbnail(painter, frame, picture, points, scale);
  } else {
    QRectF box = frame;
    if (points > 128) {
      const qreal inset = std::min(frame.width(), frame.height()) * 0.2;
      box = frame.adjusted(inset, inset, -inset, -inset);
    }
    const qreal edge = std::min(box.width(), box.height());
    const QRectF square(box.center() - QPointF(edge / 2, edge / 2), QSizeF(edge, edge));
    const int px = std::max(1, int(std::ceil(edge * painter.device()->devicePixelRatioF())));
    painter.drawPixmap(square.toRect(), Icons::icon(entry).pixmap(px, px));
  }
  painter.restore();
}

void drawCard(QPainter& painter, const QRectF& frame, const Entry& entry, ThumbnailLoader& loader,
              double points) {
  const QPixmap card =
      loader.card(entry, points, frame.size(), painter.device()->devicePixelRatioF());
  if (card.isNull()) {
    drawPicture(painter, frame, entry, QImage(), points);
    return;
  }
  const qreal opacity = painter.opacity();
  if (entry.name.startsWith(QLatin1Char('.'))) painter.setOpacity(opacity * 0.45);
  painter.drawPixmap(frame.topLeft(), card);
  painter.setOpacity(opacity);
}

QList<Entry> menuEntries(const BrowserState& state, const Entry& clicked) {
  if (!state.selection().contains(clicked.path)) return {clicked};
  QList<Entry> entries;
  for (const Entry& e : state.entries())
    if (state.selection().contains(e.path)) entries << e;
  return entries;
}

void startDrag(BrowserState& state, const Entry& dragged) {
  const QList<Entry> selected = state.selectedEntries();
  const QString refusal = dragRefusal(dragged, state.selection(), selected);
  if (!refusal.isEmpty()) {
    state.setError(refusal);
    return;
  }
  const QString payload = dragPayload(state.connectionId(), dragged, state.selection(), selected);
  if (payload.isEmpty()) return;  // buckets never travel
  // The drag belongs to the browser's state, which outlives every presentation: a folder
  // springing open may rebuild the view under the drag (the columns replace the column it
  // started in) without ending it.
  auto* drag = new QDrag(&state);
  drag->setMimeData(moveMimeData(payload));
  drag->setPixmap(Icons::icon(dragged).pixmap(32, 32));
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void deliverDrop(QDropEvent* event, BrowserState& state, const std::optional<QString>& folder,
                 const std::function<void(const QList<QUrl>&, const QString&)>& upload) {
  if (const auto text = dropMoveText(*event)) {
    if (folder && state.handleDrop({*text}, *folder)) {
      event->setDropAction(Qt::MoveAction);
      event->accept();
    } else {
      event->ignore();
    }
    return;
  }
  const QList<QUrl> files = dropFiles(*event);
  if (!files.isEmpty() && acceptFilesAsCopy(*event)) {
    upload(files, folder.value_or(state.path()));
    return;
  }
  event->ignore();
}

}  // namespace ModeParts

ItemDrops::ItemDrops(BrowserState& state,
                     std::function<std::optional<Entry>(const QPoint&)> entryAt,
                     std::function<void(const Entry&)> open, QWidget* view)
    : QObject(view),
      m_state(state),
      m_entryAt(std::move(entryAt)),
      m_spring(new FolderSpring(std::move(open), std::make_unique<QtSpringTimer>(), this)) {
  connect(m_spring, &FolderSpring::targetChanged, this, &ItemDrops::targetChanged);
}

std::optional<QString> ItemDrops::targeted() const {
  if (const auto& t = m_spring->targeted()) return t->path;
  return std::nullopt;
}

void ItemDrops::enter(QDragEnterEvent* event) {
  // Files from another program are taken as the copy they become.
  const bool files = !dropFiles(*event).isEmpty() && acceptFilesAsCopy(*event);
  m_state.setDropTargeted(files);
  if (files) return;
  if (dropMoveText(*event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ItemDrops::move(QDragMoveEvent* event) {
  const auto entry = m_entryAt(event->position().toPoint());
  const std::optional<QString> folder =
      entry && entry->isDir ? std::optional(entry->path) : std::nullopt;
  bool accept = false;
  if (const auto text = dropMoveText(*event)) {
    accept = folder && m_state.movablePaths({*text}, *folder).has_value();
    // Only a folder that would take the items lights up and springs open.
    m_spring->hover(accept ? entry : std::nullopt);
  } else {
    accept = !dropFiles(*event).isEmpty() && acceptFilesAsCopy(*event);
    m_spring->hover(accept && folder ? entry : std::nullopt);
    if (!accept) event->ignore();
    return;
  }
  if (accept)
    event->acceptProposedAction();
  else
    event->ignore();
}

void ItemDrops::leave() {
  m_state.setDropTargeted(false);
  m_spring->hover(std::nullopt);
}

void ItemDrops::drop(QDropEvent* event) {
  const auto entry = m_entryAt(event->position().toPoint());
  const std::optional<QString> folder =
      entry && entry->isDir ? std::optional(entry->path) : std::nullopt;
  m_spring->stop();
  m_state.setDropTargeted(false);
  ModeParts::deliverDrop(
      event, m_state, folder,
      [this](const QList<QUrl>& urls, const QString& to) { Q_EMIT filesDropped(urls, to); });
}

}  // namespace vfsapp
