// The application's one source of small pictures of files, for the browser's views. Created by
// AppState for its engine client; starts empty and does no work until a view asks.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

namespace vfsapp {

class Engine;

class Thumbnails : public QObject {
  Q_OBJECT

 public:
  // The largest remote file that gets a picture (25 MiB).
  static constexpr qint64 kRemoteLimit = 26214400;

  explicit Thumbnails(Engine* engine, QObject* parent = nullptr) : QObject(parent), m_engine(engine) {}

  Engine* engine() const { return m_engine; }
  qsizetype cachedCount() const { return m_images.size(); }
  qsizetype failedCount() const { return m_failed.size(); }
  int running() const { return m_running; }

 private:
  Engine* m_engine;
  QHash<QString, QImage> m_images;
  QSet<QString> m_failed;
  int m_running = 0;
};

}  // namespace vfsapp
