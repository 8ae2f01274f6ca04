// The operations of AppState behind the browser's item actions that aren't plain copies: moves
// of items dropped on a folder of the same connection. Like every operation they run with
// AppState as the context, so a move finishes even when the browser that started it is gone.
#include "App/AppState.h"

namespace vfsapp {

namespace {

// The params of "transfers.copy" for a move, keys in this order.
struct MoveRequest {
  QString kind;
  QString source;
  QStringList paths;
  Location destination;
  static void members(auto& self, auto& v) {
    v("kind", self.kind);
    v("source", self.source);
    v("paths", self.paths);
    v("destination", self.destination);
  }
};

}  // namespace

void AppState::move(const QString& connection, const QStringList& paths, const QString& destination,
                    std::function<void(std::optional<Transfer>)> then) {
  const MoveRequest request{QStringLiteral("move"), connection, paths, Location{connection, destination}};
  m_engine->call<Transfer>(QStringLiteral("transfers.copy"), request, this,
                           [this, then = std::move(then)](Reply<Transfer> reply) {
                             // Listed unless its event listed it first.
                             transferStarted(reply);
                             if (then) then(reply.ok() ? std::optional<Transfer>(reply.value()) : std::nullopt);
                           });
}

}  // namespace vfsapp
