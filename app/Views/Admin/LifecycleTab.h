// The Lifecycle tab of the bucket settings sheet: one group of fields per rule of the sheet's
// lifecycle buffer (name, Enabled, prefix, four day counts and the storage class, "Remove
// Rule"), or the note that there are none; "Add Rule", "Revert" and "Save Lifecycle".
#pragma once

#include "Views/Admin/RuleListTab.h"

namespace vfsapp {

class LifecycleTab : public RuleListTab {
  Q_OBJECT

 public:
  LifecycleTab(BucketSettingsModel& model, QWidget* parent = nullptr);

 private:
  QWidget* ruleEditor(qsizetype index) override;
};

}  // namespace vfsapp
