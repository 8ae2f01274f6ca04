/*
 * Starts a library call as a background job and polls it until it reports finished, pausing about
 * 100 ms between polls. Only the start uses the caller's context; polling and stopping use a
 * background one, so they can still be made after a cancel.
 */
#include "library/asyncjob.h"

#include <chrono>
#include <thread>

#include "base/jsonread.h"
#include "library/rclone.h"

namespace vfs::library {

using namespace std::chrono_literals;

Status runJob(const Context& ctx, const std::string& method, Json params,
              const std::string& group) {
  auto& rc = library::Rclone::shared();
  params["_async"] = true;
  params["_group"] = group;
  auto started = rc.call(ctx, method, params);
  if (!started) return started.error();
  int64_t job = jsonInt(*started, "jobid");
  bool stopped = false;
  for (;;) {
    auto st = rc.call(Context::background(), "job/status", {{"jobid", job}});
    if (!st) return st.error();
    if (auto f = st->find("finished"); f != st->end() && f->is_boolean() && f->get<bool>()) {
      if (ctx.cancelled()) return cancelledError();
      auto e = st->find("error");
      if (e != st->end() && e->is_string() && !e->get<std::string>().empty())
        return err(stripWrapper(e->get<std::string>()));
      return Status::success();
    }
    // The flag keeps the stop request to one; the loop then goes on polling until the job itself
    // reports finished.
    if (ctx.cancelled() && !stopped) {
      (void)rc.call(Context::background(), "job/stop", {{"jobid", job}});
      stopped = true;
    }
    for (int i = 0; i < 5 && !(ctx.cancelled() && !stopped); i++) std::this_thread::sleep_for(20ms);
  }
}

}  // namespace vfs::library
