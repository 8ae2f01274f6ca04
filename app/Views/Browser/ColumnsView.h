// The columns presentation of a browser: one list per folder from the column root down to the
// folder shown, 240 points each, and a preview column (picture, name, kind, size, date) while one
// file is selected. The last column is the browser's own file list and selection; every column to
// its left shows its folder's listing (ColumnListings: one "list" per folder not yet listed, a
// spinner while it waits) with the next folder of the chain selected. Choosing a folder in any
// column opens it as the next column; choosing a file in a parent column makes that column the
// last and selects the file. Rows drag the move payload and folder rows take drops and spring
// open as a new column.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <optional>

#include "Records/Listing.h"

class QHBoxLayout;

namespace vfsapp {

class BrowserState;
class ColumnList;
class ColumnListings;
class ThumbnailUpdater;

class ColumnsView : public QScrollArea {
  Q_OBJECT

 public:
  explicit ColumnsView(BrowserState& state, QWidget* parent = nullptr);
  ~ColumnsView() override;

  // The folders of the columns shown, in order.
  QStringList folders() const;
  // The list of a column.
  ColumnList* column(const QString& folder) const;
  // The preview column while it shows; none otherwise.
  QWidget* previewColumn() const;
  ColumnListings& listings() const { return *m_listings; }
  // Gives the keyboard to the last column.
  void focusLastColumn();

 Q_SIGNALS:
  void contextMenuRequested(const QList<Entry>& entries, const QPoint& globalPos);
  void filesDropped(const QList<QUrl>& urls, const QString& folder);
  void previewKeyPressed();

 private:
  friend class ColumnList;
  void rebuild();
  void refreshParents();
  void updatePreview();
  void scrollToEnd();
  void pathChanged();
  void selectionChanged();

  BrowserState& m_state;
  ColumnListings* m_listings;
  ThumbnailUpdater* m_pictures;  // the preview column's picture
  QWidget* m_row;
  QHBoxLayout* m_layout;
  QList<QPointer<ColumnList>> m_columns;
  QList<QWidget*> m_dividers;
  QWidget* m_preview = nullptr;
  QString m_previewPath;
  QString m_shownPath;
  std::optional<Listing> m_lastListing;
  QSet<QString> m_lastSelection;
};

}  // namespace vfsapp
