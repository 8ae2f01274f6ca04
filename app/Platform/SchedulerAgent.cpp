/*
 * Brings the login agent into line with what the job list needs, one pass at a time. A pass asks
 * the service for its status, registers or unregisters only on a mismatch, then records the
 * outcome and asks for the status again. The service's callbacks hold a QPointer, since this
 * object may be gone when an answer comes.
 */
#include "Platform/SchedulerAgent.h"

#include <QPointer>

#include "Platform/PlatformWords.h"

namespace vfsapp {

SchedulerAgent::SchedulerAgent(std::unique_ptr<LoginAgentService> service, QObject* parent)
    : QObject(parent), m_service(std::move(service)) {}

void SchedulerAgent::update(bool needed) {
  // With a pass running, update(false) followed by update(true) leaves only true queued, so one
  // further pass follows, not two.
  if (m_running) {
    m_queued = needed;
    return;
  }
  m_running = true;
  run(needed);
}

void SchedulerAgent::run(bool needed) {
  QPointer<SchedulerAgent> self(this);
  m_service->status([self, needed](Status now) {
    if (!self) return;
    auto done = [self](std::optional<QString> failure) {
      if (self) self->finish(std::move(failure));
    };
    if (needed && now != Status::Enabled)
      self->m_service->registerAgent(done);
    else if (!needed && now == Status::Enabled)
      self->m_service->unregisterAgent(done);
    else
      done(std::nullopt);
  });
}

void SchedulerAgent::finish(std::optional<QString> failure) {
  // A pass that succeeds hands in no failure, which clears an earlier error.
  if (failure != m_error) {
    m_error = failure;
    Q_EMIT errorChanged();
  }
  QPointer<SchedulerAgent> self(this);
  m_service->status([self](Status after) {
    if (!self) return;
    if (after != self->m_status) {
      self->m_status = after;
      Q_EMIT self->statusChanged();
    }
    // A slot of statusChanged() may have deleted the object, hence the second check. m_running
    // stays true into the queued pass, so settled() comes once, after the last.
    if (self && self->m_queued) {
      const bool next = *self->m_queued;
      self->m_queued.reset();
      self->run(next);
      return;
    }
    if (!self) return;
    self->m_running = false;
    Q_EMIT self->settled();
  });
}

QString SchedulerAgent::summary() const {
  if (m_error)
    return QStringLiteral("Scheduled jobs can't run while the app is closed: ") + *m_error;
  switch (m_status) {
    case Status::Enabled:
      return QStringLiteral("Scheduled jobs run in the background, even when VantrelFS is closed.");
    case Status::RequiresApproval:
      return QStringLiteral("Allow VantrelFS in %1 to run scheduled jobs.")
          .arg(PlatformWords::word("System Settings → Login Items"));
    case Status::NotFound:
      return QStringLiteral("The scheduler isn't in this build of the app.");
    case Status::NotRegistered:
      break;
  }
  return QStringLiteral("Scheduled jobs only run while a schedule is set.");
}

}  // namespace vfsapp
