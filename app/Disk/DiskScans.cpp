/*
 * Creates a connection's scan on first request, then returns that same object.
 */
#include "Disk/DiskScans.h"

#include "Disk/DiskScan.h"

namespace vfsapp {

DiskScan* DiskScans::scan(const QString& connectionId) {
  DiskScan*& scan = m_scans[connectionId];
  if (!scan) scan = new DiskScan(connectionId, this);
  return scan;
}

}  // namespace vfsapp
