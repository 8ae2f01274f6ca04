// The terminal side of transfers: waiting for one (with its progress line) and cp / mv.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/transfers/transfers.h"

namespace vfs::cli {

// Waits for the transfer; on a terminal (and without --json) a progress line on stderr is
// rewritten every 500 ms and erased at the end. Ending ctx cancels the transfer.
std::pair<engine::Transfer, Status> waitTransfer(const Context& ctx, engine::Manager& m,
                                                 const std::string& id, bool json);

// cp and mv: the last location is the destination folder, the others the items.
Status copyCommand(const std::string& kind, const std::vector<std::string>& locations, bool json);

}  // namespace vfs::cli
