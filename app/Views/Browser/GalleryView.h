// The gallery presentation of a browser: a large picture of the current entry (the first selected
// one in display order) with its name and details (kind, size, date), above a strip of 64-point
// pictures of every entry. Left and Right step through the entries (clamped at both ends); a
// click in the strip selects that entry alone, a double click opens it, a right click opens the
// item menu for it. With nothing shown selected, the first entry is selected. An empty folder (and
// a first load) shows the empty-folder panel of the other presentations in place of the picture;
// with entries listed but none shown (all hidden or filtered out) it reads "Nothing selected".
// The other keys are the browser's (BrowserKeys).
#pragma once

#include <QListView>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "Records/Listing.h"

class QLabel;
class QStackedWidget;

namespace vfsapp {

class BrowserState;
class EmptyFolderPanel;
class ThumbnailUpdater;
class GalleryPreview;

class GalleryStrip : public QListView {
  Q_OBJECT

 public:
  GalleryStrip(BrowserState& state, ThumbnailUpdater& pictures, QWidget* parent);
  std::optional<Entry> entryAt(const QPoint& pos) const;

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void keyPressed(QKeyEvent* event);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class StripCellDelegate;
  BrowserState& m_state;
  ThumbnailUpdater& m_pictures;
  QSet<QString> m_painted;
  bool m_fullPaint = false;
};

class GalleryView : public QWidget {
  Q_OBJECT

 public:
  explicit GalleryView(BrowserState& state, QWidget* parent = nullptr);

  // The entry the large picture shows.
  std::optional<Entry> current() const;
  GalleryStrip* strip() const { return m_strip; }
  QWidget* preview() const;
  // The text of the details line under the picture; the title of the empty state (the
  // empty-folder panel's or "Nothing selected") when nothing shows.
  QString detailsText() const;
  QString titleText() const;
  // Steps the selection by `offset` entries.
  void step(int offset);

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void previewKeyPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void keepCurrent();
  void refresh();
  // Cuts the name under the picture for the gallery's width now.
  void fitName();
  void centreSelection();

  BrowserState& m_state;
  ThumbnailUpdater* m_cells;  // the strip's pictures
  ThumbnailUpdater* m_large;  // the large picture
  QStackedWidget* m_top;
  QWidget* m_nothing;
  EmptyFolderPanel* m_empty;
  GalleryPreview* m_picture;
  QLabel* m_name;
  QLabel* m_details;
  GalleryStrip* m_strip;
  QString m_fullName;             // the name of the entry shown, uncut
  bool m_centreOnLayout = false;  // shown: the strip scrolls to the entry once laid out
};

}  // namespace vfsapp
