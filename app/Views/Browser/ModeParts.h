// What the icon grid, the gallery and the columns share: pictures of entries from the thumbnail
// service (asked for while a cell shows, dropped when it scrolls away), how a picture or an icon
// is drawn in its frame, the drag of an item and the drops on folder items with their
// spring-loading.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <functional>
#include <optional>

#include "Browser/FolderSpring.h"
#include "Records/Listing.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPainter;
class QRectF;
class QTimer;
class QWidget;

namespace vfsapp {

class BrowserState;
class Thumbnails;

// Pictures of the entries one view shows. picture() answers what the service holds and asks
// for the rest; `arrived` tells the view to draw again, at most once every 30 ms however many
// pictures came meanwhile (a view full of them draws once per round, not once per picture).
class ThumbnailLoader : public QObject {
  Q_OBJECT

 public:
  ThumbnailLoader(Thumbnails& thumbnails, QString connection, QObject* parent = nullptr);
  // The picture of `entry` at `points`; a null image until it has arrived (or when there is none).
  QImage picture(const Entry& entry, double points);
  // The picture of `entry` at `points` made ready to copy into a frame of `frame` points at
  // `ratio` pixels a point: fitted, its corners rounded and its shadow drawn in. Made once per
  // picture and frame (on the first paint that shows it) and kept, up to 8 MiB of them; a null
  // pixmap while the picture hasn't arrived (or when there is none).
  QPixmap card(const Entry& entry, double points, const QSizeF& frame, qreal ratio);
  // Drops the requests of entries whose path isn't in `shown` (they scrolled away).
  void keepOnly(const QSet<QString>& shown);
  // Drops every request.
  void clear();
  qsizetype pending() const { return m_pending.size(); }

 Q_SIGNALS:
  void arrived();

 private:
  Thumbnails& m_thumbnails;
  const QString m_connection;
  struct Pending {
    quint64 id;
    QString path;
  };
  QHash<QString, Pending> m_pending;  // by key
  QSet<QString> m_none;               // keys answered without a picture, for this view
  QCache<QString, QPixmap> m_cards;   // by key, frame and ratio; cost in KiB
  QTimer* m_arrivals;                 // gathers the pictures of one round
};

namespace ModeParts {

// Draws the picture of `entry` fitted into `frame`: the thumbnail (rounded corners of the smaller
// of points ÷ 12 and 6, a faint shadow) or else the entry's icon (inset by a fifth of the frame
// above 128 points); at 45 % opacity for dot-names.
void drawPicture(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& picture,
                 double points, qreal scale = 1.0);
// The same for the small pictures painted again and again (cells of the icon grid and the gallery's
// strip): the thumbnail is copied from the loader's ready card, without scaling or clipping.
void drawCard(QPainter& painter, const QRectF& frame, const Entry& entry, ThumbnailLoader& loader,
              double points);

// The items a context menu on `clicked` is about: the selected rows in their shown order when
// `clicked` is one of them, else `clicked` alone (the selection stays as it is).
QList<Entry> menuEntries(const BrowserState& state, const Entry& clicked);

// Drags `dragged` (with the selection it belongs to) until the drag ends; refuses with the
// browser's error where the set can't travel. The drag is the browser state's: it lives on
// whatever becomes of the view it started in.
void startDrag(BrowserState& state, const Entry& dragged);

// Delivers a drop whose pointer is over `folder` (a folder item, if any): browser items move
// into it (anything else of ours is refused); files from other programs go to `upload` with that
// folder or the folder shown.
void deliverDrop(QDropEvent* event, BrowserState& state, const std::optional<QString>& folder,
                 const std::function<void(const QList<QUrl>&, const QString&)>& upload);

}  // namespace ModeParts

// Drops on the items of a view: browser items move into the folder under the pointer (which
// lights up and springs open after 2 seconds), files from other programs upload into it or into
// the folder shown. `entryAt` names the item under a point.
class ItemDrops : public QObject {
  Q_OBJECT

 public:
  ItemDrops(BrowserState& state, std::function<std::optional<Entry>(const QPoint&)> entryAt,
            std::function<void(const Entry&)> open, QWidget* view);
  void enter(QDragEnterEvent* event);
  void move(QDragMoveEvent* event);
  void leave();
  void drop(QDropEvent* event);
  // The folder lit up now.
  std::optional<QString> targeted() const;
  FolderSpring& spring() { return *m_spring; }

 Q_SIGNALS:
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  void targetChanged();

 private:
  BrowserState& m_state;
  std::function<std::optional<Entry>(const QPoint&)> m_entryAt;
  FolderSpring* m_spring;
};

}  // namespace vfsapp
