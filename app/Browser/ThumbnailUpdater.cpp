/*
 * Carries thumbnails from the service to the file list, with at most one request waiting per key.
 * Drawing a row calls shown(), which fills it from the cache or leaves an entry in m_pending;
 * arrived() takes that entry back by key, finds the row again and fills it. A changed file gets a
 * new key, so a late answer for its old content is dropped. keepOnly() then cancels what is no
 * longer on view.
 */
#include "Browser/ThumbnailUpdater.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "Browser/FileListModel.h"
#include "Browser/Thumbnails.h"

namespace vfsapp {

ThumbnailUpdater::ThumbnailUpdater(Thumbnails& thumbnails, QString connection, FileListModel& files,
                                   int points, Shape shape, QObject* parent)
    : QObject(parent),
      m_thumbnails(thumbnails),
      m_connection(std::move(connection)),
      m_files(&files),
      m_points(points),
      m_shape(shape) {}

ThumbnailUpdater::~ThumbnailUpdater() {
  // The service drops the requests of a context that goes.
  if (m_files) m_files->keepPictures(m_points, {});
}

int ThumbnailUpdater::role() const { return FileListModel::pictureRole(m_points); }

QImage ThumbnailUpdater::card(const QImage& picture, int points, qreal ratio) {
  const int side = std::max(1, int(std::lround(points * ratio)));
  QImage made(side, side, QImage::Format_ARGB32_Premultiplied);
  // From here the painter works in points: 48 points at ratio 1.5 is a 72-pixel image still drawn
  // as 48 × 48.
  made.setDevicePixelRatio(ratio);
  made.fill(Qt::transparent);
  QPainter painter(&made);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame(0, 0, points, points);
  QSizeF size = picture.size();
  size.scale(frame.size(), Qt::KeepAspectRatio);
  // Centred: a 400 × 200 picture in 48 points becomes 48 × 24, starting 12 down.
  const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
  const qreal radius = std::min(points / 12.0, 6.0);
  QPainterPath clip;
  clip.addRoundedRect(target, radius, radius);
  // Painted before the clip is set, which would cut off the strip below the picture.
  painter.fillPath(clip.translated(0, 1), QColor(0, 0, 0, 38));  // the shadow
  painter.setClipPath(clip);
  painter.drawImage(target, picture);
  painter.end();
  return made;
}

QImage ThumbnailUpdater::shaped(const QImage& picture, qreal ratio) const {
  return m_shape == Shape::Card ? card(picture, m_points, ratio) : picture;
}

void ThumbnailUpdater::shown(int row, qreal ratio) {
  if (!m_files || row < 0 || row >= m_files->rowCount()) return;
  FileListModel& files = *m_files;
  const Entry& entry = files.at(row);
  if (!Thumbnails::previewable(entry, m_connection)) return;
  if (m_shape == Shape::Plain) ratio = 0;  // held as made, whatever the drawing
  const QString key = Thumbnails::key(m_connection, entry, m_points);
  const QString held = files.pictureKey(row, m_points);
  // The same key at another ratio falls through, so the card is made again for the new screen.
  if (held == key && files.pictureRatio(row, m_points) == ratio) return;
  if (!held.isEmpty()) files.setPicture(row, m_points, {}, 0, {}, true);  // made for another
  // A null answer stays in m_none, so a redraw doesn't ask again until the key changes.
  if (m_pending.contains(key) || m_none.contains(key) || m_thumbnails.hasFailed(key)) return;
  if (const QImage known = m_thumbnails.cached(key); !known.isNull()) {
    files.setPicture(row, m_points, key, ratio, shaped(known, ratio), true);
    return;
  }
  const quint64 id =
      m_thumbnails.thumbnail(entry, m_connection, m_points, this,
                             [this, key](const QImage& picture) { arrived(key, picture); });
  // arrived() needs this entry, so the callback must not run before the insert.
  m_pending.insert(key, Pending{id, entry.path, row, ratio});
}

void ThumbnailUpdater::arrived(const QString& key, const QImage& picture) {
  const Pending request = m_pending.take(key);
  if (picture.isNull()) {
    m_none.insert(key);
    return;
  }
  if (!m_files) return;
  FileListModel& files = *m_files;
  // Where the row is now: where it was asked for, unless the rows have moved since.
  std::optional<int> row;
  if (request.row < files.rowCount() && files.at(request.row).path == request.path)
    row = request.row;
  else
    row = files.rowOf(request.path);
  // Gone, or changed on the way (its key names its size and time).
  if (!row || Thumbnails::key(m_connection, files.at(*row), m_points) != key) return;
  // False, unlike in shown(): no drawing is under way, so the view has to be told.
  files.setPicture(*row, m_points, key, request.ratio, shaped(picture, request.ratio), false);
}

void ThumbnailUpdater::keepOnly(const QSet<QString>& paths) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    if (paths.contains(it->path)) {
      ++it;
      continue;
    }
    // Done even when the file list is gone.
    m_thumbnails.cancel(it->id);
    it = m_pending.erase(it);
  }
  if (m_files) m_files->keepPictures(m_points, paths);
}

}  // namespace vfsapp
