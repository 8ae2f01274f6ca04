// Writes preferences off the calling thread. set() and remove() only note the change and return;
// a save task on a one-thread pool of the writer's own applies the noted changes to the file, the
// newest value of each key once, and saves the file once a batch; it is started by the first
// change noted while none runs, and ends once nothing is left to save. pending() gives a change
// that may not be in the file yet, so that reads in this process see it at once; value() reads
// through it. flush() waits until every change noted before it is in the file; the destructor
// flushes too, so nothing noted is lost.
//
// `open` makes the QSettings the writes go to; the writer calls it on its pool's thread (QSettings
// objects over one file may live on several threads). Thread-safe: it has no event loop to hand
// anything back to and is used from any thread, to the very end of the process.
#pragma once

#include <QHash>
#include <QThreadPool>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vfsapp {

class PreferencesWriter {
 public:
  using Opener = std::function<std::unique_ptr<QSettings>()>;

  explicit PreferencesWriter(Opener open);
  ~PreferencesWriter();
  PreferencesWriter(const PreferencesWriter&) = delete;
  PreferencesWriter& operator=(const PreferencesWriter&) = delete;

  void set(const QString& key, QVariant value);
  void remove(const QString& key);
  // The change noted for key that may not be in the file yet: none when nothing is pending, an
  // invalid QVariant when the key is being removed.
  std::optional<QVariant> pending(const QString& key) const;
  // The value of key as this process sees it: pending, else as last read or written (each key
  // is read from the file once, so a read never waits for the writer's save).
  QVariant value(const QString& key) const;
  // Forgets the values read, for a caller that changes the file past the writer.
  void forgetReads();
  // Waits until every change noted so far is in the file.
  void flush();
  // Files saved so far (one per batch of changes).
  quint64 saves() const;

 private:
  struct Change {
    QVariant value;  // invalid: removed
    quint64 version = 0;
  };
  void note(const QString& key, QVariant value);
  void save();

  Opener m_open;
  mutable std::mutex m_mutex;
  std::condition_variable m_idle;  // from the writer: a batch is in the file
  QHash<QString, Change> m_pending;
  mutable QHash<QString, QVariant> m_known;  // values read or saved; invalid: no value
  quint64 m_version = 0;                     // of the newest change noted
  quint64 m_written = 0;                     // every change up to this version is in the file
  quint64 m_saves = 0;
  bool m_saving = false;  // a save task is queued or running
  QThreadPool m_pool;     // last: waited for first as the writer goes
};

}  // namespace vfsapp
