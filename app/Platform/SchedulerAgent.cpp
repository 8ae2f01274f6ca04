#include "Platform/SchedulerAgent.h"

#include "Platform/PlatformWords.h"

namespace vfsapp {

SchedulerAgent::SchedulerAgent(std::unique_ptr<LoginAgentService> service, QObject* parent)
    : QObject(parent), m_service(std::move(service)) {}

void SchedulerAgent::update(bool needed) {
  const Status now = m_service->status();
  std::optional<QString> failure;
  if (needed && now != Status::Enabled)
    failure = m_service->registerAgent();
  else if (!needed && now == Status::Enabled)
    failure = m_service->unregisterAgent();

  if (failure != m_error) {
    m_error = failure;
    Q_EMIT errorChanged();
  }
  const Status after = m_service->status();
  if (after != m_status) {
    m_status = after;
    Q_EMIT statusChanged();
  }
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
