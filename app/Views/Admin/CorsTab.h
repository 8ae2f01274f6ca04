// The CORS tab of the bucket settings sheet: one group of fields per rule of the sheet's CORS
// buffer (origins, methods, headers, exposed headers, max age, "Remove Rule"), or the note that
// there are none; "Add Rule", "Revert" and "Save CORS".
#pragma once

#include "Views/Admin/RuleListTab.h"

namespace vfsapp {

class CorsTab : public RuleListTab {
  Q_OBJECT

 public:
  CorsTab(BucketSettingsModel& model, QWidget* parent = nullptr);

 private:
  QWidget* ruleEditor(qsizetype index) override;
};

}  // namespace vfsapp
