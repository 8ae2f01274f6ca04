// The engine's settings.
#pragma once

#include "Client/Api/Api.h"
#include "Records/Settings.h"

namespace vfsapp::api::settings {

// Null from an engine that has none saved yet.
inline CallHandle get(Engine& engine, QObject* context, Done<std::optional<Settings>> done) {
  return engine.call<std::optional<Settings>>(QStringLiteral("settings.get"), Empty{}, context,
                                              std::move(done));
}

// Writes both switches; answers them as saved.
inline CallHandle set(Engine& engine, const Settings& settings, QObject* context,
                      Done<Settings> done) {
  return engine.call<Settings>(QStringLiteral("settings.set"), settings, context, std::move(done));
}

}  // namespace vfsapp::api::settings
