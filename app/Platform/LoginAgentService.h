// The system's service that starts the scheduler agent (`vantrelfs scheduler`) while the
// application is closed. SystemdTimerAgent is this platform's; tests give their own.
#pragma once

#include <QString>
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

  virtual ~LoginAgentService() = default;
  virtual Status status() = 0;
  // Each returns the failure's description, or none on success.
  virtual std::optional<QString> registerAgent() = 0;
  virtual std::optional<QString> unregisterAgent() = 0;
};

}  // namespace vfsapp
