/*
 * Converts the shared Latin-1 identifier constant into the QString the application uses.
 */
#include "Platform/AppIdentity.h"

#include "appid.h"

namespace vfsapp::AppIdentity {

QString appId() { return QString::fromLatin1(vfs::kAppId); }

}  // namespace vfsapp::AppIdentity
