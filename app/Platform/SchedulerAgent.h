// Keeps the scheduler agent registered while some job has an enabled schedule, and sums up
// its state for the jobs screen.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "Platform/LoginAgentService.h"

namespace vfsapp {

class SchedulerAgent : public QObject {
  Q_OBJECT

 public:
  using Status = LoginAgentService::Status;

  explicit SchedulerAgent(std::unique_ptr<LoginAgentService> service, QObject* parent = nullptr);

  // After each load of the job list: registers the agent when `needed` and it isn't enabled,
  // unregisters it when not `needed` and it is enabled; keeps the failure and the status.
  // Returns at once; the service answers later. A call while one is still running is kept and
  // runs after it (only the last one: it carries the newest `needed`).
  void update(bool needed);
  // An update is running or waiting.
  bool busy() const { return m_running; }

  Status status() const { return m_status; }
  const std::optional<QString>& error() const { return m_error; }
  // One line for the user.
  QString summary() const;

 Q_SIGNALS:
  void statusChanged();
  void errorChanged();
  // An update (with those it gathered while running) has ended.
  void settled();

 private:
  std::unique_ptr<LoginAgentService> m_service;
  Status m_status = Status::NotRegistered;
  std::optional<QString> m_error;
  bool m_running = false;
  std::optional<bool> m_queued;

  void run(bool needed);
  void finish(std::optional<QString> failure);
};

}  // namespace vfsapp
