// Builders of the few services an area's test uses, in place of a whole AppState: a started
// engine client, what one browser is handed and what the connection editor uses. Each is made and
// wired the way the application makes it.
#pragma once

#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>

#include "Browser/BrowserServices.h"
#include "Browser/BrowserTransfers.h"
#include "Browser/Thumbnails.h"
#include "Client/Engine.h"
#include "Disk/DiskScans.h"
#include "Editor/EditorActions.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersService.h"
#include "Stores/TransfersStore.h"

namespace vfsapp::test {

// The engine client on what VANTRELFS_BIN names (the fake or the real engine), started.
class StartedEngine : public Engine {
 public:
  StartedEngine() { start(); }
};

// What one browser uses: a started engine client, the session, the transfers (store, service and
// the browser's operations; files "opened" go into a list), the thumbnails and the disk scans.
// A failed transfer call lands in the session's shared error, as in the application.
class BrowserParts {
 public:
  BrowserParts();
  ~BrowserParts();
  BrowserParts(const BrowserParts&) = delete;
  BrowserParts& operator=(const BrowserParts&) = delete;

  BrowserServices services() const {
    return {*m_engine, *m_session, *m_browserTransfers, *m_thumbnails, *m_diskScans};
  }
  Engine& engine() const { return *m_engine; }
  SessionStore& session() const { return *m_session; }
  TransfersStore& transfers() const { return *m_transfers; }
  TransfersService& transfersService() const { return *m_transfersService; }
  BrowserTransfers& browserTransfers() const { return *m_browserTransfers; }
  Thumbnails& thumbnails() const { return *m_thumbnails; }
  DiskScans& diskScans() const { return *m_diskScans; }

  QList<QUrl> opened;

 private:
  std::unique_ptr<QObject> m_owner;
  Engine* m_engine;
  SessionStore* m_session;
  TransfersStore* m_transfers;
  TransfersService* m_transfersService;
  BrowserTransfers* m_browserTransfers;
  Thumbnails* m_thumbnails;
  DiskScans* m_diskScans;
};

// What the connection editor uses: a started engine client, the connections (store and service),
// the sidebar and the session, wired as in the application (a failed call lands in the shared
// error, the sidebar forgets connections that are gone, the selection follows a replaced or
// imported connection). The connections and the presets load at the start.
class EditorParts {
 public:
  EditorParts();
  ~EditorParts();
  EditorParts(const EditorParts&) = delete;
  EditorParts& operator=(const EditorParts&) = delete;

  EditorServices editorServices() const {
    return {*m_engine, *m_connections, *m_connectionsService, *m_sidebar, *m_session};
  }
  Engine& engine() const { return *m_engine; }
  ConnectionsStore& connections() const { return *m_connections; }
  ConnectionsService& connectionsService() const { return *m_connectionsService; }
  SidebarStore& sidebar() const { return *m_sidebar; }
  SessionStore& session() const { return *m_session; }

 private:
  std::unique_ptr<QObject> m_owner;
  Engine* m_engine;
  ConnectionsStore* m_connections;
  SidebarStore* m_sidebar;
  SessionStore* m_session;
  ConnectionsService* m_connectionsService;
};

}  // namespace vfsapp::test
