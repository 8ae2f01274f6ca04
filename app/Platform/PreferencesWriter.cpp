#include "Platform/PreferencesWriter.h"

#include <utility>

#include "Async/OffThread.h"

namespace vfsapp {

PreferencesWriter::PreferencesWriter(Opener open) : m_open(std::move(open)) {
  m_pool.setMaxThreadCount(1);
}

PreferencesWriter::~PreferencesWriter() {
  // The save task under way saves everything noted before it ends.
  m_pool.waitForDone();
}

void PreferencesWriter::set(const QString& key, QVariant value) {
  note(key, value.isValid() ? std::move(value) : QVariant(QString()));
}

void PreferencesWriter::remove(const QString& key) { note(key, QVariant()); }

void PreferencesWriter::note(const QString& key, QVariant value) {
  {
    std::lock_guard lock(m_mutex);
    m_pending.insert(key, Change{std::move(value), ++m_version});
    // A save task under way takes this change in its next batch.
    if (std::exchange(m_saving, true)) return;
  }
  offThread::detach([this] { save(); }, &m_pool);
}

std::optional<QVariant> PreferencesWriter::pending(const QString& key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_pending.constFind(key);
  if (it == m_pending.cend()) return std::nullopt;
  return it->value;
}

QVariant PreferencesWriter::value(const QString& key) const {
  {
    std::lock_guard lock(m_mutex);
    if (const auto it = m_pending.constFind(key); it != m_pending.cend()) return it->value;
    if (const auto it = m_known.constFind(key); it != m_known.cend()) return *it;
  }
  // Read outside the lock: the file may be being saved. A change leaves the pending table only
  // once it is saved (and known), so a key found in neither place is read from the file.
  QVariant v = m_open()->value(key);
  std::lock_guard lock(m_mutex);
  if (!m_pending.contains(key) && !m_known.contains(key)) m_known.insert(key, v);
  return v;
}

void PreferencesWriter::forgetReads() {
  std::lock_guard lock(m_mutex);
  m_known.clear();
}

void PreferencesWriter::flush() {
  std::unique_lock lock(m_mutex);
  const quint64 target = m_version;
  m_idle.wait(lock, [&] { return m_written >= target; });
}

quint64 PreferencesWriter::saves() const {
  std::lock_guard lock(m_mutex);
  return m_saves;
}

void PreferencesWriter::save() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_written == m_version) {
      m_saving = false;  // nothing left: the next change starts a task of its own
      return;
    }
    // The batch: every change noted so far, newest value of each key.
    const QHash<QString, Change> batch = m_pending;
    const quint64 upTo = m_version;
    lock.unlock();
    {
      std::unique_ptr<QSettings> settings = m_open();
      for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
        if (it->value.isValid())
          settings->setValue(it.key(), it->value);
        else
          settings->remove(it.key());
      }
      settings->sync();
    }
    lock.lock();
    // A key changed again meanwhile stays pending with its newer value.
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
      const auto now = m_pending.constFind(it.key());
      if (now != m_pending.cend() && now->version == it->version) {
        m_known.insert(it.key(), it->value);
        m_pending.erase(now);
      }
    }
    m_written = upTo;
    ++m_saves;
    m_idle.notify_all();
  }
}

}  // namespace vfsapp
