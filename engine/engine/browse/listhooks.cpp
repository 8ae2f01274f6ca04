/*
 * Keeps the root-listing hooks and the bucket maker in one process-wide registry behind one mutex.
 * The registry is built on first use, so static initialisers can register in whatever order they
 * run.
 */
#include "engine/browse/listhooks.h"

#include <mutex>

namespace vfs::engine {

namespace {

struct Registry {
  std::mutex mu;
  std::vector<RootListingHooks> hooks;
  BucketMaker makeBucket;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: listings may run while the process exits
  return *r;
}

}  // namespace

bool addRootListingHooks(RootListingHooks hooks) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.hooks.push_back(std::move(hooks));
  return true;
}

std::vector<RootListingHooks> rootListingHooks() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  // Returns a copy, so the caller runs the hooks after the lock is released.
  return r.hooks;
}

bool setBucketMaker(BucketMaker make) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.makeBucket = std::move(make);
  return true;
}

BucketMaker bucketMaker() {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  return r.makeBucket;
}

}  // namespace vfs::engine
