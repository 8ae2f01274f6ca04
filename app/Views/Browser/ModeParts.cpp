/*
 * Draws pictures, thumbnails and icons for the browser's views, and carries the drag and drop of
 * their items. A view paints through drawCard or drawPicture, and drawCard falls back to
 * drawPicture while a row has no card. A drag leaves through startDrag as a move payload; on the
 * way in, ItemDrops finds the item under the pointer, asks the browser state whether the move is
 * possible, drives the spring and hands the final drop to deliverDrop. Our own move text is tested
 * before files at each point where items move or land, so a payload of ours isn't mistaken for an
 * upload.
 */
#include "Views/Browser/ModeParts.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

#include "Actions/ItemTransfer.h"
#include "Browser/BrowserState.h"
#include "Views/Widgets/Icons.h"

namespace vfsapp {

namespace {

// The thumbnail fitted into `frame` with rounded corners (the smaller of points ÷ 12 and 6) and a
// faint shadow.
void drawThumbnail(QPainter& painter, const QRectF& frame, const QImage& picture, double points,
                   qreal scale) {
  // Fits the picture whole and centres it: 200 by 100 in a 64 by 64 frame becomes 64 by 32, with
  // 16 free above and below.
  QSizeF size = picture.size();
  size.scale(frame.size(), Qt::KeepAspectRatio);
  const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
  // At 64 points the radius is 5.33; from 72 points on the limit of 6 holds. The scale is applied
  // after the limit.
  const qreal radius = std::min(points / 12.0, 6.0) * scale;
  QPainterPath clip;
  clip.addRoundedRect(target, radius, radius);
  // Painted before the clip is set: the copy lies one unit lower, and the strip that sticks out
  // below the picture is what shows as shadow. The clip stays on the painter until the caller
  // restores it.
  painter.fillPath(clip.translated(0, 1), QColor(0, 0, 0, 38));  // the shadow
  painter.setClipPath(clip);
  painter.drawImage(target, picture);
}

}  // namespace

namespace ModeParts {

void drawPicture(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& picture,
                 double points, qreal scale) {
  // Covers the hints, the opacity and the clip that drawThumbnail leaves behind.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  // Multiplied, not set, so a painter that is already dimmed stays dimmed: 0.5 becomes 0.225.
  if (entry.name.startsWith(QLatin1Char('.'))) painter.setOpacity(painter.opacity() * 0.45);
  if (!picture.isNull()) {
    drawThumbnail(painter, frame, picture, points, scale);
  } else {
    QRectF box = frame;
    // A 200 by 150 frame loses 30 on each side, which leaves 140 by 90 and so an icon of 90 by 90.
    if (points > 128) {
      const qreal inset = std::min(frame.width(), frame.height()) * 0.2;
      box = frame.adjusted(inset, inset, -inset, -inset);
    }
    const qreal edge = std::min(box.width(), box.height());
    const QRectF square(box.center() - QPointF(edge / 2, edge / 2), QSizeF(edge, edge));
    // Asks for device pixels, so the icon is sharp on dense screens: an edge of 64 at a ratio of
    // 1.5 asks for 96. The floor of 1 keeps the request valid for a collapsed frame.
    const int px = std::max(1, int(std::ceil(edge * painter.device()->devicePixelRatioF())));
    painter.drawPixmap(square.toRect(), Icons::icon(entry).pixmap(px, px));
  }
  painter.restore();
}

void drawCard(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& card,
              double points) {
  // Returns before the opacity is touched, since drawPicture dims dot-names itself and they would
  // be dimmed twice.
  if (card.isNull()) {
    drawPicture(painter, frame, entry, QImage(), points);
    return;
  }
  // The opacity is the one painter setting changed here, so it is put back by hand instead of
  // through save and restore.
  const qreal opacity = painter.opacity();
  if (entry.name.startsWith(QLatin1Char('.'))) painter.setOpacity(opacity * 0.45);
  painter.drawImage(frame.topLeft(), card);
  painter.setOpacity(opacity);
}

QList<Entry> menuEntries(const BrowserState& state, const Entry& clicked) {
  if (!state.selection().contains(clicked.path)) return {clicked};
  QList<Entry> entries;
  // Walks the shown entries rather than the selection to get their order; a selected path that
  // isn't among them is left out.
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
  // Blocks until the drag ends while events go on being handled, so the view may be gone on
  // return; nothing here is used after it.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void deliverDrop(QDropEvent* event, BrowserState& state, const std::optional<QString>& folder,
                 const std::function<void(const QList<QUrl>&, const QString&)>& upload) {
  // Text of ours ends here whatever the outcome: without a folder, or when the move fails, the
  // drop is refused and isn't tried as files.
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

// Move text is accepted here without looking at a folder, because a widget that refuses the enter
// gets no move events; move() then decides for each position.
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
    // Files are welcome over gaps and plain items too, where they go to the folder shown; the
    // spring still wakes just for a folder.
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
  // Qt sends no leave event after a drop, so the marks that leave() clears are cleared here too,
  // before delivery and whatever its result.
  m_spring->stop();
  m_state.setDropTargeted(false);
  ModeParts::deliverDrop(
      event, m_state, folder,
      [this](const QList<QUrl>& urls, const QString& to) { Q_EMIT filesDropped(urls, to); });
}

}  // namespace vfsapp
