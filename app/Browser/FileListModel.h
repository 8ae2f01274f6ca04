// The rows of a browser's file list: ListModel's rows, and rows that can be dragged (every entry
// but a bucket, which never travels). Other lists keep ListModel's plain flags.
//
// It also holds the pictures of the rows a view shows, one set per size in points: a thumbnail
// updater (Browser/ThumbnailUpdater.h) puts them here as they arrive and takes them away when
// their rows stop showing; views only paint what data() answers for pictureRole(points).
#pragma once

#include <QHash>
#include <QImage>
#include <QSet>

#include "Models/ListModel.h"
#include "Records/Listing.h"

namespace vfsapp {

class FileListModel : public ListModel<Entry> {
 public:
  using ListModel<Entry>::ListModel;

  // data() with pictureRole(points) answers the row's picture at that size (a QImage), or no
  // value while it has none.
  static constexpr int kPictureRoles = Qt::UserRole + 1000;
  static constexpr int pictureRole(int points) { return kPictureRoles + points; }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = ListModel<Entry>::flags(index);
    if (index.isValid() && !at(index.row()).isBucket.value_or(false)) f |= Qt::ItemIsDragEnabled;
    return f;
  }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (role < kPictureRoles) return ListModel<Entry>::data(index, role);
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
      return {};
    const QImage held = picture(index.row(), role - kPictureRoles);
    return held.isNull() ? QVariant() : QVariant(held);
  }

  // The picture held for a row at `points`, or a null image.
  QImage picture(int row, int points) const {
    const auto* held = find(row, points);
    return held ? held->image : QImage();
  }
  // What the held picture was made for (the thumbnail's key and the drawing's pixel ratio); an
  // empty key when the row has none.
  QString pictureKey(int row, int points) const {
    const auto* held = find(row, points);
    return held ? held->key : QString();
  }
  qreal pictureRatio(int row, int points) const {
    const auto* held = find(row, points);
    return held ? held->ratio : 0;
  }

  // Puts a row's picture at `points` (made for `key` at `ratio`). dataChanged reports the row's
  // picture role, unless `quiet`: the caller is drawing that very row now.
  void setPicture(int row, int points, const QString& key, qreal ratio, QImage image, bool quiet) {
    m_pictures[points].insert(at(row).path, Held{key, ratio, std::move(image), row});
    if (!quiet) changed(row, points);
  }
  // Takes away the pictures at `points` of every row whose path isn't in `shown`.
  void keepPictures(int points, const QSet<QString>& shown) {
    auto size = m_pictures.find(points);
    if (size == m_pictures.end()) return;
    QList<std::pair<QString, int>> gone;
    for (auto it = size->begin(); it != size->end();) {
      if (shown.contains(it.key())) {
        ++it;
        continue;
      }
      gone.append({it.key(), it->row});
      it = size->erase(it);
    }
    for (const auto& [path, row] : std::as_const(gone)) {
      // Where it was set, unless the rows have moved since.
      if (row < rowCount() && at(row).path == path)
        changed(row, points);
      else if (const auto now = rowOf(path))
        changed(*now, points);
    }
  }
  // How many pictures are held at `points` (for tests and benches).
  qsizetype pictureCount(int points) const { return m_pictures.value(points).size(); }

 private:
  struct Held {
    QString key;
    qreal ratio = 0;
    QImage image;
    int row = 0;  // where it was set
  };
  const Held* find(int row, int points) const {
    const auto size = m_pictures.constFind(points);
    if (size == m_pictures.cend() || row < 0 || row >= rowCount()) return nullptr;
    const auto it = size->constFind(at(row).path);
    return it == size->cend() ? nullptr : &*it;
  }
  void changed(int row, int points) {
    const QModelIndex cell = index(row, 0);
    Q_EMIT dataChanged(cell, cell, {pictureRole(points)});
  }

  QHash<int, QHash<QString, Held>> m_pictures;  // by points, then by path
};

}  // namespace vfsapp
