// The disk tools of one browser: opens the disk tools sheet over the browser's window when the
// browser asks (its "Disk" button, for this computer and SFTP connections). Attached to every
// BrowserView by the application's areas (Views/Shell/Areas.cpp).
#pragma once

#include <QObject>
#include <QPointer>

#include "Views/Disk/DiskView.h"

namespace vfsapp {

class BrowserView;

class DiskTools : public QObject {
  Q_OBJECT

 public:
  explicit DiskTools(BrowserView& view);

  // The open sheet, if any.
  DiskView* sheet() const { return m_sheet; }
  // Opens the sheet, or brings the open one forward.
  void open();

 private:
  BrowserView& m_view;
  QPointer<DiskView> m_sheet;
};

}  // namespace vfsapp
