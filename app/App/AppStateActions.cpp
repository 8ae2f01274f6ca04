// The operations of AppState behind the browser's item actions that aren't plain copies: moves
// of items dropped on a folder of the same connection. Like every operation they run with
// AppState as the context, so a move finishes even when the browser that started it is gone.
#include "App/AppState.h"

namespace vfsapp {

void AppState::move(const QString& connection, const QStringList& paths, const QString& destination,
                    std::function<void(std::optional<Transfer>)> then) {
  // Listed unless its event listed it first (startCopy records it either way).
  startCopy(QStringLiteral("move"), connection, paths, Location{connection, destination},
            [then = std::move(then)](const Reply<Transfer>& reply) {
              if (then) then(reply.ok() ? std::optional<Transfer>(reply.value()) : std::nullopt);
            });
}

}  // namespace vfsapp
