// The scheduler agent as a systemd user timer: "<app id>.scheduler.timer" starts the oneshot
// "<app id>.scheduler.service", which runs `<engine> scheduler` every minute. Registering writes
// both unit files into the user's systemd folder and enables the timer; unregistering disables
// the timer only. Status comes from `systemctl --user is-enabled`. Everything works on the unit
// files, also without a running user manager (the timer then starts at the next login).
// `systemctl` runs as a child the main thread never waits for; one that hangs is ended after a
// minute.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "Platform/LoginAgentService.h"

namespace vfsapp {

class SystemdTimerAgent : public LoginAgentService {
 public:
  // `engine` is the executable the service runs with the argument `scheduler`.
  explicit SystemdTimerAgent(QString engine);

  void status(std::function<void(Status)> done) override;
  void registerAgent(Done done) override;
  void unregisterAgent(Done done) override;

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
  // Runs `systemctl --user <arguments>` and hands its outcome to `done`.
  void systemctl(const QStringList& arguments, std::function<void(Outcome)> done);
  std::optional<QString> writeUnits() const;

  QString m_engine;
  QObject m_children;  // parent of the running systemctl processes: they end with the agent
};

}  // namespace vfsapp
