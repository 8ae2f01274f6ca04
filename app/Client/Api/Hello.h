// The engine's greeting: its version, the library's, its data folder and process id. The engine
// client sends it after every start of the child and keeps the answer (Engine::hello()).
#pragma once

#include "Client/Api/Api.h"

namespace vfsapp::api::hello {

inline CallHandle hello(Engine& engine, QObject* context, Done<Hello> done) {
  return engine.call<Hello>(QStringLiteral("hello"), Empty{}, context, std::move(done));
}

}  // namespace vfsapp::api::hello
