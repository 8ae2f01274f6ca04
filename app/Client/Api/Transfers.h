// The transfer methods and the "transfer" event: copies and moves, and commands to the queue.
#pragma once

#include <QList>
#include <QStringList>

#include "Client/Api/Api.h"
#include "Records/Location.h"
#include "Records/Transfer.h"

namespace vfsapp::api::transfers {

// A copy or a move of `paths` of the connection `source` into `destination`; always all four
// keys, in this order.
struct CopyParams {
  QString kind;  // "copy" or "move"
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

// The transfers the engine knows, newest first; null from an engine without any.
inline CallHandle list(Engine& engine, QObject* context,
                       Done<std::optional<QList<Transfer>>> done) {
  return engine.call<std::optional<QList<Transfer>>>(QStringLiteral("transfers.list"), Empty{},
                                                     context, std::move(done));
}

inline CallHandle copy(Engine& engine, const CopyParams& params, QObject* context,
                       Done<Transfer> done) {
  return engine.call<Transfer>(QStringLiteral("transfers.copy"), params, context, std::move(done));
}

inline CallHandle pause(Engine& engine, const IDParam& params, QObject* context,
                        Done<std::optional<OK>> done) {
  return engine.call<std::optional<OK>>(QStringLiteral("transfers.pause"), params, context,
                                        std::move(done));
}

inline CallHandle cancel(Engine& engine, const IDParam& params, QObject* context,
                         Done<std::optional<OK>> done) {
  return engine.call<std::optional<OK>>(QStringLiteral("transfers.cancel"), params, context,
                                        std::move(done));
}

// Resumes a paused transfer, or runs a failed or cancelled one again.
inline CallHandle resume(Engine& engine, const IDParam& params, QObject* context, Done<OK> done) {
  return engine.call<OK>(QStringLiteral("transfers.resume"), params, context, std::move(done));
}

inline CallHandle pauseAll(Engine& engine, QObject* context, Done<std::optional<OK>> done) {
  return engine.call<std::optional<OK>>(QStringLiteral("transfers.pauseAll"), Empty{}, context,
                                        std::move(done));
}

inline CallHandle resumeAll(Engine& engine, QObject* context, Done<std::optional<OK>> done) {
  return engine.call<std::optional<OK>>(QStringLiteral("transfers.resumeAll"), Empty{}, context,
                                        std::move(done));
}

// Forgets the transfers that ended.
inline CallHandle clear(Engine& engine, QObject* context, Done<std::optional<OK>> done) {
  return engine.call<std::optional<OK>>(QStringLiteral("transfers.clear"), Empty{}, context,
                                        std::move(done));
}

// Every "transfer" event (a transfer's new state or progress) while `context` lives.
inline void onTransfer(Engine& engine, QObject* context,
                       std::function<void(const Transfer&)> handler) {
  engine.subscribe<Transfer>(QStringLiteral("transfer"), context, std::move(handler));
}

}  // namespace vfsapp::api::transfers
