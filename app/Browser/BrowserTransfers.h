// The transfers the browser starts: uploads, downloads, files opened from a remote folder,
// pastes of the clipboard and moves of dropped items. They start through the TransfersService
// with the session's shared state around them (the clipboard, the downloads waiting to be
// opened, the shared error), so a transfer the user started finishes even when its browser is
// gone. A transfer that stops being active moves the session's change counters, and a download
// waiting to be opened opens.
//
// Every operation returns at once and reports only through the session; each takes an optional
// `done`, run from the event loop when the whole operation has ended. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "Client/Reply.h"
#include "Records/Listing.h"
#include "Records/Location.h"
#include "Records/Transfer.h"

namespace vfsapp {

class SessionStore;
class TransfersService;

class BrowserTransfers : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void()>;
  // Opens a local file with the desktop's application for it.
  using OpenFile = std::function<void(const QUrl&)>;

  BrowserTransfers(TransfersService& service, SessionStore& session, OpenFile openFile,
                   QObject* parent = nullptr);

  void upload(const QList<QUrl>& files, const Location& to, Done done = {});
  void download(const QStringList& paths, const QString& from, const QUrl& folder, Done done = {});
  void open(const Entry& entry, const QString& connection, Done done = {});
  void paste(const Location& into, Done done = {});
  // Moves items to a folder of the same connection (a drop on a folder, a confirmed move):
  // one "transfers.copy" of kind "move", listed once whichever of its event and reply comes
  // first. `then` gets the transfer, or none after a failure (shown in the shared error).
  void move(const QString& connection, const QStringList& paths, const QString& destination,
            std::function<void(std::optional<Transfer>)> then = {});

 private:
  // A transfer that stopped being active: the change counters move, a download waiting to be
  // opened opens.
  void finished(const Transfer& transfer);
  void startCopy(const QString& kind, const QString& source, const QStringList& paths,
                 const Location& to, std::function<void(const Reply<Transfer>&)> then);
  static void run(const Done& done);

  TransfersService& m_service;
  SessionStore& m_session;
  OpenFile m_openFile;
};

}  // namespace vfsapp
