// Puts the pictures of the rows a view shows on the browser's file list (FileListModel's
// pictureRole(points)); the view only paints what the model holds.
//
// The view says which rows it draws (shown(), as it draws them) and, after drawing the whole
// view, which stay (keepOnly()). A row whose picture the thumbnail service keeps gets it at once,
// the others are asked for and get theirs as it comes: dataChanged on the row's picture role, so
// the view draws that row again. Rows that stop showing lose their requests (a fetch or a drawing
// still queued is dropped) and their pictures; the service's cache is the only one on the way.
//
// A cell's picture (Shape::Card) is made once, as it is drawn: fitted into a square of `points`,
// its corners rounded and a faint shadow under it, at the drawing's pixels per point. A large
// picture (Shape::Plain) is held as the service made it and fitted by the view.
//
// Main thread only. The updater may outlive the file list (a view is taken down after the
// browser's state): it then does nothing; its requests end with it.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

namespace vfsapp {

class FileListModel;
class Thumbnails;

class ThumbnailUpdater : public QObject {
  Q_OBJECT

 public:
  enum class Shape { Card, Plain };

  ThumbnailUpdater(Thumbnails& thumbnails, QString connection, FileListModel& files, int points,
                   Shape shape, QObject* parent = nullptr);
  ~ThumbnailUpdater() override;

  // The model's role this updater fills.
  int role() const;
  int points() const { return m_points; }

  // `row` is drawn now at `ratio` pixels a point: a picture the service keeps is put on the model
  // before this returns (quietly: the row is being drawn with it), any other is asked for.
  void shown(int row, qreal ratio);
  // Drops the requests and pictures of every row whose path isn't in `paths`.
  void keepOnly(const QSet<QString>& paths);
  // Drops every request and picture.
  void clear() { keepOnly({}); }
  qsizetype pending() const { return m_pending.size(); }

  // A picture made ready to copy into a square frame of `points` at `ratio` pixels a point:
  // fitted, its corners rounded (the smaller of points ÷ 12 and 6) and a faint shadow drawn in.
  static QImage card(const QImage& picture, int points, qreal ratio);

 private:
  struct Pending {
    quint64 id;
    QString path;
    int row;
    qreal ratio;
  };
  void arrived(const QString& key, const QImage& picture);
  QImage shaped(const QImage& picture, qreal ratio) const;

  Thumbnails& m_thumbnails;
  const QString m_connection;
  QPointer<FileListModel> m_files;
  const int m_points;
  const Shape m_shape;
  QHash<QString, Pending> m_pending;  // by key
  QSet<QString> m_none;               // keys answered without a picture
};

}  // namespace vfsapp
