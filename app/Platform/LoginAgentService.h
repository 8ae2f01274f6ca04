// The system's service that starts the scheduler agent (`vantrelfs scheduler`) while the
// application is closed. SystemdTimerAgent is this platform's; tests give their own.
//
// Every operation answers through its callback, on the main thread, and never blocks it (the
// system's tools may take seconds). A service destroyed before it answers never calls back.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vfsapp {

class LoginAgentService {
 public:
  enum class Status {
    NotRegistered,
    Enabled,
    RequiresApproval,  // the user has to allow it first (a masked unit here)
    NotFound,          // this build has no agent to register
  };
  // The failure's description, or none on success.
  using Done = std::function<void(std::optional<QString>)>;

  virtual ~LoginAgentService() = default;
  virtual void status(std::function<void(Status)> done) = 0;
  virtual void registerAgent(Done done) = 0;
  virtual void unregisterAgent(Done done) = 0;
};

}  // namespace vfsapp
