/*
 * Keeps one target folder and one pending wait in step: hovering over a new folder sets both,
 * leaving or stopping clears both, and when the wait ends the target is cleared before the folder
 * is opened.
 */
#include "Browser/FolderSpring.h"

#include <QTimer>

namespace vfsapp {

QtSpringTimer::QtSpringTimer() : m_timer(std::make_unique<QTimer>()) {
  m_timer->setSingleShot(true);
  m_timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
    if (m_fire) m_fire();
  });
}

QtSpringTimer::~QtSpringTimer() = default;

void QtSpringTimer::start(int ms, std::function<void()> fire) {
  m_fire = std::move(fire);
  m_timer->start(ms);
}

void QtSpringTimer::stop() { m_timer->stop(); }

FolderSpring::FolderSpring(std::function<void(const Entry&)> open,
                           std::unique_ptr<SpringTimer> timer, QObject* parent)
    : QObject(parent), m_open(std::move(open)), m_timer(std::move(timer)) {}

void FolderSpring::hover(const std::optional<Entry>& entry) {
  const std::optional<Entry> folder = entry && entry->isDir ? entry : std::nullopt;
  // Leaves the running wait alone; otherwise repeated hover calls over one folder would keep
  // restarting the 2,000 ms and it might never open.
  if (folder && m_target && m_target->path == folder->path) return;  // still over the same one
  m_timer->stop();
  const bool changed = m_target.has_value() || folder.has_value();
  m_target = folder;
  if (m_target) m_timer->start(kDelayMs, [this] { fire(); });
  if (changed) Q_EMIT targetChanged();
}

void FolderSpring::setTimer(std::unique_ptr<SpringTimer> timer) {
  m_timer->stop();
  m_timer = std::move(timer);
  if (m_target) m_timer->start(kDelayMs, [this] { fire(); });
}

void FolderSpring::stop() {
  m_timer->stop();
  if (!m_target) return;
  m_target.reset();
  Q_EMIT targetChanged();
}

void FolderSpring::fire() {
  if (!m_target) return;
  // Copied because the reset destroys the target, which is cleared before opening so that a hover
  // made from within the callback isn't wiped afterwards.
  const Entry folder = *m_target;
  m_target.reset();
  Q_EMIT targetChanged();
  if (m_open) m_open(folder);
}

}  // namespace vfsapp
