// Names fixed for the whole product on this platform.
#pragma once

#include <QString>

namespace vfsapp::AppIdentity {

// io.vantrel.VantrelFS: the preferences' domain, the login agent, the D-Bus name.
QString appId();
// The product's name as the user sees it.
inline QString productName() { return QStringLiteral("VantrelFS"); }

// Service domains that links are read against (settings of the application).
inline QString r2StorageDomain() { return QStringLiteral("cloudflarestorage.com"); }
inline QString awsS3Domain() { return QStringLiteral("amazonaws.com"); }

}  // namespace vfsapp::AppIdentity
