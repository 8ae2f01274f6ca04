#include "Actions/PdfPages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPdfDocument>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Async/OffThread.h"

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

// Every document thread still running, so that the application's end can wait for them: a
// thread still inside the PDF library when the process tears down its statics would hold the
// library's lock as it is destroyed. Never freed: it is used until the very end.
struct LiveThreads {
  QMutex lock;
  QSet<QThread*> threads;
};

LiveThreads& liveThreads() {
  static auto* live = new LiveThreads;
  return *live;
}

// Run by the application object's destructor: gives each document thread a moment to finish
// what it is doing (closing a long document takes a while); a thread that is still busy after
// that (a page that takes minutes) isn't waited for: the process ends at once, without the
// teardown that would pull the library from under it. It ends with a failure status, so that a
// program whose own status was already decided (a test run) never reports a pass it can't vouch
// for; the window is gone by then, so a user sees nothing of it.
void endDocumentThreads() {
  LiveThreads& live = liveThreads();
  QDeadlineTimer deadline(PdfPages::kQuitWaitMs);
  for (;;) {
    QThread* thread = nullptr;
    {
      QMutexLocker locker(&live.lock);
      if (live.threads.isEmpty()) return;
      thread = *live.threads.begin();
      live.threads.remove(thread);
    }
    if (!thread->wait(deadline)) {
      std::fputs("A PDF was still being drawn at exit; ending without waiting for it.\n", stderr);
      std::fflush(nullptr);
      std::_Exit(EXIT_FAILURE);
    }
  }
}

void track(QThread* thread) {
  static const bool once = [] {
    qAddPostRoutine(endDocumentThreads);
    return true;
  }();
  Q_UNUSED(once);
  LiveThreads& live = liveThreads();
  QMutexLocker locker(&live.lock);
  live.threads.insert(thread);
  // Gone from the list as it ends, on its own thread, before it is deleted.
  QObject::connect(
      thread, &QThread::finished, thread,
      [thread] {
        QMutexLocker inner(&liveThreads().lock);
        liveThreads().threads.remove(thread);
      },
      Qt::DirectConnection);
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
  const Latest::Ticket generation = m_generation.next();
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
  track(m_job->thread);
  m_job->thread->start();
  QObject* worker = m_job->worker;
  const offThread::Receiver back(this);
  QMetaObject::invokeMethod(
      worker,
      [this, worker, path, generation, back] {
        auto* document = new QPdfDocument(worker);
        const QPdfDocument::Error error = document->load(path);
        const int pages = error == QPdfDocument::Error::None ? document->pageCount() : 0;
        const QString why = pages > 0 ? QString() : loadError(error);
        back.send([this, generation, pages, why] { finishLoad(generation, pages, why); });
      },
      Qt::QueuedConnection);
}

void PdfPages::close() {
  m_generation.drop();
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
  const Latest::Ticket generation = m_generation.current();
  QObject* worker = m_job->worker;
  const offThread::Receiver back(this);
  QMetaObject::invokeMethod(
      worker,
      [this, worker, latest = m_job->latest, request, generation, page, size, back] {
        if (*latest != request) return;  // a newer page was asked for
        auto* document = worker->findChild<QPdfDocument*>();
        if (!document) return;
        const QSize fitted =
            document->pagePointSize(page).scaled(size, Qt::KeepAspectRatio).toSize();
        QImage image = document->render(page, fitted.expandedTo(QSize(1, 1)));
        back.send([this, generation, page, image = std::move(image)] {
          finishRender(generation, page, image);
        });
      },
      Qt::QueuedConnection);
}

void PdfPages::finishLoad(Latest::Ticket generation, int pageCount, const QString& error) {
  if (!m_generation.isCurrent(generation)) return;
  m_loading = false;
  if (error.isEmpty())
    m_pageCount = pageCount;
  else
    m_error = error;
  Q_EMIT loaded();
}

void PdfPages::finishRender(Latest::Ticket generation, int page, const QImage& image) {
  if (!m_generation.isCurrent(generation)) return;
  Q_EMIT rendered(page, image);
}

}  // namespace vfsapp
