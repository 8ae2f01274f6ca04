// What every group of the typed engine API shares: the engine, the records, and the shape of a
// continuation. Each group (Browse.h, Transfers.h, …) wraps its methods as functions that take a
// params record and return the call's handle (app/ASYNC.md has the rules for callers).
#pragma once

#include <functional>
#include <optional>

#include "Client/CallHandle.h"
#include "Client/Empty.h"
#include "Client/Engine.h"
#include "Client/Reply.h"
#include "Records/Hello.h"

namespace vfsapp::api {

// The continuation of a call whose result decodes as `Result`.
template <class Result>
using Done = std::function<void(Reply<Result>)>;

}  // namespace vfsapp::api
