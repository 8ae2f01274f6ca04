// What providers add to listings of a connection's root, and how a bucket is made there. The
// listing knows no provider: each provider registers its hooks once, when the program starts, and
// the listing runs them all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"
#include "engine/browse/entries.h"

namespace vfs::engine {

struct RootListingHooks {
  // Runs before a root listing resolves the connection (to bring its access up to date);
  // best effort, never fails the listing.
  std::function<void(const Context& ctx, const std::string& connection)> beforeRoot;
  // Runs when the library is denied the buckets of a bucket-based root: the buckets as the
  // provider lists them another way; nothing when it has no other way for this connection.
  std::function<std::optional<Result<std::vector<Entry>>>(const Context& ctx,
                                                          const std::string& connection)>
      deniedBuckets;
};

// Adds a provider's hooks; returns true, so that a provider can register from a static
// initialiser.
bool addRootListingHooks(RootListingHooks hooks);
// Every provider's hooks, in the order they were added.
std::vector<RootListingHooks> rootListingHooks();

// Makes a bucket at the root of a bucket-based S3 connection (the bucket name as given).
using BucketMaker = std::function<Status(const Context& ctx, const std::string& connection,
                                         const std::string& bucket)>;
// Sets the one bucket maker; returns true, like addRootListingHooks.
bool setBucketMaker(BucketMaker make);
// The bucket maker; null when no provider set one.
BucketMaker bucketMaker();

}  // namespace vfs::engine
