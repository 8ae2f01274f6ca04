#include "Actions/PdfPages.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QPointer>
#include <QThread>
#include <atomic>

namespace vfsapp {

namespace {

QString loadError(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::None:
      return QStringLiteral("The PDF has no pages.");
    case QPdfDocument::Error::FileNotFound:
      return QStringLiteral("The file isn't there any more.");
    case QPdfDocument::Error::IncorrectPassword:
      return QStringLiteral("The PDF is protected by a password.");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return QStringLiteral("The PDF is protected in a way that can't be read.");
    default:
      return QStringLiteral("The file can't be read as a PDF.");
  }
}

// Hands `work` back to the window's thread through the application object, which outlives
// every view; `guard` is checked there, on its own thread.
template <class F>
void backToWindow(QPointer<PdfPages> guard, F work) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [guard, work = std::move(work)]() mutable {
        if (guard) work(guard.data());
      },
      Qt::QueuedConnection);
}

}  // namespace

// The thread of one document, and the object on it that owns the document (as its child).
struct PdfPages::Job {
  QThread* thread = nullptr;
  QObject* worker = nullptr;  // lives on `thread`; its QPdfDocument child is the document
  std::shared_ptr<std::atomic<quint64>> latest = std::make_shared<std::atomic<quint64>>(0);
};

PdfPages::PdfPages(QObject* parent) : QObject(parent) {}

PdfPages::~PdfPages() { close(); }

void PdfPages::open(const QString& path) {
  close();
  const quint64 generation = ++m_generation;
  m_path = path;
  m_loading = true;
  m_pageCount = 0;
  m_error.reset();
  m_job = std::make_shared<Job>();
  m_job->thread = new QThread;
  m_job->thread->setObjectName(QStringLiteral("pdf"));
  m_job->worker = new QObject;
  m_job->worker->moveToThread(m_job->thread);
  QObject::connect(m_job->thread, &QThread::finished, m_job->thread, &QObject::deleteLater);
  m_job->thread->start();
  QObject* worker = m_job->worker;
  QPointer<PdfPages> guard(this);
  QMetaObject::invokeMethod(
      worker,
      [worker, path, generation, guard] {
        auto* document = new QPdfDocument(worker);
        const QPdfDocument::Error error = document->load(path);
        const int pages = error == QPdfDocument::Error::None ? document->pageCount() : 0;
        const QString why = pages > 0 ? QString() : loadError(error);
        backToWindow(guard, [generation, pages, why](PdfPages* self) {
          self->finishLoad(generation, pages, why);
        });
      },
      Qt::QueuedConnection);
}

void PdfPages::close() {
  ++m_generation;
  m_loading = false;
  m_pageCount = 0;
  m_error.reset();
  m_path.clear();
  if (!m_job) return;
  // After whatever the thread still has to do: the document goes on its own thread, then the
  // thread ends and deletes itself.
  QObject* worker = m_job->worker;
  QMetaObject::invokeMethod(
      worker,
      [worker] {
        QThread* thread = worker->thread();
        delete worker;
        thread->quit();
      },
      Qt::QueuedConnection);
  m_job.reset();
}

void PdfPages::render(int page, QSize size) {
  if (!m_job || m_loading || page < 0 || page >= m_pageCount || size.isEmpty()) return;
  const quint64 request = ++*m_job->latest;
  const quint64 generation = m_generation;
  QObject* worker = m_job->worker;
  QPointer<PdfPages> guard(this);
  QMetaObject::invokeMethod(
      worker,
      [worker, latest = m_job->latest, request, generation, page, size, guard] {
        if (*latest != request) return;  // a newer page was asked for
        auto* document = worker->findChild<QPdfDocument*>();
        if (!document) return;
        const QSize fitted =
            document->pagePointSize(page).scaled(size, Qt::KeepAspectRatio).toSize();
        QImage image = document->render(page, fitted.expandedTo(QSize(1, 1)));
        backToWindow(guard, [generation, page, image = std::move(image)](PdfPages* self) {
          self->finishRender(generation, page, image);
        });
      },
      Qt::QueuedConnection);
}

void PdfPages::finishLoad(quint64 generation, int pageCount, const QString& error) {
  if (generation != m_generation) return;
  m_loading = false;
  if (error.isEmpty())
    m_pageCount = pageCount;
  else
    m_error = error;
  Q_EMIT loaded();
}

void PdfPages::finishRender(quint64 generation, int page, const QImage& image) {
  if (generation != m_generation) return;
  Q_EMIT rendered(page, image);
}

}  // namespace vfsapp
