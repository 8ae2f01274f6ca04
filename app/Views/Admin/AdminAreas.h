// The storage administration's areas: Buckets & Keys and bucket settings. Both present their
// sheets through the browser's one AdminActions, which the first of them to attach makes.
#pragma once

#include "Admin/BucketSettingsAreaRule.h"
#include "Admin/StorageAdminAreaRule.h"

namespace vfsapp {

class StorageAdminArea : public StorageAdminAreaRule {
 public:
  void attach(BrowserView& view) const override;
  void run(const QString& command, BrowserView& view, const QString& argument) const override;
};

class BucketSettingsArea : public BucketSettingsAreaRule {
 public:
  void attach(BrowserView& view) const override;
  // `argument` names the bucket.
  void run(const QString& command, BrowserView& view, const QString& argument) const override;
};

}  // namespace vfsapp
