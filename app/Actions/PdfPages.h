// A PDF read and drawn one page at a time, off the window's thread. Loading a long document
// (a hundred thousand pages take most of a second to open) and drawing a page both run on a
// thread of the document's own; the window only hears that the document is open and gets each
// page it asked for as an image. Each document lives, from load to delete, on its own thread:
// a document used from two threads isn't safe.
//
// Only the newest page asked for is drawn: pages asked for in between (Page Down held) are
// skipped. Opening another file, or deleting this object, drops the document; a load still
// running finishes on its thread and is thrown away. When the application object goes, document
// threads still running get kQuitWaitMs to end; after that the process ends at once rather than
// wait for a page that takes minutes.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "Async/Latest.h"

namespace vfsapp {

class PdfPages : public QObject {
  Q_OBJECT

 public:
  static constexpr int kQuitWaitMs = 3000;

  explicit PdfPages(QObject* parent = nullptr);
  ~PdfPages() override;

  // Starts reading the PDF at `path`, dropping the document open before.
  void open(const QString& path);
  // Drops the document.
  void close();
  // Asks for `page` drawn to fit `size` (device pixels); `rendered` brings it.
  void render(int page, QSize size);

  QString path() const { return m_path; }
  bool loading() const { return m_loading; }
  // Pages of the open document; 0 while loading or when it failed.
  int pageCount() const { return m_pageCount; }
  // Why the document can't be shown, once loading failed.
  const std::optional<QString>& error() const { return m_error; }

 Q_SIGNALS:
  // The document is open (pageCount()) or failed (error()).
  void loaded();
  void rendered(int page, const QImage& image);

 private:
  struct Job;
  void finishLoad(Latest::Ticket generation, int pageCount, const QString& error);
  void finishRender(Latest::Ticket generation, int page, const QImage& image);

  std::shared_ptr<Job> m_job;
  Latest m_generation;  // the open document's; a result of one closed since is dropped
  QString m_path;
  bool m_loading = false;
  int m_pageCount = 0;
  std::optional<QString> m_error;
};

}  // namespace vfsapp
