// What the icon grid, the gallery and the columns share: how a picture (as the file list holds
// it, Browser/ThumbnailUpdater.h) or an icon is drawn in its frame, the drag of an item and the
// drops on folder items with their spring-loading.
#pragma once

#include <QImage>
#include <QObject>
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

namespace ModeParts {

// Draws the picture of `entry` fitted into `frame`: the thumbnail (rounded corners of the smaller
// of points ÷ 12 and 6, a faint shadow) or else the entry's icon (inset by a fifth of the frame
// above 128 points); at 45 % opacity for dot-names.
void drawPicture(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& picture,
                 double points, qreal scale = 1.0);
// The same for the small pictures painted again and again (cells of the icon grid and the gallery's
// strip): `card` is the row's ready card (ThumbnailUpdater::card), copied without scaling or
// clipping; the entry's icon while it is null.
void drawCard(QPainter& painter, const QRectF& frame, const Entry& entry, const QImage& card,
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
