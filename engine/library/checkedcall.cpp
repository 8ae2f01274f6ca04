/*
 * Runs a library call inside a statistics group made for it alone, then reads and deletes that
 * group to learn whether errors were counted. Both public calls go through one template, which
 * puts the group name into params before the lambda passes them on.
 */
#include "library/checkedcall.h"

#include <atomic>
#include <unistd.h>

#include "library/rclone.h"

namespace vfs::library {

namespace {

// The process id and the counter keep names apart between concurrent calls and between processes
// running at the same time, so one call doesn't read another's count.
std::string freshGroup() {
  static std::atomic<uint64_t> next{0};
  return "vfs-checked-" + std::to_string(::getpid()) + "-" + std::to_string(++next);
}

// The error the group counted, if any; the group is removed either way.
Status countedErrors(const std::string& group) {
  auto& rc = Rclone::shared();
  // The call itself is over: its verdict is read even when the request is being cancelled.
  auto stats = rc.call(Context::background(), "core/stats", {{"group", group}});
  (void)rc.call(Context::background(), "core/stats-delete", {{"group", group}});
  if (!stats) return stats.error();
  auto errors = stats->find("errors");
  if (errors == stats->end() || !errors->is_number() || errors->get<int64_t>() <= 0)
    return Status::success();
  auto last = stats->find("lastError");
  if (last != stats->end() && last->is_string() && !last->get<std::string>().empty())
    return err(stripWrapper(last->get<std::string>()));
  return err("the storage library counted an error without a reason");
}

template <class Call>
auto checked(Json& params, Call&& call) -> decltype(call()) {
  std::string group = freshGroup();
  params["_group"] = group;
  auto r = call();
  Status counted = countedErrors(group);
  // The call's own error comes first; the counted one matters only when the call itself reported
  // success.
  if (!r.ok()) return r.error();
  if (!counted.ok()) return counted.error();
  return r;
}

}  // namespace

Status callStreamChecked(const Context& ctx, const std::string& method, Json params,
                         const std::function<void(std::string_view)>& onData) {
  return checked(params, [&] { return Rclone::shared().callStream(ctx, method, params, onData); });
}

Result<Json> callChecked(const Context& ctx, const std::string& method, Json params) {
  return checked(params, [&] { return Rclone::shared().call(ctx, method, params); });
}

}  // namespace vfs::library
