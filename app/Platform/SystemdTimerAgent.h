// The scheduler agent as a systemd user timer: "<app id>.scheduler.timer" starts the oneshot
// "<app id>.scheduler.service", which runs `<engine> scheduler` every minute. Registering writes
// both unit files into the user's systemd folder and enables the timer; unregistering disables
// the timer only. Status comes from `systemctl --user is-enabled`. Everything works on the unit
// files, also without a running user manager (the timer then starts at the next login).
#pragma once

#include <QString>
#include <QStringList>

#include "Platform/LoginAgentService.h"

namespace vfsapp {

class SystemdTimerAgent : public LoginAgentService {
 public:
  // `engine` is the executable the service runs with the argument `scheduler`.
  explicit SystemdTimerAgent(QString engine);

  Status status() override;
  std::optional<QString> registerAgent() override;
  std::optional<QString> unregisterAgent() override;

  static QString timerName();
  static QString serviceName();
  // $XDG_CONFIG_HOME/systemd/user (default ~/.config/systemd/user).
  static QString unitFolder();

  QString serviceUnit() const;
  static QString timerUnit();

 private:
  struct Outcome {
    int exitCode = -1;  // -1: couldn't run systemctl
    QString out, err;
  };
  static Outcome systemctl(const QStringList& arguments);
  std::optional<QString> writeUnits() const;

  QString m_engine;
};

}  // namespace vfsapp
