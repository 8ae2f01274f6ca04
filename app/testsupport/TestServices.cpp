/*
 * Builds the few services a browser test or a connection editor test needs, without a whole
 * AppState. Each constructor creates its parts as children of one owner object, which later
 * deletes them, then connects the service signals to the stores and starts the engine last, so the
 * wiring is in place before anything can be reported. Replies then arrive through the test's event
 * loop.
 */
#include "testsupport/TestServices.h"

#include "Browser/BrowserTransfers.h"
#include "Browser/Thumbnails.h"
#include "Disk/DiskScans.h"
#include "Records/SidebarItem.h"
#include "Stores/ConnectionsService.h"
#include "Stores/ConnectionsStore.h"
#include "Stores/SessionStore.h"
#include "Stores/SidebarStore.h"
#include "Stores/TransfersService.h"
#include "Stores/TransfersStore.h"

namespace vfsapp::test {

BrowserParts::BrowserParts() : m_owner(std::make_unique<QObject>()) {
  QObject* owner = m_owner.get();
  m_engine = new Engine(owner);
  m_transfers = new TransfersStore(owner);
  m_session = new SessionStore(owner);
  m_transfersService = new TransfersService(*m_engine, *m_transfers, owner);
  // The callback writes into `opened` through `this`. `opened` is declared before `m_owner`, so it
  // is destroyed after it and outlives every part.
  m_browserTransfers = new BrowserTransfers(
      *m_transfersService, *m_session, [this](const QUrl& url) { opened << url; }, owner);
  m_thumbnails = new Thumbnails(*m_engine, ThumbnailChain::standard(), owner);
  m_diskScans = new DiskScans(owner);
  QObject::connect(m_transfersService, &TransfersService::failed, owner,
                   [this](const QString& text) {
                     // With the engine itself in Failed, the text is dropped and the session's
                     // error stays as it was.
                     if (m_engine->status().kind != Engine::Status::Failed)
                       m_session->setError(text);
                   });
  m_engine->start();
}

// The views and states a test made are gone by now; the parts end in the order they were made.
BrowserParts::~BrowserParts() = default;

EditorParts::EditorParts() : m_owner(std::make_unique<QObject>()) {
  QObject* owner = m_owner.get();
  m_engine = new Engine(owner);
  m_connections = new ConnectionsStore(owner);
  m_sidebar = new SidebarStore(owner);
  m_session = new SessionStore(owner);
  m_connectionsService = new ConnectionsService(*m_engine, *m_connections, owner);
  QObject::connect(m_connectionsService, &ConnectionsService::failed, owner,
                   [this](const QString& text) {
                     if (m_engine->status().kind != Engine::Status::Failed)
                       m_session->setError(text);
                   });
  QObject::connect(m_connectionsService, &ConnectionsService::listed, m_sidebar,
                   &SidebarStore::prune);
  QObject::connect(m_connectionsService, &ConnectionsService::replaced, m_session,
                   &SessionStore::moveSelection);
  QObject::connect(
      m_connectionsService, &ConnectionsService::imported, m_session,
      [this](const QString& id) { m_session->setSelection(SidebarItem::connection(id)); });
  m_engine->start();
  // Queued, so nothing is requested until the event loop runs, after the constructor has returned
  // and the test could connect to signals. The presets are asked for only from the completion of
  // refresh(). With `owner` as context, the call is dropped if the parts end first.
  QMetaObject::invokeMethod(
      owner,
      [this] { m_connectionsService->refresh([this] { m_connectionsService->loadPresets(); }); },
      Qt::QueuedConnection);
}

EditorParts::~EditorParts() = default;

}  // namespace vfsapp::test
