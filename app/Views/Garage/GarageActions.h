// Garage administration of one browser: opens the Garage administration sheet over the browser's
// window when the browser asks (its "Garage" button and the sidebar's "Manage Garage…", for a
// connection with a Garage admin API); closing the sheet reloads the browser, since buckets may
// have come or gone. Attached to every BrowserView by the application's areas
// (Views/Shell/Areas.cpp).
#pragma once

#include <QObject>
#include <QPointer>

#include "Views/Garage/GarageAdminView.h"

namespace vfsapp {

class BrowserView;

class GarageActions : public QObject {
  Q_OBJECT

 public:
  explicit GarageActions(BrowserView& view);

  // The open sheet, if any.
  GarageAdminView* sheet() const { return m_sheet; }
  // Opens the sheet, or brings the open one forward.
  void open();

 private:
  BrowserView& m_view;
  QPointer<GarageAdminView> m_sheet;
};

}  // namespace vfsapp
