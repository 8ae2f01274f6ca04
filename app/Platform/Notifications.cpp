#include "Platform/Notifications.h"

namespace vfsapp {

Notifications& Notifications::shared() {
  static Notifications* centre = new Notifications;  // for the whole run
  return *centre;
}

}  // namespace vfsapp
