#include "s3admin/purge.h"

#include "s3admin/multipart.h"
#include "store/connections.h"

namespace vfs::s3admin {

namespace {

Error failed(const Failure& f) { return f.cancelled ? cancelledError() : err(explain(f)); }

const char* kStuck = "the service lists again what it was asked to remove";

}  // namespace

// Both loops list from the start again after removing a page: markers that name removed entries
// aren't understood alike by every service. A page that starts where the last one did means the
// service didn't remove it, which ends the loop.

Status abortUploads(const Context& ctx, const Client& c, const std::string& bucket, int pageSize) {
  std::string last;
  for (;;) {
    auto page = listMultipartUploads(ctx, c, bucket, "", "", pageSize);
    if (!page) return failed(page.error());
    if (page->uploads.empty()) return Status::success();
    if (page->uploads.front().uploadId == last) return err(kStuck);
    last = page->uploads.front().uploadId;
    for (const auto& u : page->uploads) {
      auto aborted = abortMultipartUpload(ctx, c, bucket, u.key, u.uploadId);
      // An upload that finished or went meanwhile is no longer there to abort.
      if (!aborted && aborted.error().code != "NoSuchUpload") return failed(aborted.error());
    }
  }
}

Status deleteEveryVersion(const Context& ctx, const Client& c, const std::string& bucket,
                          int pageSize) {
  std::pair<std::string, std::string> last;
  for (;;) {
    auto page = listObjectVersions(ctx, c, bucket, "", "", pageSize);
    if (!page) return failed(page.error());
    if (page->versions.empty()) return Status::success();
    std::pair<std::string, std::string> first{page->versions.front().key,
                                              page->versions.front().versionId};
    if (first == last) return err(kStuck);
    last = first;
    // A page holds at most 1000 entries, as one batch deletion may.
    for (size_t at = 0; at < page->versions.size(); at += 1000) {
      auto from = page->versions.begin() + static_cast<std::ptrdiff_t>(at);
      std::vector<ObjectVersion> batch(from, from + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                                        1000, page->versions.size() - at)));
      auto refused = deleteVersions(ctx, c, bucket, batch);
      if (!refused) return failed(refused.error());
      if (!refused->empty())
        return err("couldn't delete " + std::to_string(refused->size()) + " versions, among them " +
                   store::quote(refused->front()));
    }
  }
}

}  // namespace vfs::s3admin
